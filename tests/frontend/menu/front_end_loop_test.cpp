// The front end's loop on a private X screen: the picture it opens on (the
// first-run page without game data, the main menu with it), checked against
// the expected pictures; and keys sent to its window that walk the pages,
// change a setting and a binding and save them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "frontend/first_run/first_run.h"
#include "frontend/menu/menu_draw.h"
#include "frontend/menu/menu_settings.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/rozu_menu.h"
#include "frontend/profile/player_profile.h"
#include "host/frame/quit_message.h"
#include "host/settings/settings.h"
#include "platform/env.h"
#include "render/input/bindings.h"
#include "render/picture/picture_geometry.h"
#include "tests/support/run_vornax.h"
#include "tests/support/x_server.h"

namespace {

// Written into player.json before the run and expected back in it afterwards, so a run that made a
// new id would fail the comparison.
constexpr const char* kPlayerId = "0123456789abcdef0123456789abcdef";
// Sixteen members, one per line and none nested, which is as much JSON as members() can read.
// Volume starts at 80, so one step to the right shows up as 90, and MovementMod holds a value that
// the key script leaves alone.
const char* const kSettings =
    "{\n  \"CameraMode\": \"qv\",\n  \"RunMode\": \"analog\",\n  \"FrameRate\": 0,\n  \"SmoothMotion\": false,\n"
    "  \"NameTags\": true,\n  \"Volume\": 80,\n  \"MouseCapture\": false,\n  \"MenuMusic\": -1,\n"
    "  \"MenuBackground\": 0,\n  \"MenuSounds\": true,\n  \"MenuCustomSong\": \"\",\n"
    "  \"MenuCustomBackground\": \"\",\n  \"MovementMod\": \"zumel\",\n  \"ObjectViewDistance\": 2,\n"
    "  \"Renderer\": \"cpu\",\n  \"GapColor\": \"#102030\"\n}\n";

// FNV-1a over the picture's meaningful pixels (rows of 1368).
u64 picture_hash(const u32* picture, int width, int height) {
    // The pixels past the picture's width in each row stay out of the hash, so whatever lies there
    // cannot change it.
    u64 h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            u32 p = picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x];
            // The bytes are taken from the lowest up by shifting, so the result does not depend on
            // the machine's byte order. The top byte counts too, although write_png() drops it:
            // two pictures can look alike as PNG files and still hash differently.
            for (int b = 0; b < 4; ++b) {
                h ^= (p >> (8 * b)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    return h;
}

void write_png(const std::string& path, const std::vector<u32>& picture, int w, int h) {
    // Packed without gaps at three bytes a pixel, hence the w * 3 row length given to the PNG
    // writer, while the source rows are PICTURE_STRIDE pixels apart.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            u32 p = picture[static_cast<std::size_t>(y) * PICTURE_STRIDE + x];
            unsigned char* o = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF102030
            // becomes the bytes 10 20 30, and the casts cut off what lies above.
            o[0] = static_cast<unsigned char>(p >> 16);
            o[1] = static_cast<unsigned char>(p >> 8);
            o[2] = static_cast<unsigned char>(p);
        }
    stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3);
}

// The top-level members of a flat JSON object, each with its value's text.
std::map<std::string, std::string> members(const std::string& text) {
    std::map<std::string, std::string> out;
    // From here on `at` stands on the opening brace or on the comma after a value, so the next
    // quote begins a key. The line "Volume": 80, gives the key Volume with the text 80.
    std::size_t at = text.find('{');
    while (at != std::string::npos) {
        std::size_t k0 = text.find('"', at + 1);
        if (k0 == std::string::npos) break;
        std::size_t k1 = text.find('"', k0 + 1);
        std::size_t colon = text.find(':', k1);
        std::size_t v0 = text.find_first_not_of(" \t", colon + 1);
        std::size_t v1 = v0;
        // A quoted value is stepped over as a whole and keeps its quotes, so a comma or brace
        // inside it does not end it. An empty string is therefore stored as two quote characters,
        // not as nothing. Escaped quotes are not handled.
        if (text[v0] == '"') v1 = text.find('"', v0 + 1) + 1;
        else v1 = text.find_first_of(",}\n", v0);
        out[text.substr(k0 + 1, k1 - k0 - 1)] = text.substr(v0, v1 - v0);
        at = text.find_first_of(",}", v1);
        if (at == std::string::npos || text[at] == '}') break;
    }
    return out;
}

SDL_Event key_event(SDL_Keycode sym, SDL_Scancode code, bool down) {
    // Zeroed first, so the event carries no modifier keys, no repeat mark and window id 0; only
    // the fields below differ from that.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    return e;
}

