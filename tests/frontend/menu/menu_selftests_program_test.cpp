// The front end's self-tests on the real program, a child under its own X
// server in a folder of its own: each switch's PASS or FAIL lines, its
// screenshots and its exit code; the refusals that end a test at once; the
// skip list winning over a self-test switch.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/first_run/first_run.h"
#include "frontend/menu/menu_state.h"
#include "platform/env.h"
#include "tests/frontend/lobby/test_servers.h"
#include "tests/support/run_vornax.h"
#include "tests/support/song_fixture.h"
#include "tests/support/synthetic_sdat.h"
#include "tests/support/x_server.h"

namespace {

struct SelftestRun {
    VornaxRun run;
    std::string log;
};

std::string selftest_log(const TempDir& folder, const VornaxRun& run) {
    for (const std::string& f : run.files)
        if (f.find("playlog/play_") != std::string::npos && f.size() > 4 && f.compare(f.size() - 4, 4, ".log") == 0)
            return folder.read(f);
    return run.err;
}

SelftestRun run_selftest(TempDir& folder, const std::map<std::string, std::string>& env, bool game_data = true,
                         const std::function<void()>& after_assets = {}, int screen_w = 1024, int screen_h = 768) {
    XServer x(screen_w, screen_h);
    EXPECT_TRUE(x.ok()) << x.error();
    folder.write("assets/.keep", "");
    folder.write("settings.json", "{\n  \"PresentBackend\": 0,\n  \"PresentFilter\": 0\n}\n");
    if (game_data)
        for (const char* relative : kFirstRunAssets) folder.write(std::string("assets/") + relative, "x");
    if (after_assets) after_assets();
    VornaxRunOptions o;
    o.folder = folder.path();
    o.env["DISPLAY"] = env_get("DISPLAY");
    o.env["SDL_VIDEODRIVER"] = "x11";
    o.env["SDL_AUDIODRIVER"] = "dummy";
    o.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    o.env["VORNAX_ASSET_ROOT"] = folder.file("assets");
    o.env["XDG_DATA_HOME"] = folder.file("data");
    o.env["VORNAX_MODS"] = folder.file("mods");
    for (const auto& [k, v] : env) o.env[k] = v;
    o.timeout_seconds = 90;
    SelftestRun r;
    r.run = run_vornax(o);
    r.log = selftest_log(folder, r.run);
    return r;
}

// The RGB of pixel (x, y) of a 24-bit bottom-up BMP; ~0 outside it.
u32 bmp_pixel(const std::string& bmp, int x, int y) {
    if (bmp.size() < 54) return ~0u;
    auto rd = [&](std::size_t at) {
        return static_cast<u32>(static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8 |
                                static_cast<unsigned char>(bmp[at + 2]) << 16 | static_cast<unsigned char>(bmp[at + 3]) << 24);
    };
    const u32 offset = rd(10), w = rd(18), h = rd(22);
    if (x < 0 || y < 0 || static_cast<u32>(x) >= w || static_cast<u32>(y) >= h) return ~0u;
    const std::size_t at = offset + (h - 1 - static_cast<u32>(y)) * ((w * 3 + 3) & ~3u) + static_cast<u32>(x) * 3;
    if (at + 3 > bmp.size()) return ~0u;
    const auto b = [&](std::size_t i) { return static_cast<u32>(static_cast<unsigned char>(bmp[i])); };
    return b(at + 2) << 16 | b(at + 1) << 8 | b(at);
}

// A picture file of w x h pixels of one colour (red unless told).
void write_picture(const std::string& path, int w, int h, int channel = 0) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i + static_cast<std::size_t>(channel)] = 0xE0;
    ASSERT_TRUE(stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3));
}

bool has_file(const VornaxRun& run, const std::string& name) {
    for (const std::string& f : run.files)
        if (f == name) return true;
    return false;
}

