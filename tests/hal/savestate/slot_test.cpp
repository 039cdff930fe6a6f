// The in-memory slot and the keys: a restore puts back all three ranges byte
// for byte (the open save file excepted), a second load restores the same
// world again, and every refusal leaves the world as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "hal/memory/host_arena.h"
#include "hal/savestate/savestate.h"
#include "platform/env.h"
#include "qvo/io/io.h"
#include "src/cutscene/tarko_script.h"
#include "tests/hal/savestate/world.h"
#include "tests/support/fresh_process.h"

namespace {

// Fills and reloads the in-memory slot through the key entry points and through the plain slot
// calls, comparing copies of the arena, image and hardware bytes taken around each step. Every
// case runs in a fresh process and sets the arena size before ss_build_world, so slot contents and
// environment switches do not carry over between cases. The last two cases check the helpers for
// hashing the hardware stores and for telling which range an address lies in.
TEST(SavestateSlot, ALoadPutsBackAllThreeRangesWholeAndKeepsTheOpenSaveFile) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        ss_build_world(1, 2);
        c.expect(io_hw_image_size() != 0, "the hardware stores are held");
        const u32 saved_cursor = host_arena_low();
        c.expect(savestate_key_save("F8", false), "F8 fills the slot");
        // The save stamps the timer record into the image before copying it.
        const SsRanges saved = ss_ranges();
        c.eq(std::string(savestate_status_text()), std::string("state saved for THIS RUN (F9 loads it)"), "F8 status");

        // The seeds differ, 50 then 51, so the second load starts from other bytes and still has
        // to reach the same saved world. That holds only if the first load neither empties nor
        // alters the slot.
        for (unsigned round = 0; round < 2; ++round) {
            ss_scribble(50 + round);
            // Taken after the scribble, because F9 must keep the block as it was just before the
            // load, not as it was at F8.
            const std::vector<u8> block(ss_save_block(),
                                        ss_save_block() + kSsSaveBlockBytes);
            c.expect(!(ss_ranges() == saved), "the world changed");
            StderrCapture err;
            c.expect(savestate_key_load(), "F9 restores");
            const std::string log = err.text();
            c.eq(std::string(savestate_status_text()), std::string("state loaded"), "F9 status");
            c.contains(log, "the snapshot held an older copy of it", "the save block differed");
            SsRanges now = ss_ranges();
            c.expect(std::memcmp(ss_save_block(), block.data(), block.size()) == 0,
                     "the open save file is the one from before the load");
            // Apart from the save block, the image is the saved one.
            const std::size_t at = ss_save_block() - ss_image();
            // The save block is the one permitted difference. Patching it in this copy, not in the
            // live image, lets the whole image be compared exactly.
            std::memcpy(now.image.data() + at, saved.image.data() + at, block.size());
            c.expect(now.arena == saved.arena, "arena byte-identical");
            c.expect(now.image == saved.image, "image byte-identical: " + ss_first_difference(now.image, saved.image));
            c.expect(now.hw == saved.hw, "hardware stores byte-identical");
            c.eq_hex(host_arena_low(), saved_cursor, "arena cursor");
            c.expect(savestate_exists(), "the slot stays full");
        }
    });
}

