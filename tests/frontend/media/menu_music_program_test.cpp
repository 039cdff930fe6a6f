// The real program's menu under a private X server, its sound going to SDL's
// disk driver: a custom song chosen in the settings is mixed into the menu's
// output at the menu's volume, sample for sample as the song decodes.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <thread>
#include <vector>

#include "frontend/first_run/first_run.h"
#include "platform/env.h"
#include "tests/support/menu_window.h"
#include "tests/support/run_vornax.h"
#include "tests/support/song_fixture.h"
#include "tests/support/x_server.h"

namespace {

std::vector<short> decoded(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<short> out;
    if (!f) return out;
    out.resize(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_short(f, out.data(), info.frames);
    sf_close(f);
    return out;
}

TEST(MenuMusicProgram, TheMenuOutputMixesTheCustomSongAtTheMenusVolume) {
    XServer x(1600, 1200);
    ASSERT_TRUE(x.ok()) << x.error();
    const std::string display = env_get("DISPLAY");
    TempDir folder;
    folder.write("assets/.keep", "");
    for (const char* relative : kFirstRunAssets) folder.write(std::string("assets/") + relative, "x");
    // Two seconds of a tone at the mixer's own rate (no resampling).
    folder.write("menu/music/.keep", "");
    ASSERT_TRUE(write_song(folder.file("menu/music/tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32768, 2, 65536));
    folder.write("settings.json", "{\n  \"PresentBackend\": 0,\n  \"Volume\": 50,\n  \"MenuMusic\": 33,\n"
                                  "  \"MenuCustomSong\": \"tone.wav\",\n  \"MenuBackground\": 0\n}\n");
    VornaxRunOptions o;
    o.folder = folder.path();
    o.env["DISPLAY"] = display;
    o.env["SDL_VIDEODRIVER"] = "x11";
    o.env["SDL_AUDIODRIVER"] = "disk";
    o.env["SDL_DISKAUDIOFILE"] = folder.file("device.raw");
    // The disk device takes a 1024-frame block every 62 ms, half the song's
    // rate: the device's clock gives a loaded machine's menu twice the time to
    // keep its ring ahead, and the five seconds the menu shows still play the
    // whole song.
    o.env["SDL_DISKAUDIODELAY"] = "62";
    o.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
    o.env["VORNAX_ASSET_ROOT"] = folder.file("assets");
    o.env["XDG_DATA_HOME"] = folder.file("data");
    o.timeout_seconds = 90;
    bool shown = false;
    std::thread closer([&] { shown = menu_window_shoot_and_close(display, "Vornax Co-op", 60, 5000, nullptr); });
    const VornaxRun run = run_vornax(o);
    closer.join();
    ASSERT_TRUE(shown) << run.err;
    EXPECT_EQ(run.exit_code, 0) << run.err;

    const std::string raw = folder.read("device.raw");
    std::vector<short> device(raw.size() / 2);
    std::memcpy(device.data(), raw.data(), device.size() * 2);
    const std::vector<short> song = decoded(folder.file("menu/music/tone.wav"));
    ASSERT_EQ(song.size(), 65536u * 2);
    // The song begins at the first sound the device was given.
    std::size_t start = 0;
    while (start < device.size() && device[start] == 0) ++start;
    start &= ~std::size_t{1};
    ASSERT_LT(start + 32768 * 2, device.size()) << "less than a second of the song reached the device";
    // The tone's first frame is 0: start where its second is.
    while (start >= 2 && song[2] * 50 / 100 != device[start]) start -= 2;
    ASSERT_GE(start, 2u);
    start -= 2;
    // The song, frame by frame, at half its level; where the menu fell behind
    // the device (a starved ring) the device played silence in between, and
    // the song goes on after it.
    std::size_t d = start, matched = 0, gaps = 0;
    int mismatched = 0;
    for (std::size_t f = 0; f < song.size() / 2 && d + 1 < device.size();) {
        const short l = static_cast<short>(song[2 * f] * 50 / 100), r = static_cast<short>(song[2 * f + 1] * 50 / 100);
        if (device[d] == l && device[d + 1] == r) {
            ++matched, ++f, d += 2;
            continue;
        }
        if (device[d] == 0 && device[d + 1] == 0) {
            ++gaps;
            d += 2;
            continue;
        }
        if (mismatched++ < 5)
            ADD_FAILURE() << "song frame " << f << " (device frame " << d / 2 << "): device " << device[d] << ","
                          << device[d + 1] << ", song x 50% " << l << "," << r;
        ++f, d += 2;
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GE(matched, 32768u) << "less than a second of the song was heard";
    std::printf("[test] %zu song frames heard in order, %zu silent device frames between them\n", matched, gaps);
}

}  // namespace
