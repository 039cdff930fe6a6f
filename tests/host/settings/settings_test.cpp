// settings.json and its getters: one table of cases over the file's places,
// its scanner rules, every key's default and range, the environment overrides,
// the splicing saves with their atomic replace, and the live re-read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/display.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "tests/host/settings/settings_cases.h"
#include "tests/support/fresh_process.h"

namespace settings_test {

// Case::act is a plain function pointer and the getters built by N and S capture nothing, so
// neither can hold a local result. Actions store their numbers here and the expectations read them
// afterwards, which ties the cases together: Holds has to reset all three before each action.
long g_a, g_b, g_c;

// The live re-read needs to see a changed file even when two writes fall within one tick of the
// file system's clock. The time is therefore set by hand instead of relying on the write to move
// it.
void Ctx::rewrite(const std::string& text) const {
    // Static, so it keeps counting across calls and across cases in the same process. A second
    // rewrite in one case gets a larger offset than the first.
    static int step = 0;
    // The text goes in before the time is set, because writing the file gives it a fresh
    // last-write time and would undo the stamp.
    program.write("settings.json", text);
    // The stamp lies in the future: the first call gives now + 1 s, the second now + 2 s. Two
    // quick calls are thus about a second apart, and both differ from the time of the file that
    // the case started with.
    auto when = std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++step);
    std::filesystem::last_write_time(beside(), when);
}

// Wraps the out-parameter call so that a single field can stand inside N or S, as in
// layout(1).lx_sign. The result of settings_pad_layout is dropped here; cases that care about it
// call that function directly with nullptr.
PadLayout layout(int index) {
    // Zeroed first, so that an index without a layout cannot show leftover stack contents as an
    // answer.
    PadLayout l{};
    settings_pad_layout(index, &l);
    return l;
}

// Folds the numerator and denominator into one number that a case can compare. Over 256, a scale
// of 1 is 128, so 1.3125 is 168, 2.5 is 320 and 32 is 4096.
int minimap_n() {
    int n = 0, d = 0;
    settings_minimap_scale(&n, &d);
    // Any other denominator comes back negated. It then differs from the positive numerators the
    // cases want, and the failure message still shows which denominator it was.
    return d == 256 ? n : -d;
}

// Keeps an unset variable apart from one set to an empty string, and keeps a null pointer from
// reaching the std::string constructor. VersusInfectionAlreadyInTheEnvironment relies on this to
// show that the time variable was not published.
std::string env_text(const char* name) {
    const char* v = env_get(name);
    return v ? v : "<unset>";
}

