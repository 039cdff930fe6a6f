// The title sound bank on the game's sound player and the host's sequencer,
// with SDL's disk audio driver taking the output: loops kept alive frame by
// frame, the stylus speed's gate and pitch, and the pull loop's parameters.
#include <gtest/gtest.h>

#include <string>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "src/system/pxi.h"
#include "src/title/engine.h"
#include "src/title/sound_bank.h"
#include "tests/hal/sdat/sound_fixture.h"
#include "tests/support/game_data_fixture.h"
#include "tests/support/game_heap.h"

namespace sound_bank_test {
// The cartridge table as a test writes it: every sound is entry 0 of the
// sequence archive, the stretch loop entry 1.
u32 g_table[title::SoundBank::kSounds];
// Its binding in the game data.
TestGameData& data() {
    static TestGameData d;
    return d;
}

using title::SoundBank;

// The standard archive with sequence archive 2: two entries on bank 0 whose
// sequence waits and jumps back to its start, so that it plays until stopped.
Bytes title_archive() {
    SdatBuilder s = standard_sdat_builder();
    const Bytes loop = {0x80, 48, 0x94, 0, 0, 0};
    const u32 file = s.add_file(make_ssar({SsarEntry{0, 0, 100, 64, 50, 0}, SsarEntry{0, 0, 100, 64, 60, 1}}, loop));
    s.set_record(kSdatListSeqArc, 2, file_record(file));
    return s.build();
}

constexpr u32 kHeap = 8u << 20;

void sound_up() {
    game_heap::install(game_heap::region<kHeap>(), kHeap);
    title::Engine::ResetHooks();
    PXI_Init();
    sound_init_hosted();
    SndArc_SetCurrent(const_cast<SdatArchive*>(&sdat_archive_record()));
    sdat_seat_residency();
    SndArc::LoadGroup(0, snd_sound_heap());
    SndArc::LoadSeqArc(2, snd_sound_heap());
    g_table[SoundBank::kStretchLoop] = 1;
    data().bind("title.sound.sequences", g_table);
}

// One engine frame: the bank's end of frame, then the sound frame.
void frame() {
    SoundBank::EndFrame();
    SndCmd::FlushAndWait();
    snd_frame_drain();
    SndCmd::FlushAndWait();
}

SndPlayerObject* player_of(u32 i) { return SoundBank::Get()->handles[i].player.get(); }

ChildEnv disk_env(const ArchiveFile& archive, const TempDir& dir) {
    return archive.env({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir.file("device.raw")},
                        {"VORNAX_SND_TRACE", "1"}});
}