TEST(SavestateSlot, RefusalsLeaveTheWorldAsItWas) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        const std::string places = "/tmp/vornax-ss-refusals-" + std::to_string(::getpid());
        // Folder and instance both carry the process id, so the later check for a disk file cannot
        // meet one from another run.
        ss_use_places(places, "refusals" + std::to_string(::getpid()));
        ss_build_world(3, 1);
        SsRanges before = ss_ranges();
        {
            StderrCapture err;
            // F9 turns to the disk state when the slot is empty, so this refusal needs both to be
            // missing.
            c.expect(!savestate_key_load(), "F9 with nothing saved");
            c.eq(std::string(savestate_status_text()), std::string("no state saved yet (F8 saves)"), "status");
            c.expect(!savestate_load_memory(), "the slot restore refuses");
            c.contains(err.text(), "[savestate] no saved state; load is a no-op", "log");
        }
        c.expect(ss_ranges() == before, "an empty slot changes nothing");

        // With false the save stays in memory, so a disk file found later could only come from the
        // refused F8.
        c.expect(savestate_key_save("F8", false), "a first save");
        ss_scribble(9);
        // A cutscene script runs (its word is the image's): F8 writes neither
        // the slot nor the disk.
        cutscene_running_word() = 0x02100000;
        // Taken again once the running word is set, since that word is part of the image and would
        // otherwise show up as a change.
        before = ss_ranges();
        {
            StderrCapture err;
            c.expect(!savestate_key_save("F8", true), "F8 during a cutscene");
            c.contains(err.text(), "F8 refused: a cutscene script is running", "log");
        }
        c.eq(std::string(savestate_status_text()), std::string("no save states during cutscenes"), "status");
        c.expect(ss_ranges() == before, "the refused save changed nothing");
        c.expect(!savestate_disk_exists(), "no file was written");
        cutscene_running_word() = 0;
        c.expect(savestate_load_memory(), "the earlier slot is still there");
        // Had the refused F8 overwritten the slot, the load would have brought back exactly the
        // world in `before`.
        c.expect(!(ss_ranges() == before), "and it is the earlier world");
    });
}

// The first hook copies the guarded bytes out and the second writes them back. With the switch
// set, a byte saved as 7 and then raised to 8 is still 8 after the load; without it the load
// returns it to 7.
TEST(SavestateSlot, TheGuardSwitchKeepsTheOneShotGuardsOutOfTheRollBack) {
    struct Case {
        bool no_rollguard;
        bool guards_keep_their_new_value;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([k](Checks& c) {
            env_set("VORNAX_HOST_ARENA_MB", "1");
            if (k.no_rollguard) env_set("VORNAX_SS_NO_ROLLGUARD", "1");
            // Static, so the hooks can use it without a capture, and a host variable, so the
            // restore does not overwrite it.
            static u8 aside[64];
            savestate_set_guard_hooks([] { std::memcpy(aside, vx_test_savestate_world.scratch, sizeof aside); },
                                      [] { std::memcpy(vx_test_savestate_world.scratch, aside, sizeof aside); });
            ss_build_world(4, 0);
            const u8 at_save = vx_test_savestate_world.scratch[0];
            c.expect(savestate_save_memory() == 1, "saved");
            vx_test_savestate_world.scratch[0] = static_cast<u8>(at_save + 1);
            c.expect(savestate_load_memory() == 1, "restored");
            c.eq(int{vx_test_savestate_world.scratch[0]}, k.guards_keep_their_new_value ? at_save + 1 : at_save,
                 "the guarded byte");
        });
    }
}

TEST(SavestateSlot, TheHardwareHashFollowsTheStoresAndIsZeroWithoutThem) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        ss_build_world(5, 0);
        const u64 first = savestate_hw_hash();
        c.expect(first != 0, "a hash");
        c.eq_hex(savestate_hw_hash(), first, "the same stores hash the same");
        // Flipping a bit changes the byte whatever value the built world put there, which storing
        // a constant would not ensure.
        reinterpret_cast<u8*>(std::uintptr_t{0x07000000})[3] ^= 1;
        c.expect(savestate_hw_hash() != first, "one OAM byte changes it");
    });
}

// The codes are 0 for host memory, 1 for the image and 2 for the arena. Ranges exclude their end,
// so base plus size already counts as host.
TEST(SavestateSlot, ClassifyNamesWhereAnAddressLies) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        static int host_word = 0;
        c.eq(savestate_classify(&host_word), 0, "a host global");
        c.eq(savestate_classify(ss_image()), 1, "the image");
        c.eq(savestate_classify(ss_arena_base() + 8), 2, "the arena");
        c.eq(savestate_classify(ss_arena_base() + ss_arena_size()), 0, "the arena's end");
        c.expect(savestate_captures(ss_image(), static_cast<unsigned>(ss_image_size())), "the whole image");
        // The start lies inside the image but the last byte falls just past it, so the check must
        // cover the whole span.
        c.expect(!savestate_captures(ss_image() + 1, static_cast<unsigned>(ss_image_size())), "one past its end");
    });
}

}  // namespace