namespace {

// Variables that could change an answer if they were inherited from the shell or left by an
// earlier case. Two of them, VORNAX_VS_GARRO_INFECTION and VORNAX_VS_GARRO_TIME, are also set by
// settings_load itself. A case that uses a new switch needs its name in this list, or the value
// leaks into the cases after it.
const char* const kSwitches[] = {
    "VORNAX_RENDER_SCALE",     "VORNAX_ANTI_ALIASING",   "VORNAX_TEXTURE_FILTER",  "VORNAX_SMOOTH_MODELS",
    "VORNAX_PRESENT_BACKEND",  "VORNAX_PRESENT_FILTER_D3D", "VORNAX_VSYNC",        "VORNAX_RENDERER",
    "VORNAX_SMOOTH_MOTION",    "VORNAX_FRAME_RATE",      "VORNAX_ASPECT",          "VORNAX_WIDESCREEN",
    "VORNAX_NAME_TAGS",        "VORNAX_ADVENTURE",       "VORNAX_HD_TEXTURES",     "VORNAX_IMPROVED_MINIMAP",
    "VORNAX_SAVE_MENU_ON_TOP", "VORNAX_WINDOW_SELFTEST", "VORNAX_SCENE_FRAMES",    "VORNAX_MOVEMENT_MOD",
    "VORNAX_OBJECT_DISTANCE",  "VORNAX_MINIMAP_SCALE",   "VORNAX_HD_TEXTURES_DIR", "VORNAX_MINIMAP_DIR",
    "VORNAX_OWNER_SYNC",       "VORNAX_ASSET_ROOT",      "VORNAX_VS_GARRO_INFECTION", "VORNAX_VS_GARRO_TIME",
};

// Called at both ends of Holds: before a case so that only its own env applies, and after it so
// that later tests in this process start without those values.
void clear_switches() {
    for (const char* name : kSwitches) env_unset(name);
}

// Builds a valid object of a chosen size. The fixed text is 11 bytes, so the total is filler +
// head + 11. With 65536 and an 18-byte head that is 65565 bytes, over the 65536 limit. With 65500
// and no head it is 65511, which still loads, but the 30 bytes of a new CameraMode member would
// make it 65541.
std::string big_object(std::size_t filler, const std::string& head) {
    return "{" + head + "\"Pad\": \"" + std::string(filler, 'x') + "\"}";
}

// Shared by the cases that need any one save. Mode 1 is written as "freecam", and g_a takes the
// save's result: 1 when the file was written, 0 when it was not.
void save_camera_freecam(const Ctx&) { g_a = settings_save_camera_mode(1); }

// The failing step is a template argument because Case::act takes no extra data. Each value from 0
// to 3 produces a separate function that fits the plain pointer.
template <int kPoint>
void save_camera_failing(const Ctx&) {
    // The order matters, since the cases name a step by its index: 0 for open, 1 for write, 2 for
    // fsync and 3 for rename. Each stands for a different stage at which the old file has to
    // survive.
    static const char* const points[] = {"open", "write", "fsync", "rename"};
    // Armed immediately before the save so that the failure hits this replace and no other. Mode 3
    // is "zumel" while the files in these cases say "qv", so a file that changed in spite of the
    // failure would be noticed.
    atomic_replace_fail_next(points[kPoint]);
    g_a = settings_save_camera_mode(3);
}

// Loads, edits the file, then runs 29 frames (nothing may happen), the 30th,
// and 30 more with the file unchanged.
void live_edit(const Ctx& c, const std::string& text) {
    // Loads the original text before the edit. Otherwise the edited file could be the first one
    // read, and there would be no older state for the re-read to differ from.
    settings_load();
    c.rewrite(text);
    // Cleared because the loop adds to it and Holds leaves -99 there.
    g_a = 0;
    // The sum stays 0 only if none of the 29 calls reports a change, which pins down that the file
    // is looked at on every 30th frame and not sooner.
    for (int i = 0; i < 29; ++i) g_a += settings_hot_reload();
    // The 30th call, on which the edit is due. It answers 1 when a live value changed and 0 when
    // the new text is cut off or gives nothing usable.
    g_b = settings_hot_reload();
    g_c = 0;
    // A full further interval, so it includes one more due check. A sum of 0 shows that the same
    // edit is not taken in twice.
    for (int i = 0; i < 30; ++i) g_c += settings_hot_reload();
}

// Builds a layout as the front end might hand it over. It starts from the defaults so that a case
// sets only the fields it is about, and the rest remain valid. A vendor id of 0 is allowed here on
// purpose: one case passes it to see the layout refused.
PadLayout learned(int vid, int pid, const char* name) {
    PadLayout l;
    settings_pad_layout_defaults(&l);
    l.vendor_id = vid;
    l.product_id = pid;
    // Cuts a long name to the size of the field and always ends it with a null byte.
    std::snprintf(l.name, sizeof l.name, "%s", name);
    return l;
}

// The exact text that saving the layout of LearnedPadLayoutIsWrittenAndReadBack must produce. The
// quotes in the name are escaped, while its trailing backslash and control byte are gone; "a" is 0
// where 40 was given, and "lx_sign" is 1 where 0 was given. It must stay above kCases, which reads
// it while being built: objects in one source file are initialised from top to bottom.
const std::string kLayoutArray =
    "\"PadLayouts\": [\n"
    "    { \"vid\": 1118, \"pid\": 654, \"name\": \"Pad \\\"Q\\\"\",\n"
    "      \"a\": 0, \"b\": 1, \"x\": 2, \"y\": 3, \"lb\": 4, \"rb\": 5,\n"
    "      \"back\": 8, \"start\": 9, \"lthumb\": 10, \"rthumb\": 11, \"lt_btn\": 6, \"rt_btn\": 7,\n"
    "      \"lt_axis\": 5, \"rt_axis\": -1, \"lx_axis\": 0, \"ly_axis\": 1, \"rx_axis\": 2, \"ry_axis\": 5,\n"
    "      \"lx_sign\": 1, \"ly_sign\": -1, \"rx_sign\": 1, \"ry_sign\": -1 }\n"
    "  ]";

// The table is built once at start-up and each entry becomes one test. Designated initialisers
// have to follow the order of the members in Case, and a member left out keeps its default, which
// for the optional ones means "not checked". Entries run one after another in the same process, so
// a case must not count on what another left behind. Getter answers are compared as text, numbers
// with 17 significant digits, so 16.0 / 9.0 has to match exactly.
const std::vector<Case> kCases = {
    // ---- Defaults and the file's places ----
    {.name = "NoFileGivesEveryDefault",
     .expect = {N(settings_run_mode(), 1), N(settings_run_button_key(), 16), N(settings_run_button_pad(), 0x4000),
                N(settings_camera_mode(), 2), N(settings_swap_camera_turn(), -1), N(settings_key_binding(0), 87),
                N(settings_key_binding(8), 32), N(settings_key_binding(14), 90), N(settings_pad_binding(2), 0x20000),
                N(settings_pad_binding(5), 0), N(settings_pad_binding(6), 0x8000), N(settings_minigame_gap(), 1),
                N(settings_gap_fill_mode(), 1), N(settings_gap_color(), 0xFF000000u), N(settings_name_tags(), 1),
                N(settings_aspect(), 0), N(settings_volume(), -1), N(settings_net_rollback(), 1),
                N(settings_menu_music(), -1), N(settings_menu_sounds(), 1), N(settings_voice_volume(), 80),
                N(settings_voice_near_radius(), 512), N(settings_voice_far_radius(), 3072),
                N(settings_voice_mic_index(), -1), N(settings_improved_minimap(), 1),
                N(settings_save_menu_on_top(), 1), N(minimap_n(), 128), N(settings_frame_rate(), 0),
                N(settings_render_scale(), 0), N(settings_pad_layout_count(), 0),
                N(settings_dinnet_palette_index(), -1), N(settings_owner_sync(), 0), S(settings_palette(0), "")},
     .quiet = {"[settings]"}},
    {.name = "BesideTheProgramWinsOverAssetRootAndCurrentFolder",
     .file = R"({"RenderScale": 1})",
     .elsewhere = {{Place::kAssetRoot, R"({"RenderScale": 2})"}, {Place::kCurrent, R"({"RenderScale": 3})"}},
     .expect = {N(settings_render_scale(), 1)}},
    {.name = "AssetRootBeforeCurrentFolder",
     .elsewhere = {{Place::kAssetRoot, R"({"RenderScale": 2})"}, {Place::kCurrent, R"({"RenderScale": 3})"}},
     .expect = {N(settings_render_scale(), 2)}},
    {.name = "CurrentFolderLast",
     .elsewhere = {{Place::kCurrent, R"({"RenderScale": 3})"}},
     .expect = {N(settings_render_scale(), 3)}},
    {.name = "ByteOrderMarkAndWhitespaceAround",
     .file = "  \n\xEF\xBB\xBF\t{\"RenderScale\": 2}\r\n  ",
     .expect = {N(settings_render_scale(), 2)}},
    {.name = "TextThatIsNotAnObjectIsNoFile",
     .file = "RenderScale = 3",
     .expect = {N(settings_render_scale(), 0)}},
    {.name = "CutOffObjectIsNoFile",
     .file = R"({"RenderScale": 3, "Volume": 4)",
     .expect = {N(settings_render_scale(), 0), N(settings_volume(), -1)}},
    {.name = "FileOverSixtyFourKibibytesIsUnreadable",
     .file = big_object(65536, "\"RenderScale\": 3, "),
     .expect = {N(settings_render_scale(), 0)}},

    // ---- The scanner ----
    {.name = "LowerCaseMemberNameIsFound",
     .file = R"({"renderscale": 2, "NAMETAGS": false})",
     .expect = {N(settings_render_scale(), 2), N(settings_name_tags(), 0)}},
    {.name = "NestedMemberEarlierInTheTextShadowsTopLevel",
     .file = R"({"PadLayouts": [{"vid": 1, "pid": 2, "Volume": 7}], "Other": {"RenderScale": 1}, "Volume": 50,
                 "RenderScale": 4})",
     .expect = {N(settings_volume(), 7), N(settings_render_scale(), 1)}},
    {.name = "NameInsideAStringValueIsNotAMember",
     .file = R"({"Note": "\"Volume\": 9", "Volume": 30})",
     .expect = {N(settings_volume(), 30)}},
    {.name = "FlagFormsAndQuotedNumbers",
     .file = R"({"RenderScale": "3", "HdTextures": "true", "SmoothMotion": 1, "NameTags": 0, "ImprovedMinimap": 0,
                 "SaveMenuOnTop": FALSE, "MenuSounds": "false", "MouseCapture": TRUE, "PresentBackend": "2",
                 "VSync": "yes", "Renderer": true})",
     .expect = {N(settings_render_scale(), 3), N(settings_hd_textures(), 0), N(settings_smooth_motion(), 1),
                N(settings_name_tags(), 1), N(settings_improved_minimap(), 0), N(settings_save_menu_on_top(), 0),
                N(settings_menu_sounds(), 1), N(settings_mouse_capture(), 1), N(settings_present_backend(), 1),
                N(settings_vsync(), 0), N(settings_renderer(), 1)},
     .logs = {"[settings] SaveMenuOnTop off -- the save menu after a star stays on the corner panel (",
              "[settings] MouseCapture on -- ", "[settings] PresentBackend 1 -- ", "Scaling nearest, VSync off.",
              "[settings] Renderer 1 -- "}},
    {.name = "NumberFlagsHdTexturesOnAndNameTagsFalse",
     .file = R"({"HdTextures": 1, "NameTags": false, "ImprovedMinimap": "1"})",
     .expect = {N(settings_hd_textures(), 1), N(settings_name_tags(), 0), N(settings_improved_minimap(), 1)},
     .logs = {"[settings] HdTextures on -- replacement texture images are loaded from "}},

    // ---- Keys, ranges and malformed values ----
    {.name = "FrameRateRange",
     .file = R"({"FrameRate": 59, "RenderScale": 9, "SmoothModels": 7, "TextureFilter": -1, "AntiAliasing": 2,
                 "PresentFilter": 2})",
     .expect = {N(settings_frame_rate(), 0), N(settings_render_scale(), 4), N(settings_smooth_models(), 3),
                N(settings_texture_filter(), 0), N(settings_anti_aliasing(), 1), N(settings_present_filter(), 2)},
     .logs = {"[settings] RenderScale 4 -- the 3D picture is drawn at 4 host rows per QV row (768 rows;",
              "[settings] PresentFilter 2 and VSync 0 are set but PresentBackend is 0, so nothing reads them"}},
    {.name = "FrameRateAboveTheTop",
     .file = R"({"FrameRate": "300"})",
     .expect = {N(settings_frame_rate(), 240)},
     .logs = {"[settings] FrameRate 240 -- the finished picture is handed to the display 240 times a second"}},
    {.name = "FrameRateDisplayOnAFastMonitor",
     .file = R"({"FrameRate": "DISPLAY"})",
     .monitor_hz = 144,
     .expect = {N(settings_frame_rate(), 144)}},
    {.name = "FrameRateDisplayOnASlowMonitor",
     .file = R"({"FrameRate": "display"})",
     .monitor_hz = 50,
     .expect = {N(settings_frame_rate(), 0)}},
    {.name = "AspectBelowOneGivesOne",
     .file = R"({"Aspect": 0.5})",
     .expect = {N(settings_aspect(), 1.0)}},
    {.name = "AspectZeroWinsOverWidescreen",
     .file = R"({"Aspect": 0, "Widescreen": true})",
     .expect = {N(settings_aspect(), 0.0)}},
    {.name = "WidescreenWithoutAspect",
     .file = R"({"Widescreen": true})",
     .expect = {N(settings_aspect(), 16.0 / 9.0)}},
    {.name = "AspectAboveFourAndQuoted",
     .file = R"({"Aspect": "7.5"})",
     .expect = {N(settings_aspect(), 4.0)}},
    {.name = "MinimapScaleOffTheGrid",
     .file = R"({"MinimapScale": 1.3})",
     .expect = {N(minimap_n(), 168)},
     .logs = {"[settings] MinimapScale 1.3 is not a whole number of pixels in both axes -- using 1.3125, the "
              "nearest that is"}},
    {.name = "MinimapScaleZero",
     .file = R"({"MinimapScale": 0})",
     .expect = {N(minimap_n(), 128)},
     .logs = {"[settings] MinimapScale 0 is not a whole number of pixels in both axes -- using 1, the nearest"}},
    {.name = "MinimapScaleOnTheGrid",
     .file = R"({"MinimapScale": 2.5})",
     .expect = {N(minimap_n(), 320)},
     .quiet = {"MinimapScale"}},
    {.name = "MinimapScaleHuge",
     .file = R"({"MinimapScale": 1e300})",
     .expect = {N(minimap_n(), 4096)},
     .logs = {"-- using 32, the nearest that is"}},
    {.name = "VoiceRadiiOutOfOrderGoBack",
     .file = R"({"VoiceNearRadius": 4000, "VoiceVolume": 150, "VoiceMicIndex": -7, "VoiceEnabled": true})",
     .expect = {N(settings_voice_near_radius(), 512), N(settings_voice_far_radius(), 3072),
                N(settings_voice_volume(), 100), N(settings_voice_mic_index(), -1), N(settings_voice_enabled(), 1)},
     .logs = {"[settings] VoiceEnabled on -- proximity voice chat will open a recording device in an online match. "
              "Mic '(auto-pick)', index -1, volume 100, audible from 512 units out to 3072 ("}},
    {.name = "VoiceNegativesIgnored",
     .file = R"({"VoiceVolume": -5, "VoiceFarRadius": -1, "VoiceNearRadius": 100, "VoiceMicDevice": "USB Mic"})",
     .expect = {N(settings_voice_volume(), 80), N(settings_voice_far_radius(), 3072),
                N(settings_voice_near_radius(), 100), S(settings_voice_mic_device(), "USB Mic")}},
    {.name = "JumpOnLookKeyLeavesLookUnbound",
     .file = R"({"KeyJump": 90})",
     .expect = {N(settings_key_binding(8), 90), N(settings_key_binding(14), 0)},
     .logs = {"[settings] KeyLook left unbound: its default key 0x5a is already KeyJump (",
              "[settings] KeyJump 0x5a (default 0x20) ("}},
    {.name = "ExplicitLookKeyKeepsBoth",
     .file = R"({"KeyJump": 90, "KeyLook": 90})",
     .expect = {N(settings_key_binding(8), 90), N(settings_key_binding(14), 90)},
     .quiet = {"left unbound"}},
    {.name = "PadLookSharesABit",
     .file = R"({"PadJump": 40960})",
     .expect = {N(settings_pad_binding(0), 40960), N(settings_pad_binding(6), 0)},
     .logs = {"[settings] PadLook left unbound: its default button 0x8000 is already PadJump (",
              "[settings] PadJump 0xa000 (default 0x1000) ("}},
    {.name = "RunButtonKeyFillsTheRunBinding",
     .file = R"({"RunButtonKey": 70, "RunButtonPad": 32})",
     .expect = {N(settings_run_button_key(), 70), N(settings_key_binding(11), 70), N(settings_run_button_pad(), 32),
                N(settings_pad_binding(3), 32)},
     .logs = {"[settings] RunMode analog key 0x46 pad 0x0020 ("}},
    {.name = "RunBindingWinsOverRunButton",
     .file = R"({"RunButtonKey": 70, "KeyRun": 69, "PadRun": 300000, "RunButtonPad": 64})",
     .expect = {N(settings_run_button_key(), 69), N(settings_key_binding(11), 69), N(settings_run_button_pad(), 64),
                N(settings_pad_binding(3), 64)}},
    {.name = "RunModeWords",
     .file = R"({"RunMode": "AUTO", "CameraMode": "FreeCam"})",
     .expect = {N(settings_run_mode(), 2), N(settings_camera_mode(), 1)},
     .logs = {"[settings] RunMode auto key 0x10 pad 0x4000 (", "[settings] CameraMode freecam ("}},
    {.name = "RunModeNumbersAndUnknownWords",
     .file = R"({"RunMode": 5, "CameraMode": "orbit", "Other": {"X": 1}})",
     .expect = {N(settings_run_mode(), 1), N(settings_camera_mode(), 2)},
     .quiet = {"RunMode", "CameraMode"}},
    {.name = "RunModeQuotedNumber",
     .file = R"({"RunMode": "0", "CameraMode": 3})",
     .expect = {N(settings_run_mode(), 0), N(settings_camera_mode(), 3)}},
    {.name = "BindingsOutOfRangeKeepDefaults",
     .file = R"({"KeyUp": 256, "KeyDown": "s", "KeyLeft": -1, "KeyRight": 255, "PadJump": 262144,
                 "PadSelect": 262143})",
     .expect = {N(settings_key_binding(0), 87), N(settings_key_binding(1), 83), N(settings_key_binding(2), 65),
                N(settings_key_binding(3), 255), N(settings_pad_binding(0), 0x1000),
                N(settings_pad_binding(5), 262143)}},
    {.name = "GapColourAndFill",
     .file = R"({"GapColor": "#1a2B3c", "GapFillMode": "Custom", "GapPeek": true, "MinigameGap": false})",
     .expect = {N(settings_gap_color(), 0xFF1A2B3Cu), N(settings_gap_fill_mode(), 2), N(settings_gap_peek(), 1),
                N(settings_minigame_gap(), 0)},
     .logs = {"[settings] MinigameGap off, fill custom #1a2b3c, peek ON ("}},
    {.name = "MalformedGapColourKeepsDefault",
     .file = R"({"GapColor": "#12345", "GapFillMode": "stripes"})",
     .expect = {N(settings_gap_color(), 0xFF000000u), N(settings_gap_fill_mode(), 1)},
     .quiet = {"MinigameGap"}},
    {.name = "VolumeNetModeAndMenus",
     .file = R"({"Volume": 150, "NetMode": "LockStep", "MenuMusic": -4, "MenuBackground": 264,
                 "ObjectViewDistance": 3, "MovementMod": "zumel", "CustomPalette": 4, "LovesMeCharacter": "Garro"})",
     .expect = {N(settings_volume(), 100), N(settings_net_rollback(), 0), N(settings_menu_music(), -4),
                N(settings_menu_background(), 0), N(settings_object_view_distance(), 3), N(settings_movement_mod(), 1),
                N(settings_custom_palette(), 0), N(settings_loves_me_character(), 5)},
     .logs = {"[settings] NetMode lockstep -- online play waits for every player's input each frame",
              "[settings] LovesMeCharacter garro -- the Petal Count minigame's Dinnet is replaced"}},
    {.name = "OutOfRangeMenuValues",
     .file = R"({"Volume": -3, "NetMode": "fast", "MenuMusic": 289, "MenuBackground": 263, "ObjectViewDistance": 5,
                 "MovementMod": "Zumel", "CustomPalette": 2})",
     .expect = {N(settings_volume(), -1), N(settings_net_rollback(), 1), N(settings_menu_music(), -1),
                N(settings_menu_background(), 263), N(settings_object_view_distance(), 0),
                N(settings_movement_mod(), 0), N(settings_custom_palette(), 2)},
     .logs = {"[settings] CustomPalette 2 -- character colors are rewritten at the file layer from "
              "palettes/combo2.pal."}},
    {.name = "CustomFileNamesMustBePlain",
     .file = R"({"MenuCustomSong": "song.ogg", "MenuCustomBackground": "../x.png"})",
     .expect = {S(settings_menu_custom_song(), "song.ogg"), S(settings_menu_custom_background(), "")}},
    {.name = "CustomFileNamesWithColonOrDotsCleared",
     .file = R"({"MenuCustomSong": "c:song.ogg", "MenuCustomBackground": ".."})",
     .expect = {S(settings_menu_custom_song(), ""), S(settings_menu_custom_background(), "")}},
    {.name = "PalettesAndDinnetColours",
     .file = R"({"PalettePello": "blue", "PaletteDinnet": "Dinnet:Red"})",
     .expect = {S(settings_palette(0), "blue"), S(settings_palette(3), "Dinnet:Red"), S(settings_palette(4), ""),
                N(settings_dinnet_palette_index(), 1), N(settings_any_palette(), 1)},
     .logs = {"[settings] PalettePello blue -- Pello's colors are rewritten at the file layer from palettes/blue.pal.",
              "[settings] PaletteDinnet Dinnet:Red -- Dinnet wears one of the game's own four-player colors"}},
    {.name = "UnknownDinnetColourIsCleared",
     .file = R"({"PaletteDinnet": "dinnet:purple"})",
     .expect = {S(settings_palette(3), ""), N(settings_dinnet_palette_index(), -1), N(settings_any_palette(), 0)},
     .logs = {"[settings] PaletteDinnet dinnet:purple is not a color this build knows (dinnet:green, dinnet:red, "
              "dinnet:blue, dinnet:yellow); Dinnet keeps the ROM's colors"}},
    {.name = "VersusInfectionIsPublished",
     .file = R"({"VsGarroInfection": true, "VsGarroInfectionSeconds": 90})",
     .act = [](const Ctx&) { settings_load(); },
     .expect = {S(env_text("VORNAX_VS_GARRO_INFECTION"), "1"), S(env_text("VORNAX_VS_GARRO_TIME"), "90")},
     .logs = {"[settings] VsGarroInfection on: published VORNAX_VS_GARRO_INFECTION=1 (+VORNAX_VS_GARRO_TIME) for "
              "the game side"}},
    {.name = "VersusInfectionAlreadyInTheEnvironment",
     .file = R"({"VsGarroInfection": true, "VsGarroInfectionSeconds": 90})",
     .env = {{"VORNAX_VS_GARRO_INFECTION", "0"}},
     .act = [](const Ctx&) { settings_load(); },
     .expect = {S(env_text("VORNAX_VS_GARRO_INFECTION"), "0"), S(env_text("VORNAX_VS_GARRO_TIME"), "<unset>")},
     .quiet = {"VsGarroInfection"}},
    {.name = "PadLayoutsReplaceRefuseAndRange",
     .file = R"({"PadLayouts": [
        {"vid": 1118, "pid": 654, "name": "First"},
        {"vid": "1133", "pid": 49686, "name": "Pad \"X\" \\ 2", "a": 40, "lt_axis": 5, "lx_sign": 0, "b": -1},
        {"vid": 1118, "pid": 654, "name": "Third", "rt_axis": 6, "ry_sign": 1},
        {"vid": 7},
        {"vid": 65536, "pid": 1}
      ]})",
     .expect = {N(settings_pad_layout_count(), 2), S(layout(0).name, "Third"), N(layout(0).ry_sign, 1),
                N(layout(0).rt_axis, -1), N(layout(1).vendor_id, 1133), S(layout(1).name, "Pad \"X\" \\ 2"),
                N(layout(1).a, 0), N(layout(1).b, -1), N(layout(1).lt_axis, 5), N(layout(1).lx_sign, 1),
                N(layout(1).ry_axis, 5), N(settings_pad_layout(2, nullptr), 0), N(settings_pad_layout(1, nullptr), 1)},
     .logs = {"[settings] PadLayouts: learned layout for 045e:028e Third (",
              "[settings] PadLayouts: learned layout for 046d:c216 Pad \"X\" \\ 2 ("}},

    // ---- Environment overrides ----
    {.name = "RenderScaleSwitchLettersGiveZero",
     .file = R"({"RenderScale": 3})",
     .env = {{"VORNAX_RENDER_SCALE", "x"}},
     .expect = {N(settings_render_scale(), 0)}},
    {.name = "RenderScaleSwitchClamped",
     .file = R"({"RenderScale": 3})",
     .env = {{"VORNAX_RENDER_SCALE", "9"}, {"VORNAX_SMOOTH_MODELS", "2"}, {"VORNAX_PRESENT_FILTER_D3D", "-4"}},
     .expect = {N(settings_render_scale(), 4), N(settings_smooth_models(), 2), N(settings_present_filter(), 0)}},
    {.name = "EmptySwitchLeavesTheFile",
     .file = R"({"RenderScale": 3, "TextureFilter": 2})",
     .env = {{"VORNAX_RENDER_SCALE", ""}, {"VORNAX_TEXTURE_FILTER", ""}},
     .expect = {N(settings_render_scale(), 3), N(settings_texture_filter(), 2)}},
    {.name = "ZeroOffAndNonzeroOnWithEmptyValues",
     .file = R"({"NameTags": false, "HdTextures": true})",
     .env = {{"VORNAX_NAME_TAGS", ""}, {"VORNAX_HD_TEXTURES", ""}},
     .expect = {N(settings_name_tags(), 1), N(settings_hd_textures(), 0)}},
    {.name = "ZeroOffAndNonzeroOnExactZero",
     .file = R"({"AdventureGhosts": true})",
     .env = {{"VORNAX_ADVENTURE", "0"}, {"VORNAX_HD_TEXTURES", "01"}, {"VORNAX_NAME_TAGS", "00"}},
     .expect = {N(settings_adventure_enabled(), 0), N(settings_hd_textures(), 1), N(settings_name_tags(), 1)}},
    {.name = "FrameRateSwitchDisplayOnAFastMonitor",
     .file = R"({"FrameRate": 120})",
     .env = {{"VORNAX_FRAME_RATE", "Display"}},
     .monitor_hz = 144,
     .expect = {N(settings_frame_rate(), 144)}},
    {.name = "FrameRateSwitchDisplayOnASlowMonitor",
     .env = {{"VORNAX_FRAME_RATE", "display"}},
     .monitor_hz = 50,
     .expect = {N(settings_frame_rate(), 0)}},
    {.name = "FrameRateSwitchNotAWordNorANumber",
     .file = R"({"FrameRate": 120})",
     .env = {{"VORNAX_FRAME_RATE", "displays"}},
     .monitor_hz = 144,
     .expect = {N(settings_frame_rate(), 0)}},
    {.name = "FrameRateSwitchNumber",
     .env = {{"VORNAX_FRAME_RATE", "500"}},
     .expect = {N(settings_frame_rate(), 240)}},
    {.name = "AspectSwitchLettersWinOverWidescreen",
     .file = R"({"Aspect": 2})",
     .env = {{"VORNAX_ASPECT", "wide"}, {"VORNAX_WIDESCREEN", "1"}},
     .expect = {N(settings_aspect(), 0.0)}},
    {.name = "AspectSwitchRule",
     .env = {{"VORNAX_ASPECT", "0.5"}},
     .expect = {N(settings_aspect(), 1.0)}},
    {.name = "WidescreenSwitch",
     .file = R"({"Aspect": 2})",
     .env = {{"VORNAX_WIDESCREEN", "yes"}},
     .expect = {N(settings_aspect(), 16.0 / 9.0)}},
    {.name = "WidescreenSwitchZero",
     .file = R"({"Aspect": 2})",
     .env = {{"VORNAX_WIDESCREEN", "0"}},
     .expect = {N(settings_aspect(), 0.0)}},
    {.name = "SceneRunTurnsImprovedMinimapOff",
     .file = R"({"ImprovedMinimap": true, "SaveMenuOnTop": true})",
     .env = {{"VORNAX_SCENE_FRAMES", "10"}},
     .expect = {N(settings_improved_minimap(), 0), N(settings_save_menu_on_top(), 0)}},
    {.name = "SceneRunFollowsEachChangeOfTheEnvironment",
     .file = R"({"ImprovedMinimap": true, "SaveMenuOnTop": true})",
     .act = [](const Ctx&) {
         // Taken while no scene variable is set, so this is the file's own value, 1. Without it
         // the later 0 could also come from a setting that was off all along.
         g_a = settings_improved_minimap();
         env_set("VORNAX_SCENE_FRAMES", "10");
         // The weight of 2 packs two flags into one number: 1 would mean that only the minimap
         // stayed on, 2 only the save menu, 3 both. The case wants 0, so both must be off.
         g_b = settings_improved_minimap() + 2 * settings_save_menu_on_top();
         // Removed before the next variable is set, so that g_c shows the effect of
         // VORNAX_WINDOW_SELFTEST alone.
         env_unset("VORNAX_SCENE_FRAMES");
         env_set("VORNAX_WINDOW_SELFTEST", "1");
         g_c = settings_save_menu_on_top();
         // With both variables gone, the expectations that run after this action must see the
         // file's two values again, 1 and 1.
         env_unset("VORNAX_WINDOW_SELFTEST");
     },
     .expect = {N(g_a, 1), N(g_b, 0), N(g_c, 0), N(settings_improved_minimap(), 1), N(settings_save_menu_on_top(), 1)}},
    {.name = "ImprovedMinimapSwitchWinsOverSceneRun",
     .env = {{"VORNAX_WINDOW_SELFTEST", ""}, {"VORNAX_IMPROVED_MINIMAP", "1"}, {"VORNAX_SAVE_MENU_ON_TOP", "0"}},
     .expect = {N(settings_improved_minimap(), 1), N(settings_save_menu_on_top(), 0)}},
    {.name = "SmoothMotionMovementAndDistanceSwitches",
     .file = R"({"SmoothMotion": true, "MovementMod": "zumel", "ObjectViewDistance": 2})",
     .env = {{"VORNAX_SMOOTH_MOTION", "abc"}, {"VORNAX_MOVEMENT_MOD", "Zumel"}, {"VORNAX_OBJECT_DISTANCE", "7"}},
     .expect = {N(settings_smooth_motion(), 0), N(settings_movement_mod(), 0), N(settings_object_view_distance(), 0)}},
    {.name = "SmoothMotionAndMovementSwitchesOn",
     .env = {{"VORNAX_SMOOTH_MOTION", "2"}, {"VORNAX_MOVEMENT_MOD", "zumel"}, {"VORNAX_OBJECT_DISTANCE", "4"},
             {"VORNAX_OWNER_SYNC", "3"}},
     .expect = {N(settings_smooth_motion(), 1), N(settings_movement_mod(), 1), N(settings_object_view_distance(), 4),
                N(settings_owner_sync(), 1)}},
    {.name = "OwnerSyncZeroIsOff",
     .env = {{"VORNAX_OWNER_SYNC", "0"}},
     .expect = {N(settings_owner_sync(), 0)}},
    {.name = "SwitchIsReadOnceButEveryCallOnesFollowTheEnvironment",
     .env = {{"VORNAX_RENDER_SCALE", "2"}, {"VORNAX_OBJECT_DISTANCE", "1"}},
     .act = [](const Ctx&) {
         // The first call fixes the answer for this switch at 2. It has to come before the change
         // below, or there would be no earlier reading for the getter to keep.
         g_a = settings_render_scale();
         // Read at the same moment as the render scale, so that the two getters differ only in how
         // they treat the later change.
         g_b = settings_object_view_distance();
         env_set("VORNAX_RENDER_SCALE", "3");
         // Both variables now say 3. The render scale must still answer 2, while the object
         // distance, looked up on each call, must answer 3.
         env_set("VORNAX_OBJECT_DISTANCE", "3");
     },
     .expect = {N(g_a, 2), N(settings_render_scale(), 2), N(g_b, 1), N(settings_object_view_distance(), 3)}},
    {.name = "ObjectDistanceFollowsEachChangeBackToTheFile",
     .file = R"({"ObjectViewDistance": 2})",
     .env = {{"VORNAX_OBJECT_DISTANCE", "4"}},
     .act = [](const Ctx&) {
         // The switch says 4 and the file says 2, so 4 shows that the environment wins.
         g_a = settings_object_view_distance();
         // 9 is outside the range. The answer wanted is 0 and not the file's 2: a switch that is
         // set but unusable still hides the file.
         env_set("VORNAX_OBJECT_DISTANCE", "9");
         g_b = settings_object_view_distance();
         // Only removing the variable uncovers the file's value, 2, which the expectation reads
         // after the action.
         env_unset("VORNAX_OBJECT_DISTANCE");
     },
     .expect = {N(g_a, 4), N(g_b, 0), N(settings_object_view_distance(), 2)}},
    {.name = "BindingIndicesOutsideTheTables",
     .expect = {N(settings_key_binding(15), 0), N(settings_key_binding(-1), 0), N(settings_pad_binding(7), 0),
                S(settings_palette(4), ""), S(settings_palette(-1), "")}},
    {.name = "MinimapSwitchUntilSetAtRunTime",
     .file = R"({"MinimapScale": 1.5})",
     .env = {{"VORNAX_MINIMAP_SCALE", "2"}},
     .act = [](const Ctx&) {
         // 128 x 2 = 256, the switch's scale. The file's 1.5 would have given 192.
         g_a = minimap_n();
         // A scale set at run time outranks the switch, which is still in the environment: 128 x 3
         // = 384.
         settings_set_minimap_scale(3.0);
     },
     .expect = {N(g_a, 256), N(minimap_n(), 384)}},
    {.name = "MinimapSwitchNotANumber",
     .file = R"({"MinimapScale": 1.5})",
     .env = {{"VORNAX_MINIMAP_SCALE", "big"}},
     .expect = {N(minimap_n(), 128)}},
    {.name = "FoldersUnderTheAssetRoot",
     .env = {{"VORNAX_ASSET_ROOT", "/opt/vx"}},
     .expect = {S(settings_hd_textures_dir(), "/opt/vx/textures_hd"), S(settings_minimap_dir(), "/opt/vx/minimap")}},
    {.name = "FoldersFromTheirSwitches",
     .env = {{"VORNAX_ASSET_ROOT", ""}, {"VORNAX_HD_TEXTURES_DIR", "/x/hd"}},
     .expect = {S(settings_hd_textures_dir(), "/x/hd"), S(settings_minimap_dir(), "minimap")}},

    // ---- Saving ----
    {.name = "SaveWithNoFileWritesBesideTheProgram",
     .act = save_camera_freecam,
     .expect = {N(g_a, 1), N(settings_camera_mode(), 1)},
     .after = "{\n  \"CameraMode\": \"freecam\"\n}",
     .program_files = std::vector<std::string>{"settings.json"}},
    {.name = "SaveIntoTheAssetRootFileFound",
     .elsewhere = {{Place::kAssetRoot, "{\n}"}},
     .act = [](const Ctx& c) {
         // The only settings.json is in the asset root, so the save has to go there and not beside
         // the program. The empty program_files list checks that no second file appeared, which
         // would hide this one at the next start.
         g_a = settings_save_camera_mode(0);
         // Compared here because after and after_has look only at the file beside the program. The
         // object was empty, so the new member is written with no comma after it.
         g_b = c.root.read("settings.json") == "{\n  \"CameraMode\": \"analog\"\n}";
     },
     .expect = {N(g_a, 1), N(g_b, 1)},
     .program_files = std::vector<std::string>{}},
    {.name = "SaveNewMemberGoesFirst",
     .file = "{\n  \"Volume\": 50\n}",
     .act = [](const Ctx&) { g_a = settings_save_camera_mode(3); },
     .expect = {N(g_a, 1)},
     .after = "{\n  \"CameraMode\": \"zumel\",\n  \"Volume\": 50\n}"},
    {.name = "SaveReplacesOnlyTheValueAndKeepsTheRest",
     .file = "{\"RenderScale\":2, \"cameramode\" : \"qv\" , \"Unknown\": [1, {\"a\": 2}], \"x\": 1}",
     .act = [](const Ctx&) { g_a = settings_save_camera_mode(9); },
     .expect = {N(g_a, 1), N(settings_camera_mode(), 0)},
     .after = "{\"RenderScale\":2, \"cameramode\" : \"analog\" , \"Unknown\": [1, {\"a\": 2}], \"x\": 1}"},
    {.name = "SaveAfterABraceWithNoSpace",
     .file = "{\"A\":1}",
     .act = save_camera_freecam,
     .after = "{\n  \"CameraMode\": \"freecam\",\n  \"A\":1}"},
    // A save writes the text's every byte and never splices into a value that
    // is not closed: either would leave a file the loader refuses.
    {.name = "SaveKeepsTheBytesAfterANul",
     .file = std::string("{\"Volume\": 40, \"X\": \"a\0b\"}", 26),
     .act = save_camera_freecam,
     .expect = {N(g_a, 1), N(settings_volume(), 40)},
     .after = std::string("{\n  \"CameraMode\": \"freecam\",\n  \"Volume\": 40, \"X\": \"a\0b\"}", 56)},
    {.name = "SaveRefusesAStringThatIsNotClosed",
     .file = R"({"Volume": 40, "CameraMode": "freecam})",
     .act = [](const Ctx&) { g_a = settings_save_camera_mode(0); },
     .expect = {N(g_a, 0), N(settings_volume(), 40), N(settings_camera_mode(), 0)},
     .logs = {"the value of \"CameraMode\" is never closed; the file is left as it is",
              "the camera mode is set for this run only"},
     .after = R"({"Volume": 40, "CameraMode": "freecam})"},
    {.name = "SaveRefusesAnArrayThatIsNotClosed",
     .file = R"({"CameraMode": ["freecam}, "Volume": 40})",
     .act = [](const Ctx&) { g_a = settings_save_camera_mode(0); },
     .expect = {N(g_a, 0)},
     .after = R"({"CameraMode": ["freecam}, "Volume": 40})"},
    {.name = "SaveRefusesAValueThatTakesTheClosingBrace",
     .file = R"({"Volume": 40, "CameraMode": [1, 2})",
     .act = [](const Ctx&) { g_a = settings_save_camera_mode(0); },
     .expect = {N(g_a, 0), N(settings_volume(), 40)},
     .logs = {"the camera mode is set for this run only"},
     .after = R"({"Volume": 40, "CameraMode": [1, 2})"},
    {.name = "SaveRefusesAnObjectValueThatTakesTheClosingBrace",
     .file = R"({"CameraMode": {"a": 1})",
     .act = [](const Ctx&) { g_a = settings_save_camera_mode(0); },
     .expect = {N(g_a, 0)},
     .after = R"({"CameraMode": {"a": 1})"},
    {.name = "SaveRunModeWritesFiveMembers",
     .act = [](const Ctx&) { g_a = settings_save_run_mode(2, 300, 16); },
     .expect = {N(g_a, 1), N(settings_run_mode(), 2), N(settings_run_button_key(), 0), N(settings_key_binding(11), 0),
                N(settings_run_button_pad(), 16), N(settings_pad_binding(3), 16)},
     .after = "{\n  \"PadRun\": 16,\n  \"RunButtonPad\": 16,\n  \"KeyRun\": 0,\n  \"RunButtonKey\": 0,\n"
              "  \"RunMode\": \"auto\"\n}"},
    {.name = "SaveMinimapScale",
     .file = "{\"MinimapScale\": 1}",
     .env = {{"VORNAX_MINIMAP_SCALE", "4"}},
     .act = [](const Ctx&) { g_a = settings_save_minimap_scale(1.3); },
     .expect = {N(g_a, 1), N(minimap_n(), 168)},
     .after = "{\"MinimapScale\": 1.3125}"},
    {.name = "FailedCreateLeavesThePreviousFile",
     .file = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .act = save_camera_failing<0>,
     .expect = {N(g_a, 0), N(settings_camera_mode(), 3)},
     .logs = {"[settings] could not write ", "/settings.json -- the camera mode is set for this run only"},
     .after = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .program_files = std::vector<std::string>{"settings.json"}},
    {.name = "FailureMidWriteLeavesThePreviousFile",
     .file = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .act = save_camera_failing<1>,
     .expect = {N(g_a, 0), N(settings_camera_mode(), 3)},
     .logs = {"-- the camera mode is set for this run only"},
     .after = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .program_files = std::vector<std::string>{"settings.json"}},
    {.name = "FailedFlushLeavesThePreviousFile",
     .file = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .act = save_camera_failing<2>,
     .expect = {N(g_a, 0)},
     .after = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .program_files = std::vector<std::string>{"settings.json"}},
    {.name = "FailedRenameLeavesThePreviousFile",
     .file = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .act = save_camera_failing<3>,
     .expect = {N(g_a, 0)},
     .after = "{\"CameraMode\": \"qv\", \"Volume\": 5}",
     .program_files = std::vector<std::string>{"settings.json"}},
    {.name = "DamagedFileIsNotReplaced",
     .file = "{\"CameraMode\": \"zumel\", \"Volume\": 5",
     .act = save_camera_freecam,
     .expect = {N(g_a, 0), N(settings_camera_mode(), 1)},
     .logs = {"is not a settings object", "-- the camera mode is set for this run only"},
     .after = "{\"CameraMode\": \"zumel\", \"Volume\": 5"},
    {.name = "SaveThatWouldOutgrowTheFileLimitIsRefused",
     .file = big_object(65500, ""),
     .act = save_camera_freecam,
     .expect = {N(g_a, 0)},
     .logs = {"-- the camera mode is set for this run only"},
     .after = big_object(65500, "")},
    {.name = "FrontEndOptionsWritten",
     .act = [](const Ctx&) {
         // In order: camera mode, run mode, frame rate, smooth motion, name tags, volume, mouse
         // capture, menu music, menu background, menu sounds, song, background picture, movement
         // mod and object distance. The expected file lists them backwards, because each new
         // member is put directly after the opening brace and pushes the earlier ones down.
         g_a = settings_save_front_end_options(1, 2, 120, 1, 0, 55, 1, 12, 7, 0, "song.ogg", "pic.png", 1, 3);
     },
     .expect = {N(g_a, 1), N(settings_camera_mode(), 1), N(settings_run_mode(), 2), N(settings_frame_rate(), 120),
                N(settings_smooth_motion(), 1), N(settings_name_tags(), 0), N(settings_volume(), 55),
                N(settings_mouse_capture(), 1), N(settings_menu_music(), 12), N(settings_menu_background(), 7),
                N(settings_menu_sounds(), 0), S(settings_menu_custom_song(), "song.ogg"),
                S(settings_menu_custom_background(), "pic.png"), N(settings_movement_mod(), 1),
                N(settings_object_view_distance(), 3)},
     .after = "{\n  \"ObjectViewDistance\": 3,\n  \"MovementMod\": \"zumel\",\n  \"MenuCustomBackground\": "
              "\"pic.png\",\n  \"MenuCustomSong\": \"song.ogg\",\n  \"MenuSounds\": false,\n  \"MenuBackground\": 7,\n"
              "  \"MenuMusic\": 12,\n  \"MouseCapture\": true,\n  \"Volume\": 55,\n  \"NameTags\": false,\n"
              "  \"SmoothMotion\": true,\n  \"FrameRate\": 120,\n  \"RunMode\": \"auto\",\n"
              "  \"CameraMode\": \"freecam\"\n}"},
    {.name = "FrontEndOptionsOutOfRangeRefused",
     .act = [](const Ctx&) {
         // A frame rate of 59 is refused outright, whereas the loader reads the same number from a
         // file as 0. The refusal covers the whole call: the camera mode remains at its default 2
         // and no file is made.
         g_a = settings_save_front_end_options(1, 2, 59, 1, 0, 55, 1, 12, 7, 0, "", "", 1, 3);
         // The rate is now 60 and the song name leads out of its folder. Names with a path are
         // cleared on loading, but here they make the save return 0.
         g_b = settings_save_front_end_options(1, 2, 60, 1, 0, 55, 1, 12, 7, 0, "../up.ogg", "", 1, 3);
     },
     .expect = {N(g_a, 0), N(g_b, 0), N(settings_camera_mode(), 2), N(settings_volume(), -1)},
     .program_files = std::vector<std::string>{}},
    {.name = "FrontEndOptionsFailedWriteChangeNothing",
     .file = "{}",
     .act = [](const Ctx&) {
         // A single-setting save keeps its value for the run when the write fails. This one must
         // change nothing, so the camera mode and the volume are still at their defaults
         // afterwards.
         atomic_replace_fail_next("rename");
         g_a = settings_save_front_end_options(1, 2, 0, 1, 0, 55, 1, 12, 7, 0, "", "", 1, 3);
     },
     .expect = {N(g_a, 0), N(settings_camera_mode(), 2), N(settings_volume(), -1), N(settings_movement_mod(), 0)},
     .logs = {"-- the front-end options is set for this run only"},
     .after = "{}"},
    {.name = "LearnedPadLayoutIsWrittenAndReadBack",
     .file = "{\n  \"Volume\": 5\n}",
     .act = [](const Ctx& c) {
         // The name carries the characters that could break the JSON text: quotes, a backslash and
         // a control byte. After the round trip it must read Pad "Q", with the last two dropped.
         PadLayout l = learned(1118, 654, "Pad \"Q\"\\\x01");
         // Out of range for a button, so it must be saved as this button's default, 0.
         l.a = 40;
         // A valid axis that must come through unchanged, next to the two fields that are
         // corrected.
         l.lt_axis = 5;
         // A sign of 0 would cancel the axis; it must be saved as the default, 1.
         l.lx_sign = 0;
         g_a = settings_learn_pad_layout(l);
         // Drops what is held in memory, so the expectations below read the layout back from the
         // file and not from the copy just learned.
         settings_reset_for_test(c.program.path().c_str());
     },
     .expect = {N(g_a, 1), N(settings_pad_layout_count(), 1), S(layout(0).name, "Pad \"Q\""), N(layout(0).a, 0),
                N(layout(0).lt_axis, 5), N(layout(0).lx_sign, 1), N(settings_volume(), 5)},
     .after_has = {"{\n  " + kLayoutArray + ",\n  \"Volume\": 5\n}"}},
    {.name = "LearnedLayoutReplacesTheSamePadAndTheNinthIsRefused",
     .act = [](const Ctx& c) {
         // Fills all eight places with different vendor ids and one product id. Id 1 lands at
         // index 0 and id 8 at index 7.
         for (int i = 1; i <= 8; ++i) settings_learn_pad_layout(learned(i, 100, "pad"));
         // Vendor 3 with product 100 is already known, so its entry at index 2 is overwritten.
         // That works although the table is full, and the count stays at 8.
         g_a = settings_learn_pad_layout(learned(3, 100, "again"));
         // A ninth pad has no place left. The save returns 0 and the log says that the layout is
         // set for this run only.
         g_b = settings_learn_pad_layout(learned(9, 100, "ninth"));
         g_c = settings_learn_pad_layout(learned(0, 100, "no vendor"));
         // Starts over from the file, so the count of 8 and the order of the entries describe what
         // was saved and not what this run still remembers.
         settings_reset_for_test(c.program.path().c_str());
     },
     .expect = {N(g_a, 1), N(g_b, 0), N(g_c, 0), N(settings_pad_layout_count(), 8), S(layout(2).name, "again"),
                N(layout(7).vendor_id, 8)},
     .logs = {"[settings] PadLayouts is full (8 pads); the layout is set for this run only"}},

    // ---- The live re-read ----
    {.name = "LiveReadChangesTheLiveSubsetOnly",
     .file = R"({"MinigameGap": true, "Volume": 20, "RenderScale": 1, "VoiceEnabled": false})",
     .act = [](const Ctx& c) {
         // The new text changes members of both kinds. Gap, volume and voice values must follow
         // it, while RenderScale stays 1 instead of 3 and CameraMode stays at the default 2
         // instead of "zumel": those are not among the values a live re-read touches.
         live_edit(c, R"({"MinigameGap": false, "Volume": 70, "RenderScale": 3, "GapColor": "#ff0000",
                          "VoiceEnabled": true, "VoiceMicDevice": "USB Mic", "CameraMode": "zumel"})");
     },
     .expect = {N(g_a, 0), N(g_b, 1), N(g_c, 0), N(settings_reload_generation(), 1), N(settings_minigame_gap(), 0),
                N(settings_volume(), 70), N(settings_gap_color(), 0xFFFF0000u), N(settings_voice_enabled(), 1),
                S(settings_voice_mic_device(), "USB Mic"), N(settings_render_scale(), 1), N(settings_camera_mode(), 2)},
     .logs = {"[settings] live re-read: voice ON, volume 80, mic 'USB Mic', index -1, radii 512..3072",
              "[settings] live re-read: MinigameGap off, fill ambient #ff0000, peek OFF, volume 70, mouse capture "
              "OFF, name tags on, adventure ghosts OFF"}},
    {.name = "LiveReadKeepsValuesOfMissingOrUnusableMembers",
     .file = R"({"NameTags": false, "Volume": 30, "VoiceVolume": 60})",
     .act = [](const Ctx& c) {
         // Each member is present but unusable: letters for a number, a quoted flag, an unknown
         // word and a negative volume. The values in use must stay as they are, not fall back to
         // defaults, and since nothing changed the generation stays 0.
         live_edit(c, R"({"Volume": "abc", "NameTags": "true", "GapFillMode": "weird", "VoiceVolume": -1})");
     },
     .expect = {N(g_b, 0), N(settings_reload_generation(), 0), N(settings_name_tags(), 0), N(settings_volume(), 30),
                N(settings_voice_volume(), 60)},
     .quiet = {"live re-read"}},
    {.name = "LiveReadIgnoresAHalfWrittenFileUntilItIsWhole",
     .file = R"({"Volume": 30})",
     .act = [](const Ctx& c) {
         // The text stops in the middle of a name, as it would if the file were read while an
         // editor is still writing it.
         live_edit(c, R"({"Volume": 90, "Mouse)");
         // Read between the two edits, since the second one moves the volume to 90 and this
         // reading would be lost.
         long before = settings_volume();
         // Now the text is whole and must be taken in. The generation ends at 1, which shows that
         // the cut-off version did not count as a re-read. This call also overwrites g_a, g_b and
         // g_c.
         live_edit(c, R"({"Volume": 90, "MouseCapture": true})");
         // Stored last because live_edit uses g_c for its own sum. From here on g_c means the
         // volume after the cut-off edit, which must still be 30.
         g_c = before;
     },
     .expect = {N(g_c, 30), N(g_b, 1), N(settings_volume(), 90), N(settings_mouse_capture(), 1),
                N(settings_reload_generation(), 1)}},
    {.name = "LiveReadVoiceRadiiRule",
     .file = R"({"VoiceNearRadius": 100, "VoiceFarRadius": 200})",
     .act = [](const Ctx& c) { live_edit(c, R"({"VoiceNearRadius": 300})"); },
     .expect = {N(g_b, 1), N(settings_voice_near_radius(), 512), N(settings_voice_far_radius(), 3072)},
     .logs = {"radii 512..3072"},
     .quiet = {"MinigameGap"}},
};