TEST(FrontEndSelftests, ThePageScreenshotsPass) {
    TempDir folder;
    const SelftestRun r = run_selftest(folder, {{"VORNAX_MENU_SELFTEST", "1"}});
    EXPECT_FALSE(r.run.timed_out);
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
    EXPECT_NE(r.log.find("[coop-menu] startup selftest PASS\n"), std::string::npos) << r.log;
    for (int page = 0; page < 17; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "rozu-menu-%02d.bmp", page);
        EXPECT_TRUE(has_file(r.run, name)) << name;
    }
    // Each screenshot is a whole 24-bit picture of the menu.
    const std::string bmp = folder.read("rozu-menu-00.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_NE(folder.read("rozu-menu-00.bmp"), folder.read("rozu-menu-04.bmp")) << "each page is its own picture";
}

TEST(FrontEndSelftests, TheResourcePackSwitchPassesAndLeavesThePackOn) {
    TempDir folder;
    folder.write("packs/first/pack.lua", "");
    folder.write("packs/second/pack.lua", "");
    const SelftestRun r =
        run_selftest(folder, {{"VORNAX_PACK_TOGGLE_SELFTEST", "1"}, {"VORNAX_RESOURCE_PACKS", folder.file("packs")}});
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
    EXPECT_NE(r.log.find("[pack-test] RESULT PASS\n"), std::string::npos) << r.log;
    EXPECT_TRUE(has_file(r.run, "pack-disabled.bmp"));
    EXPECT_TRUE(folder.exists("packs/first/pack.lua")) << "switched on again";
}

TEST(FrontEndSelftests, TheBindingCapturePassesAndPutsTheBindingsBack) {
    TempDir folder;
    const SelftestRun r =
        run_selftest(folder, {{"VORNAX_BIND_CAPTURE_SELFTEST", "1"}, {"VORNAX_PAUSE_SELFTEST", "1"}});
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
    for (const char* check : {"focused capture preserves raw A and blocks gameplay", "three keyboard/controller slots saved",
                              "background capture ignores controller", "capture cancellation",
                              "held A does not reopen capture", "captured Start does not close pause"})
        EXPECT_NE(r.log.find(std::string("[bind-test] PASS ") + check + "\n"), std::string::npos) << check << "\n" << r.log;
    EXPECT_NE(r.log.find("[bind-test] RESULT PASS\n"), std::string::npos);
    EXPECT_TRUE(has_file(r.run, "bindings-fixed.bmp"));
    // The player's own bindings are back: the defaults, which the profile
    // does not write out.
    const std::string profile = folder.read("data/vornax/player.json");
    EXPECT_NE(profile.find("\"username\""), std::string::npos) << profile;
    EXPECT_EQ(profile.find("\"bindings\""), std::string::npos) << profile;
}

TEST(FrontEndSelftests, WithoutThePauseSwitchTheBindingCaptureFails) {
    TempDir folder;
    const SelftestRun r = run_selftest(folder, {{"VORNAX_BIND_CAPTURE_SELFTEST", "1"}});
    EXPECT_EQ(r.run.exit_code, 2) << r.log;
    EXPECT_NE(r.log.find("[bind-test] the pause menu's checks need VORNAX_PAUSE_SELFTEST\n"), std::string::npos);
    EXPECT_NE(r.log.find("[bind-test] RESULT FAIL\n"), std::string::npos) << r.log;
}

// A sound archive in which every built-in track and the three menu sounds
// play one note of a loud looped wave.
Bytes menu_sound_archive() {
    SdatBuilder b = standard_sdat_builder();
    const Bytes note = {0x81, 0x01, 0x3D, 0x7F, 0x60, 0xFF};  // program 1, key 61, 96 ticks
    const u32 song = b.add_file(make_sseq(note));
    static const u16 kTracks[33] = {58, 73, 57, 59, 60, 61, 62, 63, 64, 65, 55, 56, 68, 69, 71, 72, 5,
                                    6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 76, 77};
    for (u16 t : kTracks) b.set_record(0, t, seq_record(song, 0, 127, 64, 64, 0));
    std::vector<SsarEntry> sounds(124, SsarEntry{0, 0, 127, 64, 64, 0});
    const u32 effects = b.add_file(make_ssar(sounds, note));
    b.set_record(1, 2, file_record(effects));
    return b.build();
}

