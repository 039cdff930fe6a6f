// The download-play scene's steps on the session words the link keeps: it
// waits for the session's flag, then runs through the worker and archive jobs
// to the link's busy bit; a child whose busy bit never clears stays in step 6,
// and once it clears the scene asks for the versus menu. Its own fader is the
// current one while it lives, and so is its owner record; its sprites come from
// a synthetic data set; the exit census counts its slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hosting/p32.h"
#include "hosting/seats/hosted_scene_services.h"
#include "hosting/seats/seat.h"
#include "qvo/io/io.h"
#include "src/fader/fader.h"
#include "src/framework/scene.h"
#include "src/message/text_box_printer.h"
#include "src/scenes/download_play_scene.h"
#include "src/scenes/scenes_services.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/game_data_fixture.h"

namespace {

// Each pattern has its own seed, so data loaded to the wrong place does not compare equal by
// accident.
Bytes g_sprites = pattern_bytes(320, 11), g_main = pattern_bytes(256, 12), g_sub = pattern_bytes(200, 13);
Bytes g_palettes[3] = {pattern_bytes(32, 14), pattern_bytes(32, 15), pattern_bytes(32, 16)};
// Built from the patterns above during static initialisation, which runs in order within a file,
// so these have to stay below them.
Bytes g_sprites_stream = lz77_compress(g_sprites), g_main_stream = lz77_compress(g_main),
      g_sub_stream = lz77_compress(g_sub);

// The address is used as a host pointer just as it stands; SetUp calls io_init before anything
// goes through here.
u8* at(u32 address) { return reinterpret_cast<u8*>(std::uintptr_t{address}); }
Bytes bytes_at(u32 address, std::size_t n) { return Bytes(at(address), at(address) + n); }

}  // namespace

namespace {

// The scene's graphics bound under their keys, as the game's data binds them:
// the language tables' words point at streams of an object of the game's
// data, only the first language has sprites.
alignas(4) u8 g_streams[2][512];
// Indexed by language; the words after the first stay null, and a test that redirects word 0 is
// undone by the next bind_graphics.
P32<const u8> g_language_main[5], g_language_sub[5];
TestGameData g_data;
void bind_graphics() {
    g_data.clear();
    // A stream of nothing but literals takes 4 header bytes, 256 data bytes and 32 flag bytes, 292
    // in all, so 512 is enough; a larger pattern has to pass this check before the copy.
    ASSERT_LE(g_main_stream.size(), sizeof g_streams[0]);
    ASSERT_LE(g_sub_stream.size(), sizeof g_streams[1]);
    std::memcpy(g_streams[0], g_main_stream.data(), g_main_stream.size());
    std::memcpy(g_streams[1], g_sub_stream.data(), g_sub_stream.size());
    g_language_main[0] = g_streams[0];
    g_language_sub[0] = g_streams[1];
    // Registered with the stream's own length, not the buffer's 512 bytes. Without these two
    // objects the language words would count as pointing outside the game's data.
    g_data.object("test:main_stream", g_streams[0], g_main_stream.size())
        .object("test:sub_stream", g_streams[1], g_sub_stream.size())
        .bind("download_play.sprites", g_sprites_stream.data(), g_sprites_stream.size())
        .bind("download_play.palette.main_0", g_palettes[0].data(), 32)
        .bind("download_play.palette.main_160", g_palettes[1].data(), 32)
        .bind("download_play.palette.sub_0", g_palettes[2].data(), 32)
        .bind("download_play.language_main", g_language_main)
        .bind("download_play.language_sub", g_language_sub);
}

}  // namespace

namespace {

dScMB_c g_mb;

struct DownloadPlay : ::testing::Test {
    void TearDown() override { g_data.clear(); }
    // The order counts: the default fader is constructed before InitResources puts the scene's own
    // in its place, and the graphics are bound before it because the sprites load there. The
    // session words are cleared last, so each test starts without a session whatever InitResources
    // left in them.
    void SetUp() override {
        ASSERT_TRUE(io_init());
        scene_reset_for_tests();
        FaderColor_Construct(default_fader());  // the scene base's, which cleanup puts back
        std::memset(&g_mb, 0, sizeof g_mb);
        bind_graphics();
        ASSERT_EQ(g_mb.InitResources(), 1);
        session_words().flags = 0;
        session_words().status = 0;
        session_sync_arrived() = 0;
    }
    // A failed ASSERT in here ends only this helper; the calling test goes on to its own checks.
    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(g_mb.Behavior(), 1);
    }
};

