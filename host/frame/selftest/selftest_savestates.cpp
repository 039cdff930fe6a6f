// The scripted savestate steps of self-test runs: the save, the held
// message-lock word, the load and the roll-back checks with their exit codes.
#include "host/frame/selftest/selftest.h"

#include <cstdio>
#include <cstdlib>

#include "hal/savestate/savestate.h"
#include "hosting/romdata/game_data.h"
#include "host/frame/frame_loop_services.h"
#include "host/frame/frame_pass.h"
#include "host/frame/selftest/selftest_services.h"
#include "host/frame/world/world_render.h"
#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "platform/env.h"
#include "render/capture/bitmap_writer.h"

namespace {
struct MessageLockWord {
    u32 word;
};
}  // namespace

// The game's message-lock word (data_0209d660): a game word in the console
// image, which is what the check proves a load rolls back.
VX_IMAGE_BAND_OBJECT(MessageLockWord, vx_message_lock, 16);

// Returns a reference, so the script both reads the live word and writes to it through this call.
u32& data_0209d660() { return vx_message_lock.word; }

namespace {

// The scripted savestate settings, read on the first pass of a self-test.
struct SavestateScript {
    // Guards read_script, so the settings are taken from the environment only once.
    bool read = false;
    // -1 means the step is not asked for; 0 is a valid frame.
    long save_frame = -1, load_frame = -1;
    bool lock = false, assert_on = false, disk = false, expect_mount = false;
    // The hardware hash to expect when this run loads a state it did not save itself; 0 means none
    // was given.
    u64 expect_hw = 0;
    // 1 or more logs the watched overlay values, and 2 or more also makes a failed roll-back of
    // the halfword end the run.
    long watch = 0;
    // What the scripted save took.
    bool saved = false;
    u32 saved_lock = 0;
    u64 saved_hw = 0;
    // Filled by the scripted save only when the watch is on.
    u16 saved_gap = 0;
    // The watched values of the last pass.
    bool watched = false;
    u16 last_gap = 0, last_id = 0;
};
SavestateScript g_script;

// An unset variable gives -1. Text that does not start with a number gives 0 from strtol, which
// means frame 0.
long frame_switch(const char* name) {
    const char* value = env_get(name);
    if (!value) return -1;
    return std::strtol(value, nullptr, 10);
}

void read_script() {
    SavestateScript& s = g_script;
    s.read = true;
    s.save_frame = frame_switch("VORNAX_SS_SAVE");
    s.load_frame = frame_switch("VORNAX_SS_LOAD");
    s.lock = switch_present("VORNAX_SS_LOCK");
    s.assert_on = switch_present("VORNAX_SS_ASSERT");
    s.disk = switch_present("VORNAX_SS_DISK");
    s.expect_mount = switch_present("VORNAX_SS_EXPECT_MOUNT");
    // Read as hexadecimal, the form in which the save and load lines print the hash, so a value
    // can be copied from one run's log to the next.
    if (const char* hw = env_get("VORNAX_SS_EXPECT_HW")) s.expect_hw = std::strtoull(hw, nullptr, 16);
    s.watch = switch_number("VORNAX_SS_WATCH_FLAG");
}

// A failed check: the picture beside the program, then the loop's exit code.
int fail(int code) {
    // Failing to write the picture is only reported; the caller still gets the code of the check
    // that failed.
    u32* picture = host_picture();
    if (!picture || !ppu_write_bmp(kSelftestPicture, picture))
        std::fprintf(stderr, "[ss-repro] could not write %s\n", kSelftestPicture);
    // Pushes the failure text out before the loop ends the run with this code.
    std::fflush(stderr);
    return code;
}

// Markers for the start and end of the section; only their addresses matter, which is why they are
// declared as arrays.
extern "C" u8 vornax_qvstate_begin[];
extern "C" u8 vornax_qvstate_end[];

// What the watch mode watches in the castle overlay's data, under the game
// data's keys: the halfword at port_ov009_gap_0211222c+12 (console address
// 0x02112238), and the water animation's record and its id (null while no set
// binds them: the overlay not mounted or its patch pass not run).
const u16* ss_watch_gap_halfword() {
    const DataTable<const u16> gap = data_table<const u16>("selftest.watch.castle_gap");
    // Row 6 of a halfword table is byte offset 12. A table too short to hold it, or not bound,
    // gives null.
    return gap.count > 6 ? &gap.rows[6] : nullptr;
}
const u8* ss_watch_water_record() { return data_binding<const u8>("selftest.watch.castle_water_record"); }
const u16* ss_watch_water_id() { return data_binding<const u16>("selftest.watch.castle_water_id"); }

// The whole range must lie inside the section; one that begins inside and runs past the end does
// not count.
bool in_qvstate(const void* p, unsigned bytes) {
    const auto* b = static_cast<const u8*>(p);
    return b >= vornax_qvstate_begin && b + bytes <= vornax_qvstate_end;
}

const char* block_text(const void* p, unsigned bytes) {
    return p && (in_qvstate(p, bytes) || savestate_captures(p, bytes)) ? "captured" : "NOT CAPTURED";
}

// Checks the section before the arena so that the text names where the storage lives. Null counts
// as not captured.
const char* storage_text(const void* p, unsigned bytes) {
    if (p && in_qvstate(p, bytes)) return "in .qvstate (captured)";
    if (p && savestate_captures(p, bytes)) return "in the arena (captured)";
    return "NOT CAPTURED";
}

// Reads 32 bytes of the record, so a bound record must be at least that long.
void record_dump(const char* label) {
    const u8* record = ss_watch_water_record();
    if (!record) {
        std::fprintf(stderr, "[ss-flag] %s: pointer is NULL (the mount's patch pass did not run)\n", label);
        return;
    }
    std::fprintf(stderr, "[ss-flag] %s: record at %p =", label, static_cast<const void*>(record));
    for (int i = 0; i < 32; ++i) std::fprintf(stderr, " %02x", record[i]);
    std::fprintf(stderr, "\n");
}

// The watched halfword's and the water id's changes since the last pass.
void watch_pass(SavestateScript& s, int f) {
    const u16* gap = ss_watch_gap_halfword();
    const u16* id = ss_watch_water_id();
    // An unbound value reads as 0, so mounting or unmounting the overlay can itself show up as a
    // change from or to 0000.
    const u16 gap_now = gap ? *gap : 0, id_now = id ? *id : 0;
    // The first pass only fills in the last values, since there is nothing to compare them with.
    if (s.watched && gap_now != s.last_gap)
        std::fprintf(stderr, "[ss-gap] f%d port_ov009_gap_0211222c+12 %04x -> %04x, block %s\n", f, s.last_gap, gap_now,
                     block_text(gap, 2));
    if (s.watched && id_now != s.last_id) {
        std::fprintf(stderr, "[ss-flag] f%d ov009 water-anim id %04x -> %04x, storage %s\n", f, s.last_id, id_now,
                     storage_text(id, 2));
        record_dump("water-anim record");
    }
    s.watched = true;
    s.last_gap = gap_now;
    s.last_id = id_now;
}

}  // namespace