// Has no set-up or tear-down of its own. Holds does both in its body, where the order of the steps
// is visible.
class SettingsCase : public ::testing::TestWithParam<Case> {};

// Runs one table entry in three stages. It first builds a world of temporary folders, variables
// and files, then runs the action and the getters while standard error is captured, and finally
// compares answers, log and files. The state it touches belongs to the whole process (environment,
// current folder, settings, failure hook), so the last lines put each of these back.
TEST_P(SettingsCase, Holds) {
    const Case& c = GetParam();
    // Three separate empty folders, one for each place where settings.json is looked for, so a
    // real file on the machine cannot be picked up.
    Ctx ctx;
    // Remembered before the current folder changes, since it is needed to get back at the end.
    std::string home = current_dir();
    clear_switches();
    // Set before the case's own variables so that a case can replace it, as
    // FoldersUnderTheAssetRoot does with /opt/vx.
    env_set("VORNAX_ASSET_ROOT", ctx.root.path().c_str());
    for (const auto& [name, value] : c.env) env_set(name, value);
    // No file at all is a different case from a file with empty text, hence the optional and not a
    // test for an empty string.
    if (c.file) ctx.program.write("settings.json", *c.file);
    for (const auto& [place, text] : c.elsewhere)
        (place == Place::kAssetRoot ? ctx.root : ctx.cwd).write("settings.json", text);
    // Relative lookups now end in the case's own folder. The test stops here on failure, since the
    // saves and reads would otherwise work in the folder the program was started from.
    ASSERT_TRUE(set_current_dir(ctx.cwd.path()));
    display_refresh_rate_set_for_test(c.monitor_hz);
    // Comes after the variables, files, current folder and monitor rate are in place. Some
    // switches are read once and then kept, so a value remembered from the previous case has to be
    // dropped before any getter runs.
    settings_reset_for_test(ctx.program.path().c_str());
    // No expectation wants -99, so a result that an action failed to store shows up as a mismatch
    // and does not pass as a leftover 0 or 1.
    g_a = g_b = g_c = -99;

    ::testing::internal::CaptureStderr();
    // Runs inside the capture, so messages from saves and re-reads can be checked. Cases without
    // an action go directly to the getters.
    if (c.act) c.act(ctx);
    std::vector<std::pair<std::string, std::string>> answers;
    // The getters are asked in table order while the capture is still on: without an action, it is
    // their first call that loads the file and logs. The answers are only collected here and
    // compared after the capture has ended.
    for (const Expect& e : c.expect) answers.emplace_back(e.get(), e.want);
    std::string log = ::testing::internal::GetCapturedStderr();

    // answers was filled from expect in the same order, so one index serves both. The message
    // shows the getter's source text, which tells the entries of a long list apart.
    for (std::size_t i = 0; i < c.expect.size(); ++i)
        EXPECT_EQ(answers[i].first, answers[i].second) << c.expect[i].what;
    // Each line needs to occur somewhere in the log, in any order. The pieces leave out parts that
    // vary from run to run, such as the temporary folder's path.
    for (const std::string& line : c.logs) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const std::string& line : c.quiet) EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    std::string text = file_exists(ctx.beside()) ? ctx.program.read("settings.json") : "<none>";
    if (c.after) {
        EXPECT_EQ(text, *c.after);
    }
    for (const std::string& piece : c.after_has) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // A full listing also catches a temporary file left by a failed save. An empty list is a real
    // demand, that the folder stay empty, while an unset one skips the check.
    if (c.program_files) {
        EXPECT_EQ(list_files(ctx.program.path()), *c.program_files);
    }

    // Disarms a failure that was requested but not reached, so that it cannot hit the first save
    // of a later test.
    atomic_replace_fail_next("");
    // Has to happen before ctx goes out of scope, because the process is still standing in one of
    // its temporary folders.
    ASSERT_TRUE(set_current_dir(home));
    clear_switches();
    display_refresh_rate_set_for_test(-1);
    // Done after the switches are cleared, so nothing from this case's folder or environment is
    // kept for the next user of the settings.
    settings_reset_for_test(nullptr);
}

