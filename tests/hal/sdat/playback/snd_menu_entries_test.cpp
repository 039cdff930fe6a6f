// The sound engine's entry points for the front end: a sequence started with
// an archive bank plays on its player with the bank's wave archives linked,
// the player's volume is clamped, a stop ends it, and every start the archive
// cannot serve is refused with the player left silent.

#include <vector>

#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_menu_entries.h"
#include "hal/sdat/sseq.h"
#include "tests/hal/sdat/sound_fixture.h"

namespace {

const Bytes kStream = {0x3C, 100, 48, 0xFF};

// The standard archive with a third bank record that names a sequence file.
Bytes archive_with_a_false_bank() {
    SdatBuilder s = standard_sdat_builder();
    s.set_record(kSdatListBank, 2, bank_record(SyntheticSdat::kSeq, 0, 0xFFFF, 0xFFFF, 0xFFFF));
    return s.build();
}

}  // namespace

TEST(SoundMenuEntries, ASequenceStartsWithItsBankAndStopsAndItsVolumeIsClamped) {
    ArchiveFile archive;
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        out.values[0] = static_cast<u64>(sdat_open());
        const u8* bank = sdat_file_data(SyntheticSdat::kBank0);
        out.values[10] = sdat_rd32(bank, 24);
        out.values[1] = snd_sequence_start(14, kStream.data(), static_cast<u32>(kStream.size()), 0);
        const SseqPlayer& p = sseq_player(14);
        out.values[2] = (sseq_active_players() >> 14) & 1;
        out.values[3] = p.bank == bank;
        out.values[4] = p.size;
        // The bank's wave-archive link slot 0 now points at the wave archive.
        out.values[5] = sdat_rd32(bank, 24) != 0;
        snd_player_set_volume(14, 200);
        out.values[6] = static_cast<u64>(sseq_player(14).volume);
        snd_player_set_volume(14, -5);
        out.values[7] = static_cast<u64>(sseq_player(14).volume);
        snd_player_set_volume(14, 90);
        out.values[8] = static_cast<u64>(sseq_player(14).volume);
        snd_player_stop(14);
        out.values[9] = (sseq_active_players() >> 14) & 1;
        snd_player_stop(16);  // ignored
        snd_player_set_volume(-1, 50);
    });
    EXPECT_SOUND_RAN(run, r);
    EXPECT_EQ(r.values[0], 1u);
    EXPECT_EQ(r.values[1], 1u) << run.err;
    EXPECT_EQ(r.values[2], 1u);
    EXPECT_EQ(r.values[3], 1u);
    EXPECT_EQ(r.values[4], kStream.size());
    EXPECT_EQ(r.values[10], 0u) << "the bank's link slot starts empty";
    EXPECT_EQ(r.values[5], 1u) << "the bank's wave archive is linked";
    EXPECT_EQ(r.values[6], 127u);
    EXPECT_EQ(r.values[7], 0u);
    EXPECT_EQ(r.values[8], 90u);
    EXPECT_EQ(r.values[9], 0u);
}

TEST(SoundMenuEntries, StartsTheArchiveCannotServeAreRefused) {
    struct Case {
        const char* name;
        int player;
        bool data;
        u32 length;
        int bank;
    };
    const std::vector<Case> cases = {
        {"player 16", 16, true, 4, 0},       {"player -1", -1, true, 4, 0},     {"no data", 3, false, 4, 0},
        {"no length", 3, true, 0, 0},        {"no such bank", 3, true, 4, 9},   {"negative bank", 3, true, 4, -1},
        {"bank file not SBNK", 3, true, 4, 2},
    };
    ArchiveFile archive(archive_with_a_false_bank());
    SoundRecord r;
    ChildRun run = run_sound(archive.env(), r, [&](SoundRecord& out) {
        out.values[255] = static_cast<u64>(sdat_open());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            out.values[2 * i] = snd_sequence_start(c.player, c.data ? kStream.data() : nullptr, c.length, c.bank);
            out.values[2 * i + 1] = sseq_active_players();
        }
        // The archive's own second bank starts.
        out.values[100] = snd_sequence_start(5, kStream.data(), static_cast<u32>(kStream.size()), 1);
    });
    EXPECT_SOUND_RAN(run, r);
    ASSERT_EQ(r.values[255], 1u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.values[2 * i], 0u) << cases[i].name;
        EXPECT_EQ(r.values[2 * i + 1], 0u) << cases[i].name << ": a player sounds";
    }
    EXPECT_EQ(r.values[100], 1u);
}
