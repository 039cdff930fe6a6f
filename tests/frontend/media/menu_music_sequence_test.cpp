// The menu music's start of a sequence on a synthetic sound archive: it plays
// on its player with the bank at the given volume; a bank the archive does not
// hold as an SBNK file is refused before the player is touched, so what played
// goes on.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/menu/menu_services.h"
#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sseq.h"
#include "platform/env.h"
#include "tests/support/fresh_process.h"
#include "tests/support/run_vornax.h"
#include "tests/support/synthetic_sdat.h"

namespace {

const std::vector<u8> kStream = {0x3C, 100, 48, 0xFF};

TEST(MenuMusicSequence, PlaysWithItsBankAndVolumeAndARefusedBankLeavesThePlayerAlone) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        TempDir dir;
        c.expect(write_bytes(dir.file("sound_data.sdat"), synthetic_sdat().bytes), "the archive is written");
        env_set("VORNAX_SDAT", dir.file("sound_data.sdat").c_str());
        env_set("VORNAX_NO_AUDIO", "1");
        c.expect(sdat_open() == 1, "the archive opens");
        c.expect(menu_music_play_sequence(15, kStream.data(), static_cast<u32>(kStream.size()), 0, 90), "started");
        c.eq((sseq_active_players() >> 15) & 1, 1u, "player 15 plays");
        c.eq(sseq_player(15).volume, 90, "at its volume");
        for (int bank : {9, -1, 5 + 100})
            c.expect(!menu_music_play_sequence(15, kStream.data(), static_cast<u32>(kStream.size()), bank, 50),
                     "bank " + std::to_string(bank) + " refused");
        c.eq((sseq_active_players() >> 15) & 1, 1u, "the refused starts left the player playing");
        c.eq(sseq_player(15).volume, 90, "and its volume");
    });
}

}  // namespace