// Gives each test a private screen and a temporary folder that holds its settings, assets and
// player data, then resets the menu's global records. A test places its files first and runs the
// loop after; what the loop drew or saved is checked once it has returned.
class FrontEndLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here leaves SetUp at once and the test body is skipped, but TearDown
        // still runs.
        ASSERT_TRUE(x_.ok()) << x_.error();
        // The menu keeps its mods folder beside the program, in the current
        // folder: the loop runs in a folder of its own, so that the folder it
        // makes is not left where the other test programs run.
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // Kept for two uses: TearDown goes back to it, and expect_picture() writes its PNG there,
        // because the current folder is the temporary one while a test runs.
        cwd_ = here;
        ASSERT_EQ(chdir(root_.path().c_str()), 0);
        env_set("SDL_AUDIODRIVER", "dummy");
        // The private screen has no desktop bus; the window must not go
        // looking for one (a bus started on demand outlives the test).
        env_set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        env_set("VORNAX_NO_DIALOG", "1");
        // Nothing is put into this folder until place_game_data() is called; that call is the
        // whole difference between the first-run page and the main menu.
        env_set("VORNAX_ASSET_ROOT", root_.file("assets").c_str());
        env_set("VORNAX_SAVE_PATH", root_.file("save/none.sav").c_str());
        env_set("XDG_DATA_HOME", root_.file("data").c_str());
        env_unset("VORNAX_HEADLESS");
        // Written before the settings are pointed at the folder, so the file is there whenever
        // they come to read it.
        root_.write("settings.json", kSettings);
        settings_reset_for_test(root_.path().c_str());
        bindings_reset_for_test();
        player_profile_reset_for_test();
        // The menu's records outlive a fixture, so without these resets the page, status and
        // cursor of one test would carry over into the next.
        menu_state_reset(menu_state());
        menu_settings_reset_for_test();
        menu_draw_reset_for_test();
    }
    void TearDown() override {
        // Empty when SetUp stopped before it had changed folder; then there is nothing to go back
        // to.
        if (!cwd_.empty()) EXPECT_EQ(chdir(cwd_.c_str()), 0);
        // The hooks capture locals of the test by reference, and those are gone by now, so the
        // hook must not stay set.
        menu_frame_hook_set({});
        settings_reset_for_test(nullptr);
        env_unset("VORNAX_ASSET_ROOT");
        env_unset("VORNAX_SAVE_PATH");
        env_unset("XDG_DATA_HOME");
    }
    void place_game_data() {
        // One byte each is enough for the front end to open on the main menu.
        for (const char* relative : kFirstRunAssets) root_.write(std::string("assets/") + relative, "x");
    }
    // Runs the loop until its first frame, keeps that picture and closes it.
    std::vector<u32> first_frame() {
        std::vector<u32> picture;
        menu_frame_hook_set([&](const u32* p, unsigned) {
            // The hook can be called again before the posted quit takes effect, so only the first
            // picture is kept.
            if (picture.empty()) {
                width_ = picture_width;
                height_ = picture_height;
                // Whole rows are copied, padding included, so that the hash and the PNG writer can
                // index the copy by PICTURE_STRIDE just like the original.
                picture.assign(p, p + static_cast<std::size_t>(PICTURE_STRIDE) * picture_height);
            }
            post_quit_message();
        });
        EXPECT_EQ(rozu_menu_main(), 0);
        return picture;
    }
    void expect_picture(const std::vector<u32>& picture, u64 expected, const char* name) {
        // These ASSERTs leave only this helper; the calling test goes on, marked as failed.
        ASSERT_FALSE(picture.empty());
        ASSERT_EQ(width_, 1024) << "the menu draws at render scale 4";
        ASSERT_EQ(height_, 768);
        u64 h = picture_hash(picture.data(), width_, height_);
        if (h != expected) {
            // An absolute path in the starting folder, so the picture does not land in the test's
            // temporary folder.
            std::string path = cwd_ + "/menu-" + name + "-actual.png";
            write_png(path, picture, width_, height_);
            ADD_FAILURE() << name << ": the picture differs (hash 0x" << std::hex << h << "); it is written to "
                          << path;
        }
    }
    XServer x_{1600, 1200};
    std::string cwd_;
    int width_ = 0, height_ = 0;
    TempDir root_;
};

TEST_F(FrontEndLoop, WithoutGameDataTheWindowOpensOnTheFirstRunPage) {
    std::vector<u32> picture = first_frame();
    // The first-run page has no page number of its own: the state says kPageMain in both cases,
    // and the status text and the picture tell them apart.
    EXPECT_EQ(menu_state().page, kPageMain);
    // This test program carries no build tables: the page says it cannot import.
    EXPECT_STREQ(menu_state().status, kNoTablesStatus);
    expect_picture(picture, 0x3f53de8317060be9ull, "first-run");
}

TEST_F(FrontEndLoop, WithGameDataTheWindowOpensOnTheMainMenu) {
    place_game_data();
    std::vector<u32> picture = first_frame();
    EXPECT_EQ(menu_state().page, kPageMain);
    EXPECT_STREQ(menu_state().status, "");
    expect_picture(picture, 0xbceae4782b2330b2ull, "main-menu");
}

// One key press and what it must lead to. A key that only moves the cursor or changes a value
// names the page it was pressed on.
struct Step {
    SDL_Keycode sym;
    SDL_Scancode code;
    int page_after;  // the page once the key is handled
};

