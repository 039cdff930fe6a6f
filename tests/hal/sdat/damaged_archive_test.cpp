// A thousand randomly damaged sound archives, each opened by the host's reader
// and by the game's side of the library, and driven through every lookup, the
// residency seat, group loads, sound starts, the consumer and a frame drain.
// Under AddressSanitizer a read outside the archive's buffer (whose tail the
// reader poisons), outside the game's block copies (poisoned here) or outside
// any record fails the case; without it the case still catches crashes.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/snd_arc.h"
#include "hal/sdat/snd_command.h"
#include "hal/sdat/snd_heap.h"
#include "hal/sdat/snd_player.h"
#include "hal/sdat/sound.h"
#include "platform/low_arena.h"
#include "sound_fixture.h"
#include "tests/support/sdat_drive.h"

namespace {

constexpr int kArchives = 1000;

// Damage of the kinds a broken or hostile file carries: random bytes, words
// set to values near the file's size or to extremes, truncation, and words
// copied from elsewhere in the file (offsets that look plausible).
Bytes damage(const Bytes& good, std::mt19937& rng) {
    Bytes b = good;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        if (b.size() < 8) break;
        const std::size_t at = rng() % (b.size() - 4);
        switch (rng() % 6) {
        case 0: b[at] = static_cast<u8>(rng()); break;
        case 1: sdat_put32(b, at & ~std::size_t(3), static_cast<u32>(b.size() - rng() % 64)); break;
        case 2: sdat_put32(b, at & ~std::size_t(3), static_cast<u32>(b.size() + rng() % 64)); break;
        case 3: {
            const u32 extremes[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFu, 0x10000u};
            sdat_put32(b, at & ~std::size_t(3), extremes[rng() % 7]);
            break;
        }
        case 4: b.resize(rng() % b.size()); break;
        default: {
            const std::size_t from = rng() % (b.size() - 4);
            sdat_put32(b, at & ~std::size_t(3), sdat_rd32(b.data(), static_cast<u32>(from)));
            break;
        }
        }
    }
    return b;
}

TEST(DamagedArchives, AThousandNeverReadOutsideTheArchiveOrItsCopies) {
    TempDir dir;
    const std::string good_path = dir.file("good.sdat");
    const std::string path = dir.file("sound_data.sdat");
    ASSERT_TRUE(write_bytes(good_path, synthetic_sdat().bytes));
    ASSERT_TRUE(write_bytes(path, synthetic_sdat().bytes));
    SoundRecord r;
    ChildRun run = run_sound(
        {{"VORNAX_SDAT", path}}, r,
        [&](SoundRecord& out) {
            start_sound(good_path);
            SndHeap* heap = snd_sound_heap();
            if (!heap) return;
            std::mt19937 rng(44);
            u64 opened = 0, refused = 0;
            for (int n = 0; n < kArchives; ++n) {
                const Bytes bytes = damage(synthetic_sdat().bytes, rng);
                if (!write_bytes(path, bytes)) return;
                sdat_reset_for_tests();
                if (sdat_open()) ++opened;
                else ++refused;
                sdat_drive_reader();

                SdatGameCopy copy;
                copy.make(bytes.data(), bytes.size());
                SndArc_SetCurrent(&copy.record);
                sdat_seat_residency();
                sdat_drive_game(heap);
                // As after a restore in a process that never seated: the host's
                // own record is the game's current archive.
                SndArc_SetCurrent(const_cast<SdatArchive*>(&sdat_archive_record()));
                sdat_drive_game(heap);
                SndArc_SetCurrent(nullptr);
                copy.release();
            }
            out.values[0] = opened;
            out.values[1] = refused;
            out.values[2] = 1;
        },
        600);
    EXPECT_SOUND_RAN(run, r);
    std::printf("damaged archives: %llu opened, %llu refused\n", static_cast<unsigned long long>(r.values[0]),
                static_cast<unsigned long long>(r.values[1]));
    EXPECT_EQ(r.values[2], 1u) << "the sound heap was not made";
    EXPECT_EQ(r.values[0] + r.values[1], static_cast<u64>(kArchives));
    // The damage reaches both outcomes: some archives still open, some are refused.
    EXPECT_GT(r.values[0], 100u);
    EXPECT_GT(r.values[1], 100u);
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("AddressSanitizer")));
}

}  // namespace