TEST(TitleSoundBank, ALoopKeptEachFrameStartsOnceAndOneMissedFrameStopsIt) {
    ArchiveFile archive(title_archive());
    TempDir dir;
    SoundRecord r;
    ChildRun run = run_sound(disk_env(archive, dir), r, [&](SoundRecord& out) {
        sound_up();
        if (!SoundBank::New()) return append(out, "no bank\n");
        u32 tags[3] = {};
        for (int k = 0; k < 3; ++k) {
            SoundBank::Keep(SoundBank::kSpeedLoop);
            SndPlayerObject* p = player_of(SoundBank::kSpeedLoop);
            tags[k] = p ? p->start_tag : 0;
            frame();
        }
        out.values[0] = tags[0] != 0 && tags[0] == tags[1] && tags[1] == tags[2];
        out.values[1] = player_of(SoundBank::kSpeedLoop) != nullptr;
        // A frame without a keep: stopped over one frame, then let go.
        frame();
        for (int k = 0; k < 4; ++k) frame();
        out.values[2] = player_of(SoundBank::kSpeedLoop) == nullptr;
        SoundBank::Keep(SoundBank::kSpeedLoop);
        SndPlayerObject* again = player_of(SoundBank::kSpeedLoop);
        out.values[3] = again && again->start_tag != tags[0];
        // A one-shot is not a loop: Keep does nothing for it.
        SoundBank::Keep(3);
        out.values[4] = player_of(3) == nullptr;
        SoundBank::Delete();
        out.values[5] = SoundBank::Get() == nullptr;
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.values[0], 1u) << "started once, on the first keep\n" << run.err;
    EXPECT_EQ(r.values[1], 1u);
    EXPECT_EQ(r.values[2], 1u) << "one missed frame stops it";
    EXPECT_EQ(r.values[3], 1u) << "the next keep starts it again";
    EXPECT_EQ(r.values[4], 1u);
    EXPECT_EQ(r.values[5], 1u);
}

TEST(TitleSoundBank, TheStylusSpeedGatesTheVolumeAndBendsThePitchAndThePullSetsItsParameters) {
    ArchiveFile archive(title_archive());
    TempDir dir;
    SoundRecord r;
    ChildRun run = run_sound(disk_env(archive, dir), r, [&](SoundRecord& out) {
        sound_up();
        if (!SoundBank::New()) return append(out, "no bank\n");
        auto pitch = [](SndPlayerObject* p, int track) {
            return p ? static_cast<s64>(sseq_player(p->player_number).tracks[track].pitch_offset) : 9999;
        };
        // Still: loudness 0, an octave down.
        SoundBank::StylusSpeed(0, 0);
        SndPlayerObject* p = player_of(SoundBank::kSpeedLoop);
        frame();
        out.values[0] = p ? p->second_volume : 999;
        out.values[1] = static_cast<u64>(pitch(p, 0));
        out.values[2] = static_cast<u64>(pitch(p, 0));
        // A fast frame: full volume; the next slow one: silence at once.
        SoundBank::StylusSpeed(500, 0);
        frame();
        out.values[3] = p ? p->second_volume : 999;
        out.values[4] = static_cast<u64>(pitch(p, 0));
        SoundBank::StylusSpeed(0, 0);
        frame();
        out.values[5] = p ? p->second_volume : 999;
        // The pull loop.
        SoundBank::Pull(-16);
        SndPlayerObject* q = player_of(SoundBank::kPullLoop);
        frame();
        out.values[6] = static_cast<u64>(pitch(q, 0));
        out.values[7] = q ? q->player_number : 99;
        SoundBank::Delete();
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_STREQ(r.text, "");
    EXPECT_EQ(r.values[0], 0u);
    EXPECT_EQ(static_cast<s64>(r.values[1]), -768) << run.err;
    EXPECT_EQ(static_cast<s64>(r.values[2]), -768);
    EXPECT_EQ(r.values[3], 127u);
    EXPECT_EQ(static_cast<s64>(r.values[4]), -628);
    EXPECT_EQ(r.values[5], 0u);
    EXPECT_EQ(static_cast<s64>(r.values[6]), -1);
    // Player parameter 26 = 255 is sent; the consumer does not act on it.
    const std::string param = "PLAYER_PARAM", value = "b=0000001a c=000000ff";
    std::size_t at = run.err.find(value);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::size_t line = run.err.rfind('\n', at);
    EXPECT_NE(run.err.substr(line + 1, at - line).find(param), std::string::npos) << run.err.substr(line + 1, 120);
}

TEST(TitleSoundBank, ShapingRules) {
    // The stretch loop's modulation, held and released.
    struct Case {
        s32 frames;
        bool releasing;
        u32 depth, speed;
    };
    const Case cases[] = {{0, false, 0, 5},   {60, false, 42, 22},  {150, false, 105, 40}, {200, false, 127, 40},
                          {30, true, 0, 5},   {15, true, 63, 22},   {0, true, 127, 40},    {-5, true, 127, 40}};
    for (const Case& c : cases) {
        const title::StretchShape s = title::stretch_shape(c.frames, c.releasing);
        EXPECT_EQ(s.depth, c.depth) << c.frames << " " << c.releasing;
        EXPECT_EQ(s.speed, c.speed) << c.frames << " " << c.releasing;
    }
    EXPECT_EQ(title::stylus_shape(5000 * 64, 0).pitch, -768) << "5000 is still silent and an octave down";
    EXPECT_EQ(title::stylus_shape(5000 * 64, 0).volume, 0u);
}

}  // namespace sound_bank_test
