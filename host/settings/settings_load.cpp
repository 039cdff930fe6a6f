// settings.json: where it is, the one-time load into the record with every
// key's accepted form, default and range, and the report lines that name the
// choices that differ from the game's own behaviour.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/settings/settings_internal.h"
#include "platform/display.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {

// The one record every reader shares, handed out by reference through settings_record.
// settings_load fills it once under g_load_lock: settings_find_file picks the file, read_members
// sets the fields and report logs the result. Most readers here leave a field alone on bad input,
// so the value Settings{} gave it is what survives.
Settings g_record;
// Serialises the load against the test reset. Both take this lock first and g_layout_lock inside
// it; taking the two in the opposite order elsewhere could deadlock.
std::mutex g_load_lock;
std::mutex g_layout_lock;
// Stored with release order after the record is filled, and read with acquire order in
// settings_load, so a thread that sees true also sees the finished record without taking the lock.
std::atomic<bool> g_loaded{false};
// Kept apart from the folder text so that a test can force an empty folder, which makes
// candidates() leave out the first place, without falling back to program_dir().
bool g_program_folder_forced = false;
std::string g_program_folder;

// Positions matter here: they index key_bindings and kKeyDefaults in report, and key_look_blocker
// stores one of them plus 1. Adding or moving a name means changing all of these together.
const char* const kKeyBindingNames[kSettingsKeyBindings] = {
    "KeyUp",    "KeyDown",  "KeyLeft",   "KeyRight",  "KeyUpAlt", "KeyDownAlt", "KeyLeftAlt", "KeyRightAlt",
    "KeyJump",  "KeyAttack", "KeyCrouch", "KeyRun",   "KeyStart", "KeySelect",  "KeyLook",
};
const char* const kPadBindingNames[kSettingsPadBindings] = {
    "PadJump", "PadAttack", "PadCrouch", "PadRun", "PadStart", "PadSelect", "PadLook",
};
constexpr int kMaxKey = 255;
// Eighteen bits, just wide enough for the highest default mask, PadCrouch's 0x20000.
constexpr int kMaxPadMask = 0x3FFFF;