// Every built-in track through the menu music's start and the three menu
// sounds on the sound player: each heard, the verdict PASS and the exit code 0.
TEST(FrontEndSelftests, TheMenuAudioMixesEverySoundOfASoundArchive) {
    TempDir folder;
    const SelftestRun r = run_selftest(folder, {{"VORNAX_MENU_AUDIO_SELFTEST", "1"}}, true, [&] {
        ASSERT_TRUE(write_bytes(folder.file("assets/extracted/qvd/files/data/sound_data.sdat"), menu_sound_archive()));
    });
    std::size_t lines = 0, sfx = 0;
    for (std::size_t at = r.log.find("[coop-menu] audio "); at != std::string::npos; at = r.log.find("[coop-menu] audio ", at + 1)) {
        ++lines;
        if (r.log.compare(at, 38, "[coop-menu] audio MENU SFX: PASS peak=") == 0) ++sfx;
    }
    EXPECT_EQ(lines, 36u) << r.log;
    EXPECT_EQ(sfx, 3u) << r.log;
    for (const char* song : {kMenuBuiltinSongNames[0], kMenuBuiltinSongNames[16], kMenuBuiltinSongNames[32]})
        EXPECT_NE(r.log.find(std::string("[coop-menu] audio ") + song + ": PASS peak="), std::string::npos) << song;
    EXPECT_EQ(r.log.find(": FAIL peak="), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("[coop-menu] music and SFX selftest PASS\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
}

// The player's own songs and pictures: each song heard, each picture loaded
// at the backdrop's size, and the menu over the first picture written.
TEST(FrontEndSelftests, TheCustomMediaPassWithSongsAndPictures) {
    TempDir folder;
    const SelftestRun r = run_selftest(folder, {{"VORNAX_MENU_CUSTOM_MEDIA_SELFTEST", "1"}}, true, [&] {
        folder.write("menu/music/.keep", "");
        folder.write("menu/backgrounds/.keep", "");
        ASSERT_TRUE(write_song(folder.file("menu/music/a tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 65536));
        ASSERT_TRUE(write_song(folder.file("menu/music/b tone.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 65536));
        write_picture(folder.file("menu/backgrounds/wide.png"), 800, 300, 2);
        write_picture(folder.file("menu/backgrounds/small.png"), 64, 48);
    });
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
    for (const char* line : {"[coop-menu] custom audio a tone: PASS peak=", "[coop-menu] custom audio b tone: PASS peak=",
                             "[coop-menu] custom background small: PASS\n", "[coop-menu] custom background wide: PASS\n",
                             "[coop-menu] custom media selftest PASS\n"})
        EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;
    ASSERT_TRUE(has_file(r.run, "custom-menu.bmp"));
    // The first picture (small, red; the other is blue) stands behind the page.
    const std::string bmp = folder.read("custom-menu.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    for (const auto [x, y] : {std::pair{1000, 20}, std::pair{800, 400}, std::pair{10, 750}})
        EXPECT_EQ(bmp_pixel(bmp, x, y), 0xE00000u) << x << "," << y;
}

// A song that does not decode, a picture that does not load, or no picture
// to choose: the test fails with code 2 and says which part.
TEST(FrontEndSelftests, TheCustomMediaFailOnMediaThatDoesNotPlayOrLoad) {
    struct Case {
        const char* what;
        const char* song;     // written as menu/music/<song> when set
        const char* picture;  // menu/backgrounds/<picture>
        bool damaged;         // the file's bytes are not its kind's
        const char* line;
    };
    const Case cases[] = {
        {"a song that does not decode", "noise.wav", "fine.png", true, "[coop-menu] custom audio noise: FAIL peak=0\n"},
        {"a picture that does not load", "fine.wav", "noise.png", true, "[coop-menu] custom background noise: FAIL\n"},
        {"no picture to choose", "fine.wav", nullptr, false,
         "[coop-menu] custom background: no custom background to choose\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const SelftestRun r = run_selftest(folder, {{"VORNAX_MENU_CUSTOM_MEDIA_SELFTEST", "1"}}, true, [&] {
            folder.write("menu/music/.keep", "");
            folder.write("menu/backgrounds/.keep", "");
            const std::string song = folder.file(std::string("menu/music/") + c.song);
            if (c.damaged && std::string(c.song) == "noise.wav") folder.write(std::string("menu/music/") + c.song, "RIFF not a song");
            else ASSERT_TRUE(write_song(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 65536));
            if (!c.picture) return;
            if (c.damaged && std::string(c.picture) == "noise.png")
                folder.write(std::string("menu/backgrounds/") + c.picture, "\x89PNG not a picture");
            else write_picture(folder.file(std::string("menu/backgrounds/") + c.picture), 64, 48);
        });
        EXPECT_EQ(r.run.exit_code, 2) << r.log;
        EXPECT_NE(r.log.find(c.line), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("[coop-menu] custom media selftest FAIL\n"), std::string::npos) << r.log;
    }
}

// The staff roll's backdrop over the test-pattern child, which boots no
// level: the course switch to a scene that is not the staff roll passes, the
// staff roll's own fails at once, for its header carries no staff-roll shot.
TEST(FrontEndSelftests, TheStaffRollFailsAtOnceWhenTheChildPlaysNoStaffRoll) {
    TempDir folder;
    const SelftestRun r = run_selftest(
        folder, {{"VORNAX_MENU_STAFF_ROLL_SELFTEST", "1"}, {"VORNAX_MENU_BACKDROP_PATTERN", "1"}});
    EXPECT_FALSE(r.run.timed_out);
    EXPECT_EQ(r.run.exit_code, 2) << r.log;
    EXPECT_NE(r.log.find("[coop-menu] same-course switch 0 PASS\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("[coop-menu] same-course switch 2 FAIL\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("[coop-menu] original QV credits shot"), std::string::npos) << r.log;
    EXPECT_FALSE(has_file(r.run, "staff-roll-menu.bmp"));
}

// The page test with the live backdrop of the test-pattern child: its
// serial reaches 90 in every case; on the staff-roll scene that is the whole
// backdrop part (PASS), on another scene the player must face the camera,
// and with VORNAX_MENU_TOUR_TEST the credits must move on, which a child
// without a level cannot report (FAIL, the pages still written).
TEST(FrontEndSelftests, TheLiveBackdropStepsTheChildToItsNinetiethFrame) {
    struct Case {
        const char* choice;
        bool tour;
        int exit_code;
        const char* lines[2];
    };
    const Case cases[] = {
        {"3", false, 0, {"[coop-menu] live backdrop selftest PASS serial=", "[coop-menu] startup selftest PASS\n"}},
        {"1", false, 2, {"[coop-menu] Pello facing camera FAIL dot=-1001\n", "[coop-menu] live backdrop selftest FAIL serial="}},
        {"3", true, 2, {"[coop-menu] tour transition selftest FAIL credits=0\n", "[coop-menu] startup selftest FAIL\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + (c.tour ? " with the tour" : ""));
        TempDir folder;
        std::map<std::string, std::string> env = {{"VORNAX_MENU_SELFTEST", "1"},
                                                  {"VORNAX_MENU_BACKDROP_SELFTEST", c.choice},
                                                  {"VORNAX_MENU_BACKDROP_PATTERN", "1"}};
        if (c.tour) env["VORNAX_MENU_TOUR_TEST"] = "1";
        const SelftestRun r = run_selftest(folder, env);
        EXPECT_EQ(r.run.exit_code, c.exit_code) << r.log;
        for (const char* line : c.lines) EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;
        const std::size_t at = r.log.find("[coop-menu] live backdrop selftest ");
        ASSERT_NE(at, std::string::npos) << r.log;
        const std::size_t serial = r.log.find("serial=", at);
        EXPECT_GE(std::stoul(r.log.substr(serial + 7)), 90u) << r.log;
        EXPECT_TRUE(has_file(r.run, "rozu-menu-16.bmp"));
        EXPECT_EQ(r.log.find("backdrop could not start"), std::string::npos) << r.log;
    }
}

// A lobby of the test's own over plain HTTP on this machine: a create makes
// room QWERTY for its nick, a poll shows the room with every chat line it was
// sent, a chat line is kept; anything else is answered with success.
class ScriptedLobby {
public:
    ScriptedLobby() : server_(nullptr) {
        server_.set_handler([this](const lobby_test::SeenRequest& r) { return answer(r); });
    }
    lobby_test::HttpServer& server() { return server_; }
    std::vector<lobby_test::SeenRequest> requests() { return server_.requests(); }

private:
    // The string member `name` of a flat JSON body (no escapes in the tests' texts).
    static std::string member(const std::string& body, const std::string& name) {
        const std::string key = "\"" + name + "\":\"";
        const std::size_t at = body.find(key);
        if (at == std::string::npos) return "";
        const std::size_t end = body.find('"', at + key.size());
        return end == std::string::npos ? "" : body.substr(at + key.size(), end - at - key.size());
    }

    lobby_test::ScriptedReply answer(const lobby_test::SeenRequest& r) {
        lobby_test::ScriptedReply reply;
        reply.body = "{}";
        const std::string& line = r.request_line;
        if (line.find("/port/lobby/create ") != std::string::npos) {
            nick_ = member(r.body, "nick");
            reply.body = R"({"room":"QWERTY","token":"0123456789abcdef0123456789abcdef"})";
        } else if (line.find("/port/lobby/chat ") != std::string::npos) {
            events_ += std::string(events_.empty() ? "" : ",") + R"({"kind":"chat","seq":)" +
                       std::to_string(++seq_) + R"(,"seat":0,"display":")" + nick_ + R"(","text":")" +
                       member(r.body, "text") + "\"}";
        } else if (line.find("/port/lobby/poll ") != std::string::npos) {
            reply.body = R"({"view":{"state":"open","match":"","members":[{"display":")" + nick_ +
                         R"("}]},"cursor":)" + std::to_string(seq_) + R"(,"events":[)" + events_ + "]}";
        }
        return reply;
    }

    lobby_test::HttpServer server_;
    std::string nick_;
    std::string events_;
    int seq_ = 0;
};

const char* const kSocialChecks[] = {
    "user logo embedded", "logo alpha retained", "logo transparent compositing", "logo soft edge compositing",
    "logo opaque compositing", "antialiased proportional menu font", "S and 5 have distinct smooth glyphs",
    "S and 5 have distinct fallback glyphs", "logo menu screenshot", "all 42 binding cells visible and clickable",
    "pause binding retains raw controller and blocks gameplay", "three mixed bindings captured", "Y drives attack",
    "U drives attack", "controller A drives attack", "controls screenshot", "color edit saved",
    "mouse slider changes only red", "drag reaches red endpoint", "colors screenshot",
    "saved preset reapplies cap color", "preset menu screenshot", "create request", "lobby connected",
    "chat opens without inserting T", "chat blocks game input", "chat delivered to server", "chat screenshot",
    "fullscreen changes render aspect", "fullscreen screenshot", "windowed render size restored",
};

// The social test's run: the server profile beside the program names the
// lobby, the screen is wide (16:9) so that full screen changes the aspect of
// the 4:3 window.
SelftestRun run_social(TempDir& folder, const std::string& lobby_url) {
    folder.write("server-profile.json", "{\"lobby_url\":\"" + lobby_url + "\",\"relay_addr\":\"127.0.0.1:1\"}");
    return run_selftest(folder,
                        {{"VORNAX_SOCIAL_SELFTEST", "1"},
                         {"XDG_CONFIG_HOME", folder.file("config")}},
                        true, {}, 1600, 900);
}

TEST(FrontEndSelftests, TheSocialTestPassesAgainstALobby) {
    TempDir folder;
    ScriptedLobby lobby;
    const SelftestRun r = run_social(folder, lobby.server().base_url());
    EXPECT_FALSE(r.run.timed_out);
    for (const char* check : kSocialChecks)
        EXPECT_NE(r.log.find(std::string("[social-test] PASS ") + check + "\n"), std::string::npos) << check << "\n" << r.log;
    EXPECT_NE(r.log.find("[social-test] RESULT PASS\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.run.exit_code, 0) << r.log;
    for (const char* shot : {"logo-menu-test.bmp", "controls-test.bmp", "colors-test.bmp", "presets-test.bmp",
                             "chat-test.bmp", "fullscreen-test.bmp"})
        EXPECT_TRUE(has_file(r.run, shot)) << shot;
    // What the lobby was sent: the create for the test's user, the chat line.
    bool created = false, chatted = false;
    for (const lobby_test::SeenRequest& q : lobby.requests()) {
        if (q.request_line == "POST /port/lobby/create HTTP/1.1")
            created = q.body.find(R"("nick":"UI-Test")") != std::string::npos;
        if (q.request_line == "POST /port/lobby/chat HTTP/1.1")
            chatted = q.body.find(R"("text":"UI chat check")") != std::string::npos;
    }
    EXPECT_TRUE(created);
    EXPECT_TRUE(chatted);
    // The saved preset stays; the player's own profile is back.
    EXPECT_TRUE(folder.exists("data/VORNAX-Rozu/palettes/UI palette.ini"));
    const std::string profile = folder.read("data/vornax/player.json");
    EXPECT_EQ(profile.find("UI-Test"), std::string::npos) << profile;
    EXPECT_EQ(profile.find("ff7700"), std::string::npos) << profile;
    // The full-screen picture is wider than the windowed ones.
    const std::string windowed = folder.read("controls-test.bmp"), full = folder.read("fullscreen-test.bmp");
    ASSERT_GT(windowed.size(), 54u);
    ASSERT_GT(full.size(), 54u);
    EXPECT_GT(static_cast<unsigned char>(full[18]) | static_cast<unsigned char>(full[19]) << 8,
              static_cast<unsigned char>(windowed[18]) | static_cast<unsigned char>(windowed[19]) << 8);
}

// With no lobby listening the lobby's checks fail, the others still run, and
// the test ends with code 2.
TEST(FrontEndSelftests, TheSocialTestFailsWithoutALobby) {
    TempDir folder;
    const SelftestRun r = run_social(folder, "http://127.0.0.1:" + std::to_string(lobby_test::closed_port()));
    EXPECT_NE(r.log.find("[social-test] FAIL lobby connected\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("[social-test] FAIL chat delivered to server\n"), std::string::npos) << r.log;
    EXPECT_TRUE(r.log.find("[social-test] PASS windowed render size restored\n") != std::string::npos ||
                r.log.find("[social-test] FAIL windowed render size restored\n") != std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("[social-test] RESULT FAIL\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.run.exit_code, 2) << r.log;
}

TEST(FrontEndSelftests, RefusalsEndATestAtOnceWithCode2) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* line;
    };
    const Case cases[] = {
        {"a pack switch without a packs folder", {{"VORNAX_PACK_TOGGLE_SELFTEST", "1"}}, "[pack-test] RESULT FAIL\n"},
        {"the menu audio without a sound archive", {{"VORNAX_MENU_AUDIO_SELFTEST", "1"}},
         "[coop-menu] music and SFX selftest FAIL\n"},
        {"a backdrop choice past 8",
         {{"VORNAX_MENU_SELFTEST", "1"}, {"VORNAX_MENU_BACKDROP_SELFTEST", "9"}},
         "[coop-menu] startup selftest FAIL\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const SelftestRun r = run_selftest(folder, c.env);
        EXPECT_EQ(r.run.exit_code, 2) << r.log;
        EXPECT_NE(r.log.find(c.line), std::string::npos) << r.log;
        EXPECT_FALSE(has_file(r.run, "rozu-menu-00.bmp"));
    }
}

TEST(FrontEndSelftests, TheTransitionDrawsItsFramesAndBoots) {
    TempDir folder;
    const SelftestRun r = run_selftest(folder, {{"VORNAX_MENU_TRANSITION_SELFTEST", "1"}}, false);
    EXPECT_NE(r.log.find("[coop-menu] isolated menu-to-online-game transition\n"), std::string::npos) << r.log;
    // The boot follows: with no game data it stops where the game's data is
    // read, not in the menu.
    EXPECT_EQ(r.run.exit_code, 2) << r.log;
    EXPECT_EQ(r.log.find("[coop-menu] startup selftest"), std::string::npos);
}

TEST(FrontEndSelftests, TheSkipListWinsOverASelftestSwitch) {
    TempDir folder;
    const SelftestRun r = run_selftest(folder, {{"VORNAX_MENU_SELFTEST", "1"}, {"VORNAX_CLASSIC_MENU", "1"}}, false);
    EXPECT_EQ(r.log.find("[coop-menu] startup selftest"), std::string::npos) << r.log;
    EXPECT_FALSE(has_file(r.run, "rozu-menu-00.bmp"));
}

}  // namespace