// Drives the real loop by SDL events, one key per frame, then compares both saved files with what
// they held before. It shows that a changed volume and a changed binding are saved and that
// nothing else is altered on the way.
TEST_F(FrontEndLoop, KeysWalkThePagesAndSaveExactlyWhatChanged) {
    place_game_data();
    // There is no bindings member here, so the one expected at the end must come from the run.
    // Only the first and the last of the 4 x 8 colours are filled, which would show a row or cell
    // that was lost or moved.
    root_.write("data/vornax/player.json",
                std::string("{\"username\":\"Tester\",\"player_id\":\"") + kPlayerId +
                    "\",\"palettes\":[[\"ff0000\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],"
                    "[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0a0b0c\"]]}");
    const std::string settings_before = root_.read("settings.json");
    const SDL_Keycode up = SDLK_UP, down = SDLK_DOWN, right = SDLK_RIGHT, enter = SDLK_RETURN, esc = SDLK_ESCAPE;
    const SDL_Scancode su = SDL_SCANCODE_UP, sd = SDL_SCANCODE_DOWN, sr = SDL_SCANCODE_RIGHT,
                       se = SDL_SCANCODE_RETURN, sx = SDL_SCANCODE_ESCAPE;
    // Enters Options, then Sound, where RIGHT raises the volume; goes back and on to Controls,
    // where DOWN and RIGHT pick row 1, column 1, ENTER waits for a key and K is bound; then
    // returns to the main menu and confirms QUIT.
    const std::vector<Step> script = {
        {down, sd, kPageMain},       {down, sd, kPageMain},     {down, sd, kPageMain},
        {enter, se, kPageOptions},   {down, sd, kPageOptions},  {down, sd, kPageOptions},
        {down, sd, kPageOptions},    {down, sd, kPageOptions},  {enter, se, kPageSound},
        {right, sr, kPageSound},     {esc, sx, kPageOptions},   {down, sd, kPageOptions},
        {down, sd, kPageOptions},    {enter, se, kPageControls}, {down, sd, kPageControls},
        {right, sr, kPageControls},  {enter, se, kPageControls}, {SDLK_k, SDL_SCANCODE_K, kPageControls},
        {esc, sx, kPageOptions},     {up, su, kPageOptions},    {enter, se, kPageMain},
        {up, su, kPageMain},         {enter, se, kPageQuit},    {down, sd, kPageQuit},
        {enter, se, kPageQuit},
    };
    std::deque<Step> left(script.begin(), script.end());
    std::vector<int> pages;
    bool sent = false;
    menu_frame_hook_set([&](const u32*, unsigned) {
        // Each call first records the page that the key of the call before led to. On the first
        // call nothing has been sent yet, so nothing is recorded.
        if (sent) pages.push_back(menu_state().page);
        sent = false;
        if (left.empty()) return;
        Step s = left.front();
        left.pop_front();
        // Press and release go in together, so no key is still held when the next step is sent.
        SDL_Event d = key_event(s.sym, s.code, true), u = key_event(s.sym, s.code, false);
        SDL_PushEvent(&d);
        SDL_PushEvent(&u);
        sent = true;
    });
    ASSERT_EQ(rozu_menu_main(), 0) << "QUIT ends the front end";
    // 25 keys leave 24 recorded pages. Being an ASSERT, it also keeps the loop below from indexing
    // past the script.
    ASSERT_EQ(pages.size() + 1, script.size()) << "the last key ends the loop before a frame";
    for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], script[i].page_after) << "key " << i;

    // settings.json: only the volume changed; the movement mod the player had stays.
    std::map<std::string, std::string> before = members(settings_before), after = members(root_.read("settings.json"));
    // Guards the comparison itself: if members() read too little, the loop below would pass over
    // the missing settings in silence.
    ASSERT_EQ(before.size(), 16u);
    for (const auto& [key, value] : before) {
        if (key == "Volume")
            EXPECT_EQ(after[key], "90");
        else
            EXPECT_EQ(after[key], value) << key;
    }
    // Looking up a missing key in `after` adds it with an empty text, which already fails above; a
    // larger size here means the run wrote a member that was not there before.
    EXPECT_EQ(after.size(), before.size());

    // player.json: the name, id and colours as they were, the bindings written
    // because one changed: MOVE DOWN's second key is now K.
    std::string bindings;
    for (int r = 0; r < kProfileRows; ++r) {
        bindings += r ? ",[" : "[";
        for (int c = 0; c < kProfileCells; ++c) {
            // 0x4B is the code of the letter K, written to the file in decimal as 75. Every other
            // cell must equal the default, since the file named no bindings.
            s32 v = (r == 1 && c == 1) ? 0x4B : kProfileDefaultBindings[r][c];
            bindings += (c ? "," : "") + std::to_string(v);
        }
        bindings += "]";
    }
    // Compared as a whole text, so the order of the members and the absence of spaces count too.
    EXPECT_EQ(root_.read("data/vornax/player.json"),
              std::string("{\"username\":\"Tester\",\"player_id\":\"") + kPlayerId + "\",\"bindings\":[" + bindings +
                  "],\"palettes\":[[\"ff0000\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],"
                  "[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"],[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"0a0b0c\"]]}");
}

}  // namespace