// The position in the list is the stored mode, so "auto" and 2 mean the same. The number ranges in
// read_members and the checks in the name functions must follow the length of each list.
const char* const kRunModeNames[] = {"button", "analog", "auto"};
const char* const kCameraModeNames[] = {"analog", "freecam", "qv", "zumel"};
const char* const kGapFillNames[] = {"solid", "ambient", "custom"};
// Stored as position plus 1, leaving 0 for no replacement: "garro" is at 4 and is stored as 5.
const char* const kLovesMeNames[] = {"pello", "dinnet_red", "dinnet_blue", "dinnet_yellow", "garro", "brusk"};
// Runs parallel to kPaletteCharacters and Settings::palettes. Slot 3 is special, since Dinnet's
// entry may also be one of the kDinnetColours words.
const char* const kPaletteKeys[4] = {"PalettePello", "PaletteGarro", "PaletteBrusk", "PaletteDinnet"};
const char* const kPaletteCharacters[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
const char* const kDinnetColours[4] = {"dinnet:green", "dinnet:red", "dinnet:blue", "dinnet:yellow"};

// The layout members in record order, with their ranges and defaults.
struct LayoutField {
    const char* name;
    // A pointer to member, so that one table can drive the defaults, the parsing, the repair and
    // the writing of a layout.
    s32 PadLayout::*field;
    int low, high, fallback;
};
// The row order is also the order in which settings_format_pad_layouts writes the members, and
// that function repeats the count of 22 and picks its line breaks by row number.
const LayoutField kLayoutFields[22] = {
    {"a", &PadLayout::a, -1, 31, 0},           {"b", &PadLayout::b, -1, 31, 1},
    {"x", &PadLayout::x, -1, 31, 2},           {"y", &PadLayout::y, -1, 31, 3},
    {"lb", &PadLayout::lb, -1, 31, 4},         {"rb", &PadLayout::rb, -1, 31, 5},
    {"back", &PadLayout::back, -1, 31, 8},     {"start", &PadLayout::start, -1, 31, 9},
    {"lthumb", &PadLayout::lthumb, -1, 31, 10}, {"rthumb", &PadLayout::rthumb, -1, 31, 11},
    {"lt_btn", &PadLayout::lt_btn, -1, 31, 6}, {"rt_btn", &PadLayout::rt_btn, -1, 31, 7},
    {"lt_axis", &PadLayout::lt_axis, -1, 5, -1}, {"rt_axis", &PadLayout::rt_axis, -1, 5, -1},
    {"lx_axis", &PadLayout::lx_axis, -1, 5, 0}, {"ly_axis", &PadLayout::ly_axis, -1, 5, 1},
    {"rx_axis", &PadLayout::rx_axis, -1, 5, 2}, {"ry_axis", &PadLayout::ry_axis, -1, 5, 5},
    {"lx_sign", &PadLayout::lx_sign, -1, 1, 1}, {"ly_sign", &PadLayout::ly_sign, -1, 1, -1},
    {"rx_sign", &PadLayout::rx_sign, -1, 1, 1}, {"ry_sign", &PadLayout::ry_sign, -1, 1, -1},
};

// A sign field is recognised purely by its range of -1..1, and there 0 is refused because it gives
// no direction. Elsewhere 0 is an ordinary value. A new row with the range -1..1 would get the
// sign rule too.
bool layout_value_ok(const LayoutField& f, long v) {
    bool is_sign = f.low == -1 && f.high == 1;
    return v >= f.low && v <= f.high && !(is_sign && v == 0);
}

// `size` counts the terminator and must be at least 1. Text that does not fit is cut: with size 8,
// eight characters become seven and a zero byte.
void copy_text(char* out, std::size_t size, const std::string& text) {
    std::size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Reads of one member of the text, in the forms the key table uses.
class Members {
public:
    // Keeps a view and no copy, so the text must outlive this object.
    explicit Members(std::string_view text) : text_(text) {}
    // Searches the text afresh on each call. A missing name gives kNoValue, which the readers
    // below take as missing, so callers need no check of their own.
    std::size_t at(const char* name) const { return json_find_value(text_, name); }
    bool has(const char* name) const { return at(name) != kNoValue; }
    bool number(const char* name, long& v) const { return json_read_int(text_, at(name), v); }
    bool real(const char* name, double& v) const { return json_read_double(text_, at(name), v); }
    bool string(const char* name, std::size_t limit, std::string& v) const {
        return json_read_string(text_, at(name), limit, v);
    }
    bool begins_true(const char* name) const { return json_begins_true(text_, at(name)); }
    bool begins_false(const char* name) const { return json_begins_false(text_, at(name)); }

    // For choices that start off: nothing but a bare true turns them on, so a missing key, 1 or a
    // quoted "true" gives 0.
    int off_flag(const char* name) const { return begins_true(name) ? 1 : 0; }
    // The mirror image, for choices that start on: a bare false is needed to turn them off, and
    // the number 0 leaves them on.
    int on_flag(const char* name) const { return begins_false(name) ? 0 : 1; }
    // Accepts numbers as well as true: 2, "1" and true all give 1, while 0, false and a missing
    // key give 0.
    int number_or_flag(const char* name) const {
        long v = 0;
        return (number(name, v) && v != 0) || begins_true(name) ? 1 : 0;
    }
    // On unless the value is the number 0 or a bare false; a missing key or 5 gives 1.
    int zero_or_on_flag(const char* name) const {
        long v = 1;
        return (number(name, v) && v == 0) || begins_false(name) ? 0 : 1;
    }
    // A number inside low..high, else `fallback`.
    int in_range(const char* name, long low, long high, int fallback) const {
        long v = 0;
        // An outside value is dropped, not pulled to the nearest end: RunMode 7 gives the fallback
        // 1, where clamped() would give the upper limit.
        return number(name, v) && v >= low && v <= high ? static_cast<int>(v) : fallback;
    }
    // A number clamped to 0..high (up to 0 gives 0); a non-number gives 0.
    int clamped(const char* name, long high) const {
        long v = 0;
        if (!number(name, v) || v <= 0) return 0;
        return v > high ? static_cast<int>(high) : static_cast<int>(v);
    }
    // A word of `names` (case-insensitive, under `limit` characters) as its index, else -1.
    int word(const char* name, const char* const names[], int count, std::size_t limit) const {
        std::string v;
        // Callers use -1 to try the number form next or to keep the field, so a missing key, a
        // bare number and an unknown word need no telling apart.
        if (!string(name, limit, v)) return -1;
        for (int i = 0; i < count; ++i)
            if (ascii_iequal(v, names[i])) return i;
        return -1;
    }

private:
    std::string_view text_;
};

double aspect_rule(double a) {
    // Written as a negated test so that NaN also ends up at 0.0. Positive values are then held to
    // 1.0..4.0: 0.5 gives 1.0 and 5 gives 4.0.
    if (!(a > 0.0)) return 0.0;
    if (a < 1.0) return 1.0;
    if (a > 4.0) return 4.0;
    return a;
}

int frame_rate_rule(long rate) {
    // Rates under 60, negative ones included, give 0, which report treats as the setting being
    // off. Higher ones stop at 240.
    if (rate < 60) return 0;
    return rate > 240 ? 240 : static_cast<int>(rate);
}

// Needs run_button_key and run_button_pad already read, because they stand in for a missing KeyRun
// or PadRun.
void read_bindings(const Members& m, Settings& s) {
    // Marks the bindings that came from a valid value in the file. The record alone cannot show
    // this, since it already holds defaults, and a default KeyRun must not override a RunButtonKey
    // the player wrote.
    bool key_present[kSettingsKeyBindings] = {};
    bool pad_present[kSettingsPadBindings] = {};
    for (int i = 0; i < kSettingsKeyBindings; ++i) {
        long v = 0;
        if (m.number(kKeyBindingNames[i], v) && v >= 0 && v <= kMaxKey) {
            s.key_bindings[i] = static_cast<int>(v);
            key_present[i] = true;
        }
    }
    for (int i = 0; i < kSettingsPadBindings; ++i) {
        long v = 0;
        if (m.number(kPadBindingNames[i], v) && v >= 0 && v <= kMaxPadMask) {
            s.pad_bindings[i] = static_cast<int>(v);
            pad_present[i] = true;
        }
    }
    // One run key and one run pad mask: a valid binding wins over RunButton*.
    if (key_present[kKeyRun]) s.run_button_key = s.key_bindings[kKeyRun];
    else s.key_bindings[kKeyRun] = s.run_button_key;
    if (pad_present[kPadRun]) s.run_button_pad = s.pad_bindings[kPadRun];
    else s.pad_bindings[kPadRun] = s.run_button_pad;

    // Look keeps its default only where no other binding already took it.
    if (!m.has("KeyLook")) {
        for (int i = 0; i < kSettingsKeyBindings; ++i) {
            if (i != kKeyLook && s.key_bindings[i] == 90) {
                s.key_bindings[kKeyLook] = 0;
                // Stored plus 1 so that 0 can mean no clash. With KeyJump set to 90, i is 8, 9 is
                // stored, and report subtracts 1 to print KeyJump.
                s.key_look_blocker = i + 1;
                break;
            }
        }
    }
    if (!m.has("PadLook")) {
        for (int i = 0; i < kSettingsPadBindings; ++i) {
            // Pad bindings are bit masks, so sharing the one bit is a clash: a PadJump of 0x9000
            // takes 0x8000 away from PadLook.
            if (i != kPadLook && (s.pad_bindings[i] & 0x8000) != 0) {
                s.pad_bindings[kPadLook] = 0;
                s.pad_look_blocker = i + 1;
                break;
            }
        }
    }
}

void publish_infection(const Settings& s) {
    // A variable that is already set in the environment wins over the file, and then the time is
    // not published either.
    if (!s.vs_garro_infection || env_get("VORNAX_VS_GARRO_INFECTION")) return;
    env_set("VORNAX_VS_GARRO_INFECTION", "1");
    // Checked separately, so a time set from outside survives even when the switch itself comes
    // from the file. Zero seconds publishes no time.
    if (s.vs_garro_infection_seconds > 0 && !env_get("VORNAX_VS_GARRO_TIME"))
        env_set("VORNAX_VS_GARRO_TIME", std::to_string(s.vs_garro_infection_seconds).c_str());
    std::fprintf(stderr, "[settings] VsGarroInfection on: published VORNAX_VS_GARRO_INFECTION=1%s for the game side\n",
                 s.vs_garro_infection_seconds > 0 ? " (+VORNAX_VS_GARRO_TIME)" : "");
}

void read_palettes(const Members& m, Settings& s) {
    for (int i = 0; i < 4; ++i) {
        std::string v;
        // The read limit equals the buffer size, so a name that is too long is refused whole and
        // the old one stays, instead of being cut into a different name.
        if (m.string(kPaletteKeys[i], sizeof s.palettes[i], v)) copy_text(s.palettes[i], sizeof s.palettes[i], v);
    }
    // A view into the record itself, not a copy. It must not be used after the buffer is cleared
    // below.
    std::string_view dinnet = s.palettes[3];
    for (int i = 0; i < 4; ++i)
        if (ascii_iequal(dinnet, kDinnetColours[i])) s.dinnet_palette_index = i;
    // Catches the "dinnet:" prefix with an unknown colour, such as "dinnet:pink". Other text, such
    // as "mine", passes through as the name of a palette file.
    if (s.dinnet_palette_index < 0 && dinnet.size() > 6 && ascii_iequal(dinnet.substr(0, 7), "dinnet:")) {
        std::fprintf(stderr,
                     "[settings] PaletteDinnet %s is not a color this build knows (dinnet:green, dinnet:red, dinnet:blue, dinnet:yellow); Dinnet keeps the ROM's colors\n",
                     s.palettes[3]);
        // Cleared after the message has printed it. Left in place, report would announce it as a
        // palette file.
        s.palettes[3][0] = '\0';
    }
}

void read_file_name(const Members& m, const char* name, char* out, std::size_t size) {
    std::string v;
    // The name is copied only when it is short enough and plain; otherwise `out` keeps what it
    // had.
    if (m.string(name, size, v) && settings_plain_file_name(v)) copy_text(out, size, v);
}

void read_voice(const Members& m, Settings& s) {
    s.voice_enabled = m.off_flag("VoiceEnabled");
    std::string device;
    if (m.string("VoiceMicDevice", sizeof s.voice_mic_device, device))
        copy_text(s.voice_mic_device, sizeof s.voice_mic_device, device);
    long v = 0;
    // Any negative index is folded to -1, which report shows beside the "(auto-pick)" device text.
    if (m.number("VoiceMicIndex", v)) s.voice_mic_index = v < 0 ? -1 : static_cast<int>(v);
    // The two ends differ: a negative volume is ignored and keeps the old one, while 150 becomes
    // 100.
    if (m.number("VoiceVolume", v) && v >= 0) s.voice_volume = v > 100 ? 100 : static_cast<int>(v);
    if (m.number("VoiceNearRadius", v) && v >= 0) s.voice_near_radius = static_cast<int>(v);
    if (m.number("VoiceFarRadius", v) && v >= 0) s.voice_far_radius = static_cast<int>(v);
    // Runs once both radii are in, because the rule judges the pair: near 2000 with far 1000 gives
    // 512 and 3072.
    settings_voice_radii_rule(s.voice_near_radius, s.voice_far_radius);
}

void read_members(std::string_view text, Settings& s) {
    Members m(text);
    long v = 0;

    s.swap_camera_turn = m.off_flag("SwapCameraTurnDirection");
    // The word form is tried first and the number form second, so "auto", 2 and "2" all give 2.
    // Anything else, such as 7, gives 1.
    int mode = m.word("RunMode", kRunModeNames, 3, 16);
    if (mode < 0) mode = m.in_range("RunMode", 0, 2, 1);
    s.run_mode = mode;
    s.run_button_key = m.in_range("RunButtonKey", 0, kMaxKey, 16);
    s.run_button_pad = m.in_range("RunButtonPad", 0, kMaxPadMask, 0x4000);
    int camera = m.word("CameraMode", kCameraModeNames, 4, 16);
    if (camera < 0) camera = m.in_range("CameraMode", 0, 3, 2);
    s.camera_mode = camera;
    // Must follow the RunButtonKey and RunButtonPad lines above, whose values it reads and may
    // replace.
    read_bindings(m, s);

    s.minigame_gap = m.on_flag("MinigameGap");
    s.gap_peek = m.off_flag("GapPeek");
    s.gapless_minigames = m.off_flag("GaplessMinigames");
    s.name_tags = m.on_flag("NameTags");
    s.adventure_ghosts = m.off_flag("AdventureGhosts");
    double aspect = 0.0;
    // Aspect shuts out the older Widescreen switch merely by being present: an unreadable Aspect
    // gives 0.0 even when Widescreen is true.
    if (m.has("Aspect")) s.aspect = m.real("Aspect", aspect) ? aspect_rule(aspect) : 0.0;
    else if (m.begins_true("Widescreen")) s.aspect = 16.0 / 9.0;
    s.vs_garro_infection = m.off_flag("VsGarroInfection");
    if (m.number("VsGarroInfectionSeconds", v)) s.vs_garro_infection_seconds = v < 1 ? 0 : static_cast<int>(v);
    // Needs both infection fields, so it cannot move above the seconds.
    publish_infection(s);

    // word() gives -1 for a missing or unknown name, so the +1 turns that into 0, meaning off.
    s.loves_me_character = m.word("LovesMeCharacter", kLovesMeNames, 6, 24) + 1;
    s.custom_palette = m.in_range("CustomPalette", 1, 3, 0);
    read_palettes(m, s);
    int fill = m.word("GapFillMode", kGapFillNames, 3, 16);
    if (fill >= 0) s.gap_fill_mode = fill;
    std::string colour;
    // The result needs no check, because settings_parse_colour writes to gap_color only on
    // success.
    if (m.string("GapColor", 16, colour)) settings_parse_colour(colour, s.gap_color);
    if (m.number("Volume", v) && v >= 0) s.volume = v > 100 ? 100 : static_cast<int>(v);
    std::string net;
    if (m.string("NetMode", 16, net) && ascii_iequal(net, "lockstep")) s.net_rollback = 0;
    s.mouse_capture = m.off_flag("MouseCapture");
    s.menu_music = m.in_range("MenuMusic", -4, 288, -1);
    std::string movement;
    // An exact comparison, unlike the other words here: "Zumel" does not count.
    s.movement_mod = m.string("MovementMod", 32, movement) && movement == "zumel" ? 1 : 0;
    s.object_view_distance = m.in_range("ObjectViewDistance", 0, 4, 0);
    s.menu_background = m.in_range("MenuBackground", 0, 263, 0);
    s.menu_sounds = m.on_flag("MenuSounds");
    read_file_name(m, "MenuCustomSong", s.menu_custom_song, sizeof s.menu_custom_song);
    read_file_name(m, "MenuCustomBackground", s.menu_custom_background, sizeof s.menu_custom_background);
    {
        // The pad polling thread copies the layouts under this lock. Just this step holds it, as
        // the other fields are not guarded by it.
        std::lock_guard<std::mutex> guard(g_layout_lock);
        // Takes the whole text, since the position from at() counts from its start.
        settings_parse_pad_layouts(text, m.at("PadLayouts"), s);
    }
    read_voice(m, s);

    std::string word;
    // The display's own rate goes through the same rule as a written one: 144 stays 144, 360
    // becomes 240 and 50 becomes 0.
    if (m.string("FrameRate", 16, word) && ascii_iequal(word, "display")) s.frame_rate = frame_rate_rule(display_refresh_rate());
    else s.frame_rate = frame_rate_rule(m.number("FrameRate", v) ? v : 0);
    s.render_scale = m.clamped("RenderScale", 4);
    s.improved_minimap = m.zero_or_on_flag("ImprovedMinimap");
    s.save_menu_on_top = m.zero_or_on_flag("SaveMenuOnTop");
    double scale = 0.0;
    if (m.real("MinimapScale", scale)) {
        s.minimap_scale = settings_round_minimap_scale(scale);
        // An exact comparison is right here, because a value already on the grid comes back
        // unchanged; 2.01 becomes 2 and is reported.
        if (s.minimap_scale != scale)
            std::fprintf(stderr,
                         "[settings] MinimapScale %g is not a whole number of pixels in both axes -- using %g, the nearest that is\n",
                         scale, s.minimap_scale);
    }
    s.hd_textures = m.number_or_flag("HdTextures");
    s.smooth_models = m.clamped("SmoothModels", 3);
    s.smooth_motion = m.number_or_flag("SmoothMotion");
    s.texture_filter = m.clamped("TextureFilter", 2);
    s.anti_aliasing = m.clamped("AntiAliasing", 1);
    s.present_backend = m.number_or_flag("PresentBackend");
    s.present_filter = m.clamped("PresentFilter", 2);
    s.vsync = m.number_or_flag("VSync");
    s.renderer = m.number_or_flag("Renderer");
}

// Prints from the settled record, not from the file text, so it shows values after clamping and
// fallback. Several lines index name tables with record fields unchecked and rely on read_members
// having kept them in range.
void report(const Settings& s, const char* path) {
    // Has to match the defaults the record starts with, in kKeyBindingNames order; a mismatch
    // would report a key nobody changed.
    static const int kKeyDefaults[kSettingsKeyBindings] = {87, 83, 65, 68, 38, 40, 37, 39, 32, 88, 17, 16, 13, 8, 90};
    static const int kPadDefaults[kSettingsPadBindings] = {0x1000, 0x2000, 0x20000, 0x4000, 0x10, 0, 0x8000};
    FILE* e = stderr;
    if (s.swap_camera_turn) std::fprintf(e, "[settings] SwapCameraTurnDirection on (%s)\n", path);
    if (!s.save_menu_on_top)
        std::fprintf(e, "[settings] SaveMenuOnTop off -- the save menu after a star stays on the corner panel (%s)\n", path);
    if (!s.net_rollback)
        std::fprintf(e,
                     "[settings] NetMode lockstep -- online play waits for every player's input each frame instead of the default rollback (predicts each peer and rewinds on a wrong guess). (%s)\n",
                     path);
    if (s.run_mode != 1 || s.run_button_key != 16 || s.run_button_pad != 0x4000)
        std::fprintf(e, "[settings] RunMode %s key 0x%02x pad 0x%04x (%s)\n", settings_run_mode_name(s.run_mode),
                     static_cast<unsigned>(s.run_button_key), static_cast<unsigned>(s.run_button_pad), path);
    if (s.camera_mode != 2)
        std::fprintf(e, "[settings] CameraMode %s (%s)\n", settings_camera_mode_name(s.camera_mode), path);
    for (int i = 0; i < s.pad_layout_count; ++i) {
        const PadLayout& l = s.pad_layouts[i];
        std::fprintf(e, "[settings] PadLayouts: learned layout for %04x:%04x %s (%s)\n",
                     static_cast<unsigned>(l.vendor_id), static_cast<unsigned>(l.product_id), l.name, path);
    }
    for (int i = 0; i < kSettingsKeyBindings; ++i)
        if (s.key_bindings[i] != kKeyDefaults[i])
            std::fprintf(e, "[settings] %s 0x%02x (default 0x%02x) (%s)\n", kKeyBindingNames[i],
                         static_cast<unsigned>(s.key_bindings[i]), static_cast<unsigned>(kKeyDefaults[i]), path);
    for (int i = 0; i < kSettingsPadBindings; ++i)
        if (s.pad_bindings[i] != kPadDefaults[i])
            std::fprintf(e, "[settings] %s 0x%04x (default 0x%04x) (%s)\n", kPadBindingNames[i],
                         static_cast<unsigned>(s.pad_bindings[i]), static_cast<unsigned>(kPadDefaults[i]), path);
    if (s.key_look_blocker)
        std::fprintf(e, "[settings] KeyLook left unbound: its default key 0x%02x is already %s (%s)\n", 90u,
                     kKeyBindingNames[s.key_look_blocker - 1], path);
    if (s.pad_look_blocker)
        std::fprintf(e, "[settings] PadLook left unbound: its default button 0x%04x is already %s (%s)\n", 0x8000u,
                     kPadBindingNames[s.pad_look_blocker - 1], path);
    // The mask drops the opaque top byte, so 0xFF102030 prints as #102030.
    if (!s.minigame_gap || s.gap_fill_mode != 1 || s.gap_color != 0xFF000000u || s.gap_peek)
        std::fprintf(e, "[settings] MinigameGap %s, fill %s #%06x, peek %s (%s)\n", s.minigame_gap ? "on" : "off",
                     kGapFillNames[s.gap_fill_mode], s.gap_color & 0xFFFFFFu, s.gap_peek ? "ON" : "OFF", path);
    if (s.gapless_minigames)
        std::fprintf(e,
                     "[settings] GaplessMinigames ON -- a supported minigame's screen gap is removed from the SIMULATION, not just the picture. Objects cross the seam sooner than they do on a QV. This is a mod, not the game. (%s)\n",
                     path);
    if (s.voice_enabled)
        std::fprintf(e,
                     "[settings] VoiceEnabled on -- proximity voice chat will open a recording device in an online match. Mic '%s', index %d, volume %d, audible from %d units out to %d (%s)\n",
                     s.voice_mic_device[0] ? s.voice_mic_device : "(auto-pick)", s.voice_mic_index, s.voice_volume,
                     s.voice_near_radius, s.voice_far_radius, path);
    if (s.mouse_capture)
        std::fprintf(e,
                     "[settings] MouseCapture on -- an adventure window holds the pointer and bare mouse movement turns the camera, with no right button held. Escape hands the pointer back (it opens the debug menu). (%s)\n",
                     path);
    if (s.adventure_ghosts)
        std::fprintf(e,
                     "[settings] AdventureGhosts on -- this is a solo game that opens the network and draws other players in the same level as see-through, walk-through ghosts. No shared world. (%s)\n",
                     path);
    if (s.loves_me_character)
        std::fprintf(e,
                     "[settings] LovesMeCharacter %s -- the Petal Count minigame's Dinnet is replaced at the file layer. This is a mod, not the game. (%s)\n",
                     kLovesMeNames[s.loves_me_character - 1], path);
    if (s.custom_palette)
        std::fprintf(e,
                     "[settings] CustomPalette %d -- character colors are rewritten at the file layer from palettes/combo%d.pal. This is a mod, not the game. (%s)\n",
                     s.custom_palette, s.custom_palette, path);
    for (int i = 0; i < 4; ++i) {
        // An empty name means no replacement, which also covers the unknown Dinnet colour that
        // read_palettes cleared.
        if (!s.palettes[i][0]) continue;
        // A known colour word is not a file name, so slot 3 then gets its own message in place of
        // the palettes/ one.
        if (i == 3 && s.dinnet_palette_index >= 0)
            std::fprintf(e,
                         "[settings] PaletteDinnet %s -- Dinnet wears one of the game's own four-player colors in the adventure. This is a mod, not the game. (%s)\n",
                         s.palettes[3], path);
        else
            std::fprintf(e,
                         "[settings] %s %s -- %s's colors are rewritten at the file layer from palettes/%s.pal. This is a mod, not the game. (%s)\n",
                         kPaletteKeys[i], s.palettes[i], kPaletteCharacters[i], s.palettes[i], path);
    }
    if (s.frame_rate)
        std::fprintf(e,
                     "[settings] FrameRate %d -- the finished picture is handed to the display %d times a second instead of once per game tick. The game still ticks at its own rate and nothing is interpolated yet, so the same picture repeats. This is a mod, not the game. (%s)\n",
                     s.frame_rate, s.frame_rate, path);
    if (s.render_scale)
        std::fprintf(e,
                     "[settings] RenderScale %d -- the 3D picture is drawn at %d host rows per QV row (%d rows; the width follows this run's Aspect) and presented into the same window. The game is untouched; this is how sharp the picture is and nothing else. (%s)\n",
                     s.render_scale, s.render_scale, s.render_scale * 192, path);
    if (s.hd_textures)
        std::fprintf(e,
                     "[settings] HdTextures on -- replacement texture images are loaded from %s where the pack has one, and the ROM's own texture is used everywhere else. This is a mod, not the game. (%s)\n",
                     settings_hd_textures_dir(), path);
    if (s.smooth_motion)
        std::fprintf(e,
                     "[settings] SmoothMotion on -- with FrameRate above the game's tick rate, the pictures between two ticks are drawn with the moving 3D blended between them (%s)\n",
                     path);
    if (s.smooth_models)
        std::fprintf(e,
                     "[settings] SmoothModels %d -- the game's models are subdivided %d level(s) before they are drawn, so the silhouettes are rounder than the ROM's. This is a mod, not the game. (%s)\n",
                     s.smooth_models, s.smooth_models, path);
    if (s.texture_filter)
        std::fprintf(e,
                     "[settings] TextureFilter %d -- textures are sampled %s instead of one texel per pixel, so surfaces read smoother and the texel grid stops showing up close. This is a mod, not the game. (%s)\n",
                     s.texture_filter,
                     s.texture_filter == 1
                         ? "bilinear (the four texels around the sample point, blended)"
                         : "trilinear (four texels blended, at the two texture sizes nearest the surface's distance)",
                     path);
    if (s.anti_aliasing)
        std::fprintf(e,
                     "[settings] AntiAliasing %d -- the edges of the 3D picture are smoothed after it is drawn and before anything 2D is put over it, so text and the HUD are untouched. This is a mod, not the game. (%s)\n",
                     s.anti_aliasing, path);
    static const char* const kPresentFilterNames[] = {"nearest", "smooth", "sharp"};
    // With the backend on, the filter and VSync are described along with it. With it off, the
    // branch below says that they have no effect.
    if (s.present_backend)
        std::fprintf(e,
                     "[settings] PresentBackend 1 -- the finished picture is handed to the screen through the graphics card (Direct3D 11) instead of the ordinary Windows drawing call. Scaling %s, VSync %s. The picture itself is drawn exactly as before; this is only how it reaches the screen, and it falls back to the old way if the card will not have it. (%s)\n",
                     kPresentFilterNames[s.present_filter], s.vsync ? "on" : "off", path);
    else if (s.present_filter || s.vsync)
        std::fprintf(e,
                     "[settings] PresentFilter %d and VSync %d are set but PresentBackend is 0, so nothing reads them: the ordinary Windows present path has its own scaler and no vsync. (%s)\n",
                     s.present_filter, s.vsync, path);
    if (s.renderer)
        std::fprintf(e,
                     "[settings] Renderer 1 -- the solid part of the 3D picture is drawn by the graphics card instead of by the processor and handed straight back, so the see-through polygons, the shadows and everything after them carry on exactly as before. It is not pixel for pixel the same picture as the ordinary renderer, and it falls back to it if the card will not have it. (%s)\n",
                     path);
}

// The three places, in order: beside the program, under the asset root, the
// current folder. An empty entry is a place whose folder is not known.
void candidates(std::string out[3]) {
    std::string dir = settings_program_folder();
    // "/settings.json" and its terminator take 15 bytes, so a margin of 16 keeps the path inside
    // the buffer size. The root folder is handled apart to avoid a double slash.
    if (!dir.empty() && dir.size() + 16 < kSettingsPathBuffer)
        out[0] = dir == "/" ? "/settings.json" : dir + "/settings.json";
    const char* root = env_get("VORNAX_ASSET_ROOT");
    // The same margin as above, and here it is what keeps snprintf from cutting the path.
    if (root && root[0] && std::strlen(root) + 16 < kSettingsPathBuffer) {
        char path[kSettingsPathBuffer];
        std::snprintf(path, sizeof path, "%s/settings.json", root);
        out[1] = path;
    }
    // Filled whatever the other two hold, so there is always a place to try and to save to.
    out[2] = "settings.json";
}

bool opens_for_reading(const std::string& path) {
    if (!file_exists(path)) return false;
    // Actually opens the file, because one that exists may still refuse reading; the search then
    // moves on to the next place.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

// Hands out the live record without locking it or loading it first.
Settings& settings_record() { return g_record; }
std::mutex& settings_layout_lock() { return g_layout_lock; }

std::string settings_program_folder() { return g_program_folder_forced ? g_program_folder : program_dir(); }

// The first place with a file that opens wins, and later ones are not looked at or merged. Empty
// when there is none.
std::string settings_find_file() {
    std::string places[3];
    candidates(places);
    for (const std::string& p : places)
        if (!p.empty() && opens_for_reading(p)) return p;
    return {};
}

std::string settings_default_path() {
    std::string places[3];
    candidates(places);
    for (const std::string& p : places)
        if (!p.empty()) return p;
    return "settings.json";
}

void settings_load() {
    // The fast path for each call after the first: no lock is taken once the record is ready.
    if (g_loaded.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(g_load_lock);
    // Checked again because another thread may have finished the load while this one waited.
    // Relaxed order is enough, since the lock already orders the two threads.
    if (g_loaded.load(std::memory_order_relaxed)) return;
    Settings& s = g_record;
    // Set before the file is looked for, so it holds even when there is no file or it cannot be
    // read.
    s.loaded = 1;
    std::string path = settings_find_file();
    if (!path.empty()) {
        std::string text;
        SettingsText kind = settings_read_text(path, text);
        // Text that is not an object changes nothing, so the record keeps its defaults.
        if (kind == SettingsText::kObject) read_members(text, s);
        if (kind == SettingsText::kObject || kind == SettingsText::kNotObject) report(s, path.c_str());
    }
    // Must stay last, as other threads skip the lock once they see it. It is set after a failed
    // read too, so a missing file is not looked for again on each call.
    g_loaded.store(true, std::memory_order_release);
}

void settings_reset_for_test(const char* program_folder) {
    std::lock_guard<std::mutex> guard(g_load_lock);
    {
        std::lock_guard<std::mutex> layouts(g_layout_lock);
        // Replaces the whole record, layouts included, which is why the layout lock is held as
        // well.
        g_record = Settings{};
    }
    // Makes the next settings_load read the file again, by then from the folder set below. That
    // load waits for g_load_lock, so it cannot see a half-changed folder.
    g_loaded.store(false);
    g_program_folder_forced = program_folder != nullptr;
    g_program_folder = program_folder ? program_folder : "";
    settings_reset_getter_caches();
    settings_reset_hot_reload();
}

// ---- Shared rules ----

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool settings_parse_colour(std::string_view text, u32& out) {
    std::size_t i = !text.empty() && text[0] == '#' ? 1 : 0;
    // Also refuses a lone "#" and the three-digit short form.
    if (text.size() - i != 6) return false;
    u32 rgb = 0;
    for (; i < text.size(); ++i) {
        int d = hex_digit(text[i]);
        if (d < 0) return false;
        // Shifts in four bits a digit, the first ending up highest: "#1080ff" gives 0x1080FF, and
        // the opaque byte is added below.
        rgb = rgb << 4 | static_cast<u32>(d);
    }
    out = 0xFF000000u | rgb;
    return true;
}

int settings_gap_fill_index(std::string_view word) {
    for (int i = 0; i < 3; ++i)
        if (ascii_iequal(word, kGapFillNames[i])) return i;
    return -1;
}

// An unknown mode reads as "ambient", the mode that report treats as the default.
const char* settings_gap_fill_name(int mode) { return mode >= 0 && mode <= 2 ? kGapFillNames[mode] : "ambient"; }

void settings_voice_radii_rule(int& near_radius, int& far_radius) {
    // Equal radii count as wrong too, and both are replaced, because one default beside the
    // other's odd value could still be out of order.
    if (far_radius <= near_radius) {
        near_radius = 512;
        far_radius = 3072;
    }
}

double settings_round_minimap_scale(double scale) {
    // Negated so that NaN takes this way out as well.
    if (!(scale > 0.0)) return 1.0;
    // Must come before the conversion to int, which is undefined for a value too large to fit.
    if (scale > 64.0) return 32.0;
    // Works in 128ths, then rounds to a multiple of 4, which is a step of 1/32. For 1.3: 166.9 is
    // cut to 166, 166 + 2 is 168, already a multiple of 4, and 168 / 128 gives 1.3125.
    int n = static_cast<int>(scale * 128.0 + 0.5);
    n = (n + 2) & ~3;
    // 128 and 4096 are 1.0 and 32.0 in 128ths, so small scales rise to 1.0 and those from 32 to 64
    // come down to 32.0.
    if (n < 128) n = 128;
    if (n > 4096) n = 4096;
    return n / 128.0;
}

bool settings_plain_file_name(std::string_view name) {
    if (name.size() >= 1024 || name == "." || name == "..") return false;
    // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 names, would
    // otherwise be negative and be refused as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '/' || c == ':' || c == '\\') return false;
    return true;
}

const char* settings_run_mode_name(int mode) { return mode >= 0 && mode <= 2 ? kRunModeNames[mode] : "analog"; }
const char* settings_camera_mode_name(int mode) { return mode >= 0 && mode <= 3 ? kCameraModeNames[mode] : "qv"; }

// Accepts null and does nothing. The blank layout comes first and the table's fallbacks go on top,
// since several of them, such as the signs, are not zero.
void settings_pad_layout_defaults(PadLayout* out) {
    if (!out) return;
    *out = PadLayout{};
    for (const LayoutField& f : kLayoutFields) out->*f.field = f.fallback;
}

// Repairs each field on its own, so one bad value does not cost the rest of the layout.
void settings_fix_layout_fields(PadLayout& layout) {
    for (const LayoutField& f : kLayoutFields)
        if (!layout_value_ok(f, layout.*f.field)) layout.*f.field = f.fallback;
    // Ends the name by force, so that later code can read it as a C string even if the array came
    // in full.
    layout.name[sizeof layout.name - 1] = '\0';
}

namespace {

// One layout object; false when it has no usable vendor and product id.
bool parse_layout(std::string_view object, PadLayout& out) {
    // Searches this object's text alone, so short names such as "a" cannot match a member of
    // another layout.
    Members m(object);
    // Comes before any reading, so a missing or refused field simply keeps its fallback.
    settings_pad_layout_defaults(&out);
    long vid = 0, pid = 0;
    // Both ids are required because they identify the layout; 0 and anything beyond 16 bits are
    // refused.
    if (!m.number("vid", vid) || vid < 1 || vid > 65535) return false;
    if (!m.number("pid", pid) || pid < 1 || pid > 65535) return false;
    out.vendor_id = static_cast<s32>(vid);
    out.product_id = static_cast<s32>(pid);
    for (const LayoutField& f : kLayoutFields) {
        long v = 0;
        if (m.number(f.name, v) && layout_value_ok(f, v)) out.*f.field = static_cast<s32>(v);
    }
    std::string raw;
    // The limit is the whole file size, so the length is judged after unescaping and not on the
    // longer raw text.
    if (m.string("name", kSettingsMaxFileBytes, raw)) {
        std::string name;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Undoes an escaped quote or backslash and nothing else; other escapes stay as
            // written, so \n remains two characters.
            if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) ++i;
            name += raw[i];
        }
        // A name that does not fit is dropped, not cut, and the layout is still accepted.
        if (name.size() < sizeof out.name) copy_text(out.name, sizeof out.name, name);
    }
    return true;
}

}  // namespace

void settings_parse_pad_layouts(std::string_view text, std::size_t p, Settings& s) {
    // Also handles a missing key, since kNoValue is beyond the end of any text. The layouts
    // already in the record then stay.
    if (p >= text.size() || text[p] != '[') return;
    std::size_t end = json_value_end(text, p);
    std::size_t j = p + 1;
    while (j < end && s.pad_layout_count < kSettingsMaxPadLayouts) {
        char c = text[j];
        if (c == ']') break;
        // Steps over commas, spaces and bare values one character at a time. Strings go on to
        // json_value_end instead, so a brace inside one is not taken for a layout.
        if (c != '{' && c != '"') {
            ++j;
            continue;
        }
        std::size_t item_end = json_value_end(text, j);
        PadLayout layout;
        if (c == '{' && parse_layout(text.substr(j, item_end - j), layout)) {
            // Starts as the next free slot and moves to an earlier one with the same ids, so a
            // later duplicate replaces the first in place and the count stays put.
            int slot = s.pad_layout_count;
            for (int i = 0; i < s.pad_layout_count; ++i)
                if (s.pad_layouts[i].vendor_id == layout.vendor_id && s.pad_layouts[i].product_id == layout.product_id)
                    slot = i;
            s.pad_layouts[slot] = layout;
            if (slot == s.pad_layout_count) ++s.pad_layout_count;
        }
        // Jumps past the whole item whether it was accepted or not, so nothing nested in a refused
        // object is read as a layout.
        j = item_end;
    }
}

bool settings_format_pad_layouts(const Settings& s, std::string& out) {
    out = "[";
    for (int i = 0; i < s.pad_layout_count; ++i) {
        const PadLayout& l = s.pad_layouts[i];
        std::string name;
        for (const char* c = l.name; *c && c < l.name + sizeof l.name; ++c) {
            // Control characters and backslashes are left out of the written name, so the quote is
            // the one character that still needs escaping.
            if (static_cast<unsigned char>(*c) < 0x20 || *c == '\\') continue;
            std::size_t width = *c == '"' ? 2 : 1;
            // Counts an escaped quote as two, so the cut at 93 bytes cannot fall between the
            // backslash and its quote: at 92 bytes a quote ends the name.
            if (name.size() + width > 93) break;
            if (*c == '"') name += '\\';
            name += *c;
        }
        if (i > 0) out += ",";
        out += "\n    { \"vid\": " + std::to_string(l.vendor_id) + ", \"pid\": " + std::to_string(l.product_id) +
               ", \"name\": \"" + name + "\"";
        for (int f = 0; f < 22; ++f) {
            int number = f + 1;
            out += ",";
            // Starts a new line before rows 1, 7, 13 and 19, giving two lines of buttons, one of
            // axes and one of signs.
            out += number == 1 || number == 7 || number == 13 || number == 19 ? "\n      " : " ";
            out += "\"" + std::string(kLayoutFields[f].name) + "\": " + std::to_string(l.*kLayoutFields[f].field);
        }
        out += " }";
    }
    // The closing bracket gets its own line when there are layouts; an empty list is written as
    // plain [].
    if (s.pad_layout_count > 0) out += "\n  ";
    out += "]";
    // Allows 512 bytes a layout plus 64, so two layouts must stay under 1,088. `out` holds the
    // text even when this is false, so callers must check the result before using it.
    return out.size() < static_cast<std::size_t>(512 * s.pad_layout_count + 64);
}
