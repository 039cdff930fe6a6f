// After a restore: the reseat moves the frame loop's references onto the
// restored world's objects, the census compares them, and the scans find a
// planted dead pointer and a host word into the arena.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "hal/savestate/savestate.h"
#include "platform/env.h"
#include "platform/fixed_memory.h"
#include "src/collision/bgw.h"
#include "src/player/player.h"
#include "src/stage/stage.h"
#include "tests/hal/savestate/world.h"
#include "tests/support/fresh_process.h"

namespace {

struct HostSide {
    void* player = nullptr;
    void* camera = nullptr;
    void* controlled = nullptr;
    int character = 0, requested = 0, camera_mode = 0;
    void* stage = nullptr;
    SavestateHostRefs refs() {
        SavestateHostRefs r;
        r.stage = &stage;
        r.player = &player;
        r.camera = &camera;
        r.controlled = &controlled;
        r.character = &character;
        r.requested_character = &requested;
        r.camera_mode = &camera_mode;
        return r;
    }
};

void* world_player_now() { return reinterpret_cast<void*>(std::uintptr_t{data_0209f394()[0]}); }
void* world_camera_now() { return reinterpret_cast<void*>(std::uintptr_t{vx_test_savestate_world.camera}); }

TEST(SavestateReseat, ARestoreFromAnotherLevelMovesTheHostReferences) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        static HostSide host;
        savestate_register_context(host.refs());
        ss_build_world(61, 3, true, true);  // the saved level: its objects at the second places
        c.expect(savestate_save_memory() == 1, "saved");
        void* saved_player = world_player_now();
        void* saved_camera = world_camera_now();
        ss_build_world(62, 1);  // another level is running now
        host.player = host.controlled = world_player_now();
        host.camera = world_camera_now();
        host.character = host.requested = 1;
        c.expect(host.player != saved_player, "the levels' players differ");
        c.expect(savestate_load_memory() == 1, "restored");
        StderrCapture err;
        savestate_census("after an F9 restore", host.player, host.camera);
        savestate_reseat("after an F9 restore");
        const std::string log = err.text();
        c.contains(log, "[ss-census]   player: host", "the census line");
        c.contains(log, "-- DIVERGED", "before the reseat the host diverged");
        c.contains(log, "[ss-reseat] after an F9 restore: player ", "the reseat line");
        c.expect(host.player == saved_player, "host Player moved");
        c.expect(host.controlled == saved_player, "the controlled player moved");
        c.expect(host.camera == saved_camera, "host Camera moved");
        c.eq(host.character, 3, "the character cycle follows the restored Player");
        c.eq(host.requested, 3, "and its request");

        StderrCapture again;
        savestate_census("a second time", host.player, host.camera);
        savestate_reseat("a second time");
        const std::string second = again.text();
        c.contains(second, "both already the world's own", "nothing to move");
        c.contains(second, "-- agree", "the census agrees");
    });
}

// The restored world's collision list lost the Stage's mesh (as a world whose
// list was saved before the mesh was seated would): the reseat seats it
// again in its own slot, and a Stage with no loaded mesh changes nothing.
TEST(SavestateReseat, TheCollisionWorldPointsAtTheStagesMeshAgain) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        static HostSide host;
        savestate_register_context(host.refs());
        collision_world_reset_for_tests();
        static void* block = low_map(sizeof(Stage));
        std::memset(block, 0, sizeof(Stage));
        Stage* stage = static_cast<Stage*>(block);
        dBgW_Kc* mesh = new (&stage->mCollision) dBgW_Kc();
        static const u32 kcl_bytes[16] = {};
        mesh->file = reinterpret_cast<const KclFile*>(kcl_bytes);
        static dBgW_Kc other;  // an actor's mesh in slot 0
        dBgW::Register(&other, nullptr);
        dBgW::Register(mesh, nullptr);
        c.eq(int(mesh->listSlot), 1, "the Stage's mesh in slot 1");
        host.stage = stage;
        ss_build_world(64, 2, true, true);
        c.expect(savestate_save_memory() == 1, "saved");
        ss_build_world(65, 1);
        host.player = host.controlled = world_player_now();
        host.camera = world_camera_now();
        c.expect(savestate_load_memory() == 1, "restored");
        collision_world()[1] = nullptr;
        savestate_reseat("after an F9 restore");
        c.expect(collision_world()[1].get() == mesh, "the collision world points at the Stage's mesh");
        c.expect(collision_world()[0].get() == &other, "the other mesh keeps its slot");
        // Without a loaded mesh there is nothing to point at.
        mesh->file = nullptr;
        collision_world()[1] = nullptr;
        host.player = host.camera = nullptr;
        savestate_reseat("again");
        c.expect(collision_world()[1].get() == nullptr, "left alone");
    });
}

TEST(SavestateReseat, TheSwitchLeavesTheHostReferencesAlone) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        env_set("VORNAX_SS_NO_RESEAT", "1");
        static HostSide host;
        savestate_register_context(host.refs());
        ss_build_world(63, 2);
        StderrCapture err;
        savestate_reseat("after an F9 restore");
        c.contains(err.text(), "VORNAX_SS_NO_RESEAT=1, host pointers left as they were", "the line");
        c.expect(host.player == nullptr && host.camera == nullptr, "untouched");
    });
}

