// The game-side music start over the real sound library: a sequence with its
// bank and wave archives, the refusals that leave the handle without a player,
// the music layers on the music handle, the data-set start with its bank, the
// output option and a file's residency word.
#include <string>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "sound_fixture.h"
#include "src/sound/sound_entries.h"

namespace {

using ::testing::HasSubstr;

// The standard archive with sequences 1 (bank 1, whose wave archive has no
// record), 2 (a sequence whose data offset lies past its end) and 59 (the
// layered music), and group 47 (sequence 0 with its bank and waves).
Bytes music_archive() {
    SdatBuilder b = standard_sdat_builder();
    Bytes broken = make_sseq({0xFF, 0, 0, 0});
    sdat_put32(broken, 24, 0x10000);
    const u32 broken_file = b.add_file(broken);
    b.set_record(kSdatListSeq, 1, seq_record(SyntheticSdat::kSeq, 1, 100, 20, 30, 1));
    b.set_record(kSdatListSeq, 2, seq_record(broken_file, 0, 100, 20, 30, 1));
    b.set_record(kSdatListSeq, 59, seq_record(SyntheticSdat::kSeq, 0, 90, 44, 70, 3));
    b.set_record(kSdatListGroup, 47, group_record({{0, 7, 0}}));
    return b.build();
}

int free_players() { return snd_players().free.count; }

struct StartCase {
    s32 id;
    u32 started;
    bool player_kept;
};

TEST(MusicStart, ASequenceStartsWithItsBankAndWavesOrLeavesTheHandleFree) {
    const StartCase cases[] = {
        {0, 1, true},    // bank 0 with wave archive 0
        {1, 0, false},   // bank 1's wave archive is missing
        {2, 0, false},   // the sequence's data offset lies past its end
        {7, 0, false},   // no record
        {-1, 0, false},  // not a sequence number
    };
    ArchiveFile archive(music_archive());
    for (const StartCase& c : cases) {
        SoundRecord r;
        ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
            start_sound(archive.path);
            SndCmd::FlushAndWait();
            const int free_before = free_players();
            SndHandle handle{};
            out.values[0] = static_cast<u64>(Sound::StartMusic(&handle, c.id));
            out.values[1] = handle.player != nullptr;
            out.values[2] = static_cast<u64>(free_before - free_players());
            SndCmd::FlushAndWait();
            if (SndPlayerObject* p = handle.player) {
                const FakePlayer& f = fake_player(p->player_number);
                const u8* seq = SndArc_GetFileAddress(SyntheticSdat::kSeq);
                out.values[3] = f.sequence == seq + sdat_rd32(seq, 24);
                out.values[4] = f.bank == SndArc_GetFileAddress(SyntheticSdat::kBank0);
                out.values[5] = p->seq_number;
                out.values[6] = p->start_kind;
                out.values[7] = p->arc_volume;
                out.values[8] = p->state;
                out.values[9] = f.starts;
            }
        });
        EXPECT_SOUND_RAN(run, r);
        EXPECT_EQ(r.values[0], c.started) << c.id;
        EXPECT_EQ(r.values[1], c.player_kept ? 1u : 0u) << c.id;
        EXPECT_EQ(r.values[2], c.player_kept ? 1u : 0u) << c.id;
        if (c.player_kept) {
            EXPECT_EQ(r.values[3], 1u);
            EXPECT_EQ(r.values[4], 1u);
            EXPECT_EQ(r.values[5], static_cast<u64>(c.id));
            EXPECT_EQ(r.values[6], 1u);  // a sequence, not an archive entry
            EXPECT_EQ(r.values[7], 127u);
            EXPECT_EQ(r.values[8], u64{kSndPlayerPlaying});
            EXPECT_EQ(r.values[9], 1u);
        }
        if (c.id == 2) EXPECT_THAT(run.err, HasSubstr("sequence (its data starts past its end)")) << run.err;
    }
}

// Variant -> layer masks and volumes after the start on the music handle, and
// the track volumes the sequencer was told.
struct LayerCase {
    s32 sequence, variant;
    u16 mask0, mask1;
    s32 level0, level1;
    int track0_volume, track2_volume;
};