TEST_F(DownloadPlay, ItWaitsForTheSessionFlagThenForTheBusyBit) {
    EXPECT_EQ(fader_words().current, p32_narrow(&g_mb.fader)) << "its own fader is the current one";
    frames(5);
    EXPECT_EQ(g_mb.step, 0) << "no session flag yet";
    session_words().flags |= 1 << 13;
    session_words().status = 0x80;
    frames(1);
    EXPECT_EQ(g_mb.step, 1) << "the graphics end the frame's work";
    // Far more frames than the steps up to 6 need, so still being at 6 shows a wait and not slow
    // progress.
    frames(300);
    EXPECT_EQ(g_mb.step, 6) << "a child whose busy bit never clears stays in step 6";
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    // 5 waiting frames, 1 that loaded the graphics and 300 after it.
    EXPECT_EQ(g_mb.frames, 306u);
    // Step 6 is left after two changes made together, the status going from 0x80 to 0 and bit 14
    // being raised; the test does not tell their effects apart.
    session_words().status = 0;
    session_words().flags |= 1 << 14;
    frames(1);
    EXPECT_EQ(g_mb.step, 7) << "the sync round asked of the link";
    // The scene raises bit 12 as its request; the answer comes back in a separate word, which the
    // test sets by hand below.
    EXPECT_EQ(session_words().flags & (1 << 12), 1 << 12);
    frames(20);
    EXPECT_EQ(g_mb.step, 7) << "until the link answers it";
    EXPECT_EQ(scene_state().pendingId, kNoPendingScene);
    session_sync_arrived() = 1;  // the link's answer
    frames(1);
    EXPECT_EQ(g_mb.step, 8);
    EXPECT_EQ(scene_state().pendingId, 6) << "the versus menu";
    EXPECT_EQ(session_words().flags & (1 << 14), 0) << "bit 14 cleared";
    frames(3);
    // 306 + 1 + 20 = 327: the frame that moved on to step 8 was not counted, and neither are the
    // three after it.
    EXPECT_EQ(g_mb.frames, 327u) << "the frame word stops at step 8";
}

TEST_F(DownloadPlay, CleanupPutsTheDefaultFaderBack) {
    ASSERT_EQ(g_mb.CleanupResources(), 1);
    EXPECT_EQ(fader_words().current, p32_narrow(default_fader()));
}

TEST_F(DownloadPlay, TheExitCensusCountsTheSlotsAndNamesThePendingScene) {
    SceneUnit<dScMB_c_scene_row>::seat();
    const ProcessSeat& t = image_scene_table(360);
    // The counts are not reset between tests, so the expected text is built from this snapshot
    // plus one for each of the three slots called below.
    const FilledSceneCounts before = download_play_slot_counts();
    t.get<slot::Behavior>()(&g_mb);
    t.get<slot::CleanupResources>()(&g_mb);
    EXPECT_EQ(t.get<slot::Render>()(&g_mb), 1);
    // The capture opens after the slot calls, so the comparison of the whole text sees only what
    // the census prints.
    StreamCapture out(stdout);
    download_play_exit_census();
    char want[200];
    std::snprintf(want, sizeof want,
                  "[mb] slots entered: init %u clean %u beh %u render %u pdes %u d2 %u d0 %u\n"
                  "[mb] pending scene id data_02092664 = %u\n",
                  before.init, before.cleanup + 1, before.behavior + 1, before.render + 1, before.pending_destroy,
                  before.d2, before.d0, 391u);
    EXPECT_EQ(out.text(), want);
}

TEST_F(DownloadPlay, ItsOwnerRecordIsPublishedWhileItLives) {
    const DownloadPlayOwner* owner = download_play_owner();
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->owner.get(), static_cast<void*>(&g_mb));
    EXPECT_EQ(owner->zero, 0u);
    EXPECT_EQ(owner->flags, 0x10100u);
    ASSERT_EQ(g_mb.CleanupResources(), 1);
    EXPECT_EQ(download_play_owner(), nullptr) << "withdrawn at cleanup";
}

TEST_F(DownloadPlay, ItsSpritesComeAtSetUpAndTheLanguagesOnceTheSessionIsUp) {
    // This is 0x1280 (4736) bytes into the main engine's object memory, beyond the 256 bytes the
    // language sprites fill at its start, so neither load overwrites the other.
    EXPECT_EQ(bytes_at(0x06401280, g_sprites.size()), g_sprites);
    EXPECT_EQ(bytes_at(0x05000200, 32), g_palettes[0]);
    // A palette of 16 two-byte colours takes 32 bytes, so offset 160 is object palette 5.
    EXPECT_EQ(bytes_at(0x05000200 + 160, 32), g_palettes[1]);
    EXPECT_EQ(bytes_at(0x05000600, 32), g_palettes[2]);
    // Cleared because an earlier test may have left the very bytes this load brings, and then a
    // load that came too early would go unseen.
    std::memset(at(0x06400000), 0, g_main.size());
    std::memset(at(0x06600000), 0, g_sub.size());
    frames(1);
    EXPECT_EQ(bytes_at(0x06400000, g_main.size()), Bytes(g_main.size(), 0)) << "not before the session flag";
    session_words().flags |= 1 << 13;
    frames(1);
    EXPECT_EQ(bytes_at(0x06400000, g_main.size()), g_main);
    EXPECT_EQ(bytes_at(0x06600000, g_sub.size()), g_sub);
}

TEST_F(DownloadPlay, ALanguageWordOutsideTheGameDataIsRefusedWithOneLine) {
    // Valid memory that is registered as no object, so the word can be refused only for where it
    // points.
    alignas(4) static u8 stray[64];
    g_language_main[0] = stray;
    g_data.bind("download_play.language_main", g_language_main);
    // These zeros have to survive the refused load, which is checked at the end.
    std::memset(at(0x06400000), 0, g_main.size());
    StreamCapture err(stderr);
    session_words().flags |= 1 << 13;
    frames(1);
    const std::string text = err.text();
    EXPECT_NE(text.find("[mb] the language sprites of language 0 lie outside the game's data; not loaded\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(bytes_at(0x06400000, g_main.size()), Bytes(g_main.size(), 0));
    EXPECT_EQ(bytes_at(0x06600000, g_sub.size()), g_sub) << "the sub engine's sprites still come";
}

}  // namespace