TEST(SavestateCensus, ItsLevelSwitchDecidesWhatIsPrinted) {
    struct Case {
        const char* value;  // null: unset
        bool summary, scans;
    } cases[] = {{nullptr, true, false}, {"0", false, false}, {"1", true, false}, {"2", true, true}};
    for (const Case& k : cases) {
        EXPECT_IN_FRESH_PROCESS([k](Checks& c) {
            env_set("VORNAX_HOST_ARENA_MB", "1");
            if (k.value) env_set("VORNAX_SS_CENSUS", k.value);
            ss_build_world(64, 0);
            StderrCapture err;
            savestate_census("after an F9 restore", world_player_now(), world_camera_now());
            const std::string log = err.text();
            c.eq(log.find("[ss-census] after an F9 restore") != std::string::npos, k.summary, "summary");
            c.eq(log.find("[ss-scan]") != std::string::npos, k.scans, "dead-word scan");
            c.eq(log.find("[ss-rscan]") != std::string::npos, k.scans, "host-reference scan");
        });
    }
}

TEST(SavestateScan, APlantedHeapPointerIsReportedAndConsoleWordsAreNot) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        ss_build_world(65, 0);
        std::memset(vx_test_savestate_world.scratch, 0, sizeof vx_test_savestate_world.scratch);
        std::memset(ss_save_block(), 0, kSsSaveBlockBytes);
        StderrCapture before_plant;
        const int base_count = savestate_scan_dead_words("clean", 0);
        before_plant.text();
        // A console address and a small word are never dead.
        const u32 console_word = 0x02004000, small = 0x0000FFFF;
        std::memcpy(vx_test_savestate_world.scratch, &console_word, 4);
        std::memcpy(vx_test_savestate_world.scratch + 4, &small, 4);
        c.eq(savestate_scan_dead_words("console words", 0), base_count, "no new dead words");
        // A pointer into this process's own private memory does not survive
        // into another.
        const std::uintptr_t host_block = 0x40000000;
        c.expect(fixed_reserve(host_block, 0x1000, MemProt::ReadWrite), "a private block below 4 GiB");
        const auto address = static_cast<u32>(host_block + 0x40);
        vx_test_savestate_world.planted = address;
        StderrCapture err;
        c.eq(savestate_scan_dead_words("planted", 1000), base_count + 1, "the planted word is counted");
        char line[96];
        std::snprintf(line, sizeof line, ".qvstate+0x%06zx = %08x -- host memory, DEAD in the next process",
                      static_cast<std::size_t>(reinterpret_cast<u8*>(&vx_test_savestate_world.planted) - ss_image()),
                      address);
        c.contains(err.text(), line, "its line");
    });
}

// The count of the dead-word scan's summary line for `label`, or -1.
int dead_count(const std::string& log, const std::string& label) {
    const std::string head = "[ss-scan] " + label + ": ";
    const std::size_t at = log.find(head);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + head.size());
}

// The frame loop's order after a restore from another level: the census at
// level 2, then the reseat. The saved world captured a word of this process's
// private memory; the census's scan reports it, and the reseat still moves the
// host references.
TEST(SavestateCensus, AfterARestoreFromAnotherLevelItReportsAPlantedDeadPointer) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        env_set("VORNAX_SS_CENSUS", "2");
        static HostSide host;
        savestate_register_context(host.refs());
        const std::uintptr_t host_block = 0x41000000;
        c.expect(fixed_reserve(host_block, 0x1000, MemProt::ReadWrite), "a private block below 4 GiB");
        ss_build_world(66, 2, true, true);  // the saved level
        const auto address = static_cast<u32>(host_block + 0x80);
        vx_test_savestate_world.planted = address;
        c.expect(savestate_save_memory() == 1, "saved");
        void* saved_player = world_player_now();
        ss_build_world(67, 1);  // another level is running now, with nothing planted
        vx_test_savestate_world.planted = 0;
        host.player = host.controlled = world_player_now();
        host.camera = world_camera_now();
        c.expect(savestate_load_memory() == 1, "restored");
        StderrCapture err;
        savestate_census("after an F9 restore", host.player, host.camera);
        savestate_reseat("after an F9 restore");
        const std::string log = err.text();
        c.contains(log, "-- DIVERGED", "the census saw the host references diverge");
        c.contains(log, "[ss-reseat] after an F9 restore: player ", "the reseat ran after it");
        c.expect(host.player == saved_player, "host Player moved");
        c.eq(host.character, 2, "the character cycle follows the restored Player");
        // The census's scan counts the planted word: the same census over the
        // restored world less that one word counts one fewer (its detail lines
        // stop at 24, and the synthetic world's random bytes fill them).
        c.eq_hex(vx_test_savestate_world.planted, address, "the restore brought the planted word back");
        const int with_plant = dead_count(log, "after an F9 restore");
        vx_test_savestate_world.planted = 0;
        StderrCapture again;
        savestate_census("less the planted word", host.player, host.camera);
        const int without = dead_count(again.text(), "less the planted word");
        c.expect(with_plant > 0, "the census printed its scan's count");
        c.eq(with_plant, without + 1, "the planted word is counted");
    });
}

// A host global that holds an arena address, as a stale reference would.
u32 g_ss_host_reference = 0;

TEST(SavestateScan, AHostWordIntoTheArenaIsFound) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        env_set("VORNAX_HOST_ARENA_MB", "1");
        ss_build_world(66, 0);
        char address[16];
        std::snprintf(address, sizeof address, "(%08zx)", static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(&g_ss_host_reference)));
        StderrCapture first;
        const int before = savestate_scan_host_refs("before", 1000);
        c.expect(first.text().find(address) == std::string::npos, "the word is not listed before it points in");
        g_ss_host_reference = static_cast<u32>(reinterpret_cast<std::uintptr_t>(ss_arena_base()) + 0x100);
        StderrCapture err;
        // The sanitizer runtime's own storage lies among the program's writable
        // sections and now and then holds a value inside the arena, so the
        // count may grow by more than the planted word.
        c.expect(savestate_scan_host_refs("after", 1000) >= before + 1, "at least one more host word");
        c.contains(err.text(), address, "its line names the word's address");
    });
}

}  // namespace