TEST(MusicStart, TheMusicHandleResetsItsLayersAndAppliesTheCurrentVariant) {
    const LayerCase cases[] = {
        {59, 0, 0x0003, 0x3FFC, 0x7F000, 0, 0, -723},
        {59, 1, 0x0003, 0x3FFC, 0, 0, -723, -723},
        {59, 2, 0x0003, 0x3FFC, 0x7F000, 0x7F000, 0, 0},
        {59, -1, 2, 3, 0x7F000, 0x7F000, 0, 0},  // no variant: the reset only
        {0, 0, 2, 3, 0x7F000, 0x7F000, 0, 0},    // the variant needs sequence 59
        {59, 5, 2, 3, 0x7F000, 0x7F000, 0, 0},   // variant 5 needs sequence 62
    };
    ArchiveFile archive(music_archive());
    for (const LayerCase& c : cases) {
        SoundRecord r;
        ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
            start_sound(archive.path);
            SndCmd::FlushAndWait();
            sound_entry_state().music_.musicLayerVariant = c.variant;
            SndTrackFade& layers = snd_players().track_fade;
            layers.step[0] = 0x1000;  // a fade under way is ended by the start
            out.values[0] = static_cast<u64>(Sound::StartMusic(&fake_music_handle(), c.sequence));
            SndCmd::FlushAndWait();
            out.values[1] = layers.mask[0];
            out.values[2] = layers.mask[1];
            out.values[3] = static_cast<u64>(layers.level[0]);
            out.values[4] = static_cast<u64>(layers.level[1]);
            out.values[5] = static_cast<u64>(layers.step[0]);
            const u32 n = fake_music_handle().player->player_number;
            out.values[6] = static_cast<u64>(static_cast<s64>(fake_player(n).tracks[0].volume));
            out.values[7] = static_cast<u64>(static_cast<s64>(fake_player(n).tracks[2].volume));
        });
        EXPECT_SOUND_RAN(run, r);
        const std::string at = "sequence " + std::to_string(c.sequence) + " variant " + std::to_string(c.variant);
        EXPECT_EQ(r.values[0], 1u) << at;
        EXPECT_EQ(r.values[1], c.mask0) << at;
        EXPECT_EQ(r.values[2], c.mask1) << at;
        EXPECT_EQ(r.values[3], static_cast<u64>(c.level0)) << at;
        EXPECT_EQ(r.values[4], static_cast<u64>(c.level1)) << at;
        EXPECT_EQ(r.values[5], 0u) << at;
        EXPECT_EQ(static_cast<s64>(r.values[6]), c.track0_volume) << at;
        EXPECT_EQ(static_cast<s64>(r.values[7]), c.track2_volume) << at;
    }
}

struct SequenceCase {
    s32 id;
    bool group_47;
    s32 loaded_group;
    u32 load_state;
    u32 bank_recorded;
};

TEST(SoundDataSet, OnlySet47LoadsAndRecordsItsBank) {
    const SequenceCase cases[] = {
        {47, true, 47, 0, 1},
        {47, false, 47, 0x80, 1},  // the load fails: marked, the bank still recorded
        {37, true, 0, 0, 0},       // any other set changes nothing
    };
    for (const SequenceCase& c : cases) {
        SdatBuilder b = standard_sdat_builder();
        if (c.group_47) b.set_record(kSdatListGroup, 47, group_record({{0, 7, 0}}));
        ArchiveFile archive(b.build());
        SoundRecord r;
        ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
            start_sound(archive.path);
            SndCmd::FlushAndWait();
            Sound::StartSequence(c.id);
            const SoundEntryState& s = sound_entry_state();
            out.values[0] = static_cast<u64>(s.loadedGroup);
            out.values[1] = s.loadState;
            out.values[2] = s.bankRecorded;
            out.values[3] = s.music_.soundBank;
        });
        EXPECT_SOUND_RAN(run, r);
        EXPECT_EQ(r.values[0], static_cast<u64>(c.loaded_group)) << c.id;
        EXPECT_EQ(r.values[1], c.load_state) << c.id;
        EXPECT_EQ(r.values[2], c.bank_recorded) << c.id;
        EXPECT_EQ(r.values[3], c.bank_recorded ? 32u : 0u) << c.id;
    }
}

TEST(SoundOutput, TheOptionIsStoredAndItsOutputDerivedWhileSoundRuns) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        SoundEntryState& s = sound_entry_state();
        // Before the sound starts only the option is kept.
        Sound::SetOutputMode(2);
        out.values[0] = Sound::GetOutputMode();
        out.values[1] = s.output;
        start_sound(archive.path);
        SndCmd::FlushAndWait();
        const u32 modes[] = {2, 0, 1, 3};
        for (int i = 0; i < 4; ++i) {
            Sound::SetOutputMode(modes[i]);
            out.values[2 + 3 * i] = Sound::GetOutputMode();
            out.values[3 + 3 * i] = s.output;
            out.values[4 + 3 * i] = s.type9Count;
        }
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 2u);
    EXPECT_EQ(r.values[1], 0u);
    const u64 expect[4][3] = {{2, 0, 4}, {0, 1, 4}, {1, 2, 4}, {1, 2, 4}};  // 3 is not an option
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.values[2 + 3 * i + k], expect[i][k]) << i << " " << k;
}

TEST(SoundResidency, TheResidentWordDecidesWhetherAFileIsServedOrReadAgain) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        start_sound(archive.path);
        SndCmd::FlushAndWait();
        const u32 file = SyntheticSdat::kSeq;
        u8* seated = SndArc_GetFileAddress(file);
        out.values[0] = seated != nullptr && SndArc::LoadSeqFile(file, snd_sound_heap()) == seated;
        // Not resident: the loader does not hand out the old copy (it reads
        // the file again, which this program's archive, held in memory, cannot).
        SndArc_SetFileAddress(file, nullptr);
        out.values[1] = SndArc_GetFileAddress(file) == nullptr;
        out.values[2] = SndArc::LoadSeqFile(file, snd_sound_heap()) != seated;
        // A block recorded as the resident copy is what every later request gets.
        static u8 copy[256];
        SndArc_SetFileAddress(file, copy);
        out.values[3] = SndArc::LoadSeqFile(file, snd_sound_heap()) == copy;
        out.values[4] = SndArc::LoadSeqFile(file, snd_sound_heap()) == copy;
        // A number past the FAT's count is ignored.
        SndArc_SetFileAddress(1000, copy);
        out.values[5] = SndArc_GetFileAddress(1000) == nullptr;
    });
    EXPECT_SOUND_RAN(run, r);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(r.values[i], 1u) << i;
}

}  // namespace