// The name function makes failures readable and lets one case be picked with a filter, as in
// Table/SettingsCase.Holds/FrameRateRange. GoogleTest requires such names to be unique and made of
// letters, digits and underscores, so new entries must keep to that.
INSTANTIATE_TEST_SUITE_P(Table, SettingsCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A settings file that is there but cannot be opened is the user's file all the
// same: a save refuses, names it and says why, and the file is left untouched
// (it was once replaced by an object holding the one saved member).
struct UnreadableCase {
    const char* name;
    bool loop;         // a link that points at itself, else a file without read permission
    // The system's own wording of the error, which the log must carry in parentheses. It ties
    // these cases to the C library's English messages for EACCES and ELOOP.
    const char* reason;
};
// Found through the namespace of its argument, so it must stay in the same one as UnreadableCase.
// Without it GoogleTest would print the struct as raw bytes.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class UnreadableSettingsFile : public ::testing::TestWithParam<UnreadableCase> {};

// Puts an unreadable settings.json beside the program, tries one save and checks four things: the
// result, the value for this run, the two log lines and the untouched file. Loading treats an
// unreadable file like a missing one, so what matters is that saving tells them apart.
TEST_P(UnreadableSettingsFile, IsNeverReplacedBySave) {
    const UnreadableCase c = GetParam();
    // Giving up super-user rights cannot be undone, so it happens in a process of its own and
    // leaves the other tests as they were. The group is changed first, because after setuid the
    // process would no longer be allowed to change it. The case is captured by copy.
    EXPECT_IN_FRESH_PROCESS([c](Checks& checks) {
        // The super-user reads through any permission, so the case runs as an
        // ordinary user; the folders are made afterwards, by that user.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            // Continuing as the super-user would make the permission case meaningless, because the
            // file could then be read. The problem is reported as a failure and the rest is
            // skipped.
            checks.expect(false, "could not leave the super-user");
            return;
        }
        // Holds several members but no CameraMode. If a save started from an empty object, all of
        // these would be lost and the comparison at the end would show it.
        const std::string original = "{\"KeyJump\": 75, \"Volume\": 40, \"PadLayouts\": []}";
        TempDir program, root;
        // Points to an empty folder, so that the search cannot find a readable settings.json there
        // and save into it.
        env_set("VORNAX_ASSET_ROOT", root.path().c_str());
        const std::string file = program.file("settings.json");
        if (c.loop) {
            // A link whose target is its own path. Any attempt to open it fails with ELOOP,
            // whatever the permissions are.
            checks.expect(symlink(file.c_str(), file.c_str()) == 0, "link made");
        } else {
            program.write("settings.json", original);
            // The text has to be written before the permission goes, as mode 0 shuts out the owner
            // as well.
            checks.expect(chmod(file.c_str(), 0) == 0, "permission taken away");
        }
        // Only now, with the file in its unreadable state, are the settings pointed at the folder.
        settings_reset_for_test(program.path().c_str());
        StderrCapture capture;
        // The first use of the settings after the reset, so both the failed read and the refused
        // save fall inside the capture.
        int saved = settings_save_camera_mode(1);
        std::string log = capture.text();
        checks.eq(saved, 0, "the save refused");
        // The refusal concerns the file alone: the mode asked for, 1, is in force until the
        // program ends.
        checks.eq(settings_camera_mode(), 1, "the mode holds for this run");
        // Two lines are wanted. This one gives the cause, so the user can repair the file; the
        // next one gives the consequence, that the setting lasts for this run only.
        checks.contains(log, "[settings] " + file + " cannot be read (" + c.reason + "); it is left as it is",
                        "the refusal names the file and the reason");
        checks.contains(log, "[settings] could not write " + file + " -- the camera mode is set for this run only",
                        "the failed-save line");
        if (c.loop) {
            struct stat st {};
            // lstat looks at the link itself, where stat would follow it and fail on the loop. A
            // save that renamed a new file over this path would have left a regular file here.
            checks.expect(lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode), "the link is still a link");
        } else {
            // Read permission is given back first, otherwise the test could not read the file
            // either.
            chmod(file.c_str(), 0600);
            checks.eq(program.read("settings.json"), original, "the file as it was");
        }
        // This is the temporary name used when VORNAX_INSTANCE is unset. A refused save must not
        // leave it behind, even if it had begun writing.
        checks.expect(access(program.file("settings.json.tmp").c_str(), F_OK) != 0, "no temporary file left");
        settings_reset_for_test(nullptr);
    });
}

// Two ways of being there yet unreadable, which fail for different reasons: one is a regular file
// closed by its mode, the other a path that does not lead to any file. A check of permissions
// alone would miss the second.
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSettingsFile,
                         ::testing::Values(UnreadableCase{"NoReadPermission", false, "Permission denied"},
                                           UnreadableCase{"LinkThatLoops", true, "Too many levels of symbolic links"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings_test