// Runs once per pass in a fixed order: watch, save, lock, load and its checks. Returns 0 to carry
// on, or an exit code for the loop: 3 for the lock word, 4 for the hardware hash, 5 for a test
// that proved nothing, 6 for the watched halfword.
int selftest_savestate_steps(FramePass& pass) {
    if (!g_script.read) read_script();
    SavestateScript& s = g_script;
    StartupState& state = pass.state;
    int f = static_cast<int>(state.frame);
    // Comes before the save and the load, so a change made by a load is logged on the following
    // pass.
    if (s.watch > 0) watch_pass(s, f);

    if (s.save_frame >= 0 && f == s.save_frame) {
        // A refused save leaves `saved` false, so the lock is not forced and the later lock check
        // is skipped.
        if (!savestate_key_save("the scripted VORNAX_SS_SAVE", s.disk)) {
            std::fprintf(stderr, "[ss-repro] f%d save: refused, nothing written\n", f);
        } else {
            s.saved = true;
            savestate_census("at the scripted VORNAX_SS_SAVE", state.player, state.camera);
            const char* disk = s.disk ? savestate_disk_written() : nullptr;
            std::fprintf(stderr, "[ss-repro] f%d disk write: %s\n", f, disk ? disk : "SKIPPED/FAILED");
            // The hash and the lock word are taken in the same pass as the save, before the game
            // can change them; the load is measured against these two.
            s.saved_hw = savestate_hw_hash();
            s.saved_lock = data_0209d660();
            std::fprintf(stderr, "[ss-repro] f%d save: msglock(d660)=%u hw=%016llx\n", f, s.saved_lock,
                         static_cast<unsigned long long>(s.saved_hw));
            if (s.watch > 0) {
                const u16* gap = ss_watch_gap_halfword();
                const u16* id = ss_watch_water_id();
                s.saved_gap = gap ? *gap : 0;
                std::fprintf(stderr, "[ss-flag] f%d save: gap+12=%04x, live id=%04x in %s; gap block %s\n", f,
                             s.saved_gap, id ? *id : 0, storage_text(id, 2), block_text(gap, 2));
            }
        }
    }
    // Holds the word at 1 between the two steps so that a load that misses it shows. With a save
    // at 100 and a load at 160 it is written on passes 101 to 159; writing on the load's own pass
    // is avoided. Without a load frame it goes on to the end of the run.
    if (s.lock && s.saved && f > s.save_frame && (s.load_frame < 0 || f < s.load_frame)) data_0209d660() = 1;

    if (s.load_frame >= 0 && f == s.load_frame) {
        u64 hw = savestate_hw_hash();
        std::fprintf(stderr, "[ss-repro] f%d pre-load: msglock(d660)=%u hw=%016llx (%s the saved hash)\n", f,
                     data_0209d660(), static_cast<unsigned long long>(hw),
                     hw == s.saved_hw ? "STILL" : "differs from");
        // If the hash is the same before the load as at the save, a matching hash afterwards would
        // prove nothing, so a run that expects an area mount stops here with 5.
        if (s.expect_mount && hw == s.saved_hw) {
            std::fprintf(stderr,
                         "[ss-repro] FAIL(vacuous): the hardware stores never changed between save and load, so no area mounted and a cross-area restore was not tested. Check VORNAX_EXIT_ENTER's index/frame and give the mount more frames.\n");
            return fail(5);
        }
        // The census and reseat follow only a load that reported success.
        if (savestate_key_load()) census_and_reseat(pass, "after the scripted VORNAX_SS_LOAD restore");
        // Both values are read after the restore, before the game runs again and can alter them.
        u32 lock = data_0209d660();
        u64 after = savestate_hw_hash();
        std::fprintf(stderr, "[ss-repro] f%d post-load: msglock(d660)=%u (saved %u) hw=%016llx\n", f, lock,
                     s.saved_lock, static_cast<unsigned long long>(after));
        if (s.assert_on) {
            // Without a successful save there is no saved word to hold it to.
            if (s.saved && lock != s.saved_lock) {
                std::fprintf(stderr,
                             "[ss-repro] FAIL: message-lock global data_0209d660 did NOT roll back on restore (post-load %u, saved %u) -- a hosted QV global outside the capture set survived the load\n",
                             lock, s.saved_lock);
                return fail(3);
            }
            // A save made in this run gives the reference. Otherwise the hash from the environment
            // is used, and with neither the comparison is skipped.
            u64 reference = s.saved ? s.saved_hw : s.expect_hw;
            if ((s.saved || reference != 0) && after != reference) {
                std::fprintf(stderr,
                             "[ss-repro] FAIL: the hardware stores did NOT roll back on restore (post-load %016llx, expected %016llx) -- the world came back under another area's textures\n",
                             static_cast<unsigned long long>(after), static_cast<unsigned long long>(reference));
                return fail(4);
            }
        }
        if (s.watch > 0) {
            const u16* gap = ss_watch_gap_halfword();
            const u16 now = gap ? *gap : 0;
            const bool rolled_back = now == s.saved_gap;
            std::fprintf(stderr, "[ss-flag] f%d post-load: gap+12=%04x (saved %04x) -- %s\n", f, now, s.saved_gap,
                         rolled_back ? "ROLLED BACK" : "did NOT roll back");
            // Level 1 only reports the result. Since this comes after the asserted checks, codes 3
            // and 4 take precedence over 6.
            if (s.watch >= 2 && !rolled_back) {
                std::fprintf(stderr,
                             "[ss-flag] FAIL: a packed mount's QV storage did NOT roll back on restore. The overlay-9 record at console address 0x02112238 (port_ov009_gap_0211222c+12) lies outside what the state captures; audit the overlay's packed storage against the savestate capture set.\n");
                return fail(6);
            }
        }
        if (s.assert_on)
            std::fprintf(stderr, "[ss-repro] PASS: message-lock global and the hardware stores rolled back on restore\n");
    }
    return 0;
}

