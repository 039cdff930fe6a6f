// The cartridge's static initialisers as the program runs them: the
// constructor walk over the real bodies, each row's effect on the words it
// owns, and the walk's own report of them (every row a body, the once-only
// check passing, the chain grown by each registration).
#include <cstring>
#include <string>

#include "hosting/init/init_services.h"
#include "hosting/init/static_inits.h"
#include "qvo/io/io.h"
#include "src/collision/bg_check.h"
#include "src/fader/fader.h"
#include "src/framework/process_list.h"
#include "src/framework/static_words.h"
#include "src/g3d/g3.h"
#include "src/sound/sound_entries.h"
#include "tests/support/fresh_process.h"

namespace {

// What the walk leaves registered on the game's chain: the Clipper, the line
// checker and the small globals.
constexpr int kRegistered = 1 + 1 + kStaticWordsRegistered;

// Each record's first word is the 32-bit address of the next one, and a zero word ends the chain,
// so an empty chain gives 0.
int chain_length() {
    int n = 0;
    // The bound stops the walk on a chain that loops back on itself: it then returns 4096, and the
    // comparison with the expected count fails instead of the test hanging.
    for (u32 link = game_dtor_chain_head(); link != 0 && n < 4096; ++n)
        link = *reinterpret_cast<const u32*>(static_cast<std::uintptr_t>(link));
    return n;
}

// Every word a row writes holds something else before the walk.
void spoil_what_the_rows_write() {
    // Each filler differs from what expect_rows_ran looks for: 0xA5 bytes where zeros or set
    // values are expected, zeros where a non-zero word is. A value found after the walk was
    // therefore written by the walk and not left over from start-up.
    LoopingSoundTable& looping = sound_entry_state().looping;
    std::memset(&looping, 0xA5, sizeof looping);
    global_frustum() = Frustum{};
    std::memset(&static_words(), 0xA5, sizeof(StaticWords));
    clipper_image_table()[0] = 0;
    for (ProcessList* list : {ProcessManager::CleanupList(), ProcessManager::CreateList(),
                              ProcessManager::BehaviorList(), ProcessManager::RenderList()}) {
        list->step = nullptr;
        // The address is a non-null marker, never followed here; the render list's head must be
        // null again after the walk.
        list->head = reinterpret_cast<ProcessListNode*>(std::uintptr_t{0x1000});
    }
    ProcessManager::SceneTree()->step = nullptr;
    std::memset(default_fader(), 0, sizeof(FaderColor));
    std::memset(reset_fader(), 0, sizeof(FaderBrightness));
    // The report is expected to read "0 -> " and the full count, so the chain has to start empty.
    game_dtor_chain_head() = 0;
}

bool all_zero(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const u8*>(bytes);
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Valid only after spoil_what_the_rows_write and then the walk. Each message starts with the
// address of the row responsible, so a failure names the initialiser. Rows 02073a24, 02073e6c and
// 02074f80 are not looked at here; expect_report covers them through the walk's own lines.
void expect_rows_ran(Checks& c) {
    const LoopingSoundTable& looping = sound_entry_state().looping;
    c.eq(looping.lastId, 0, "02074d90: the looping table's last id");
    c.eq(looping.cursor, 0, "02074d90: its cursor");
    c.expect(all_zero(looping.entries, sizeof looping.entries), "02074da8: the 64 entries are empty");
    c.expect(all_zero(looping.buckets, sizeof looping.buckets), "02074da8: the 64 bytes of buckets after them");

    const StaticWords& w = static_words();
    c.eq(w.flag_02074dc4, 1u, "02074dc4: its flag");
    c.expect(all_zero(w.object_02074dc4, sizeof w.object_02074dc4), "02074dc4: its object");
    c.eq(w.flag_02074e44, 1u, "02074e44: its flag");
    // The word must hold the address of the rows array in the same structure, narrowed to 32 bits
    // as the game's tables store pointers.
    c.eq_hex(w.table_02074fb8, static_cast<u32>(reinterpret_cast<std::uintptr_t>(w.rows_02074fb8)),
             "02074fb8: its table pointer");
    c.eq(w.cleared_02074fb8, 0u, "02074fb8: the word it clears");
    c.expect(all_zero(w.object_02074fe4, sizeof w.object_02074fe4), "02074fe4: its object");
    c.eq(w.pair_02075054[0], 0u, "02075054: first word");
    c.eq_hex(w.pair_02075054[1], 0x00010001u, "02075054: second word");
    c.expect(all_zero(w.cleared_020750b8, 8) && all_zero(w.cleared_020750ec, 8) && all_zero(w.cleared_0207511c, 8),
             "020750b8, 020750ec, 0207511c: their words");

    const Frustum& f = global_frustum();
    c.eq(f.aspect, 5461, "02074e84: the Clipper's aspect");
    c.eq(f.angle, 3640, "02074e84: its angle");
    c.eq(f.near, 4096, "02074e84: near");
    c.eq(f.far, 20480000, "02074e84: far");
    // Only the signs are compared. One value left in both planes could not satisfy both halves.
    c.expect(f.left.x < 0 && f.right.x > 0, "02074e84: its side planes are made");
    c.expect(clipper_image_table()[0] != 0, "02074e84: the Clipper's table has its complete destructor");

    c.expect(shared_line_checker().seat != 0, "0207501c: the line checker is constructed");

    // The steps are compared as raw 32-bit words, each list against the step seated for its own
    // kind of walk, so a list given another's differing step fails.
    c.eq_hex(ProcessManager::CleanupList()->step.raw, process_seated_step(kWalkCleanup), "02075154: cleanup list");
    c.eq_hex(ProcessManager::CreateList()->step.raw, process_seated_step(kWalkCreate), "02075154: create list");
    c.eq_hex(ProcessManager::BehaviorList()->step.raw, process_seated_step(kWalkBehavior), "02075154: behaviour");
    c.eq_hex(ProcessManager::RenderList()->step.raw, process_seated_step(kWalkRender), "02075154: render list");
    c.eq_hex(ProcessManager::SceneTree()->step.raw, process_seated_step(kWalkTree), "02075154: the scene tree");
    c.expect(ProcessManager::RenderList()->head.get() == nullptr, "02075154: the lists are empty");

    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // Both objects were zeroed beforehand, so a non-zero seat and the value 4096 come from
    // construction.
    for (const Fader* f : {static_cast<const Fader*>(default_fader()), static_cast<const Fader*>(reset_fader())}) {
        c.expect(f->seat != 0, "02074edc: a fader global is constructed");
        c.eq(f->value, 4096, "02074edc: at its end");
        c.eq(f->speed, 0, "02074edc: not moving");
    }

    // With 11 static words registered, for example, the expected length is 1 + 1 + 11 = 13, the
    // figure ctors_test.cpp has in its report line.
    c.eq(chain_length(), kRegistered, "the chain holds each registered global");
}

void expect_report(Checks& c, const std::string& text) {
    // The match starts at the closing parenthesis, after the name of the walk, so both tests can
    // share it; each checks the name itself.
    c.contains(text,
               "): 22 ran as ROM bodies, 1 as faces; __sinit_02073e6c hits 1, __sinit_02074f80 hits 1; dtor chain on "
               "data_020aa3f0 0 -> " + std::to_string(kRegistered) + "\n",
               "the walk's line");
    c.contains(text, "  [ctor] camera-state fill check PASS", "02073a24: the camera-state table's fill");
    c.contains(text, "  [ctor] once-only check PASS: __sinit_02073e6c 1, __sinit_02074f80 1\n", "once-only check");
    c.expect(text.find("once-only check not run") == std::string::npos, "no row is a stand-in");
}

TEST(RomStaticInits, TheGamesRunnerRunsEveryRowsBody) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // This has to come before the walk: main memory is what lets the game's own runner be
        // used. Without it the host walks the table, as in the next test.
        c.expect(io_init(), "io_init");
        spoil_what_the_rows_write();
        // Capture starts before the walk because the report goes to stderr while the walk runs.
        StderrCapture err;
        port_rom_entry_ctors();
        const std::string text = err.text();
        c.contains(text, "walked 23 words at 02086b60 (the ROM's own runner)", "the game's runner");
        expect_report(c, text);
        expect_rows_ran(c);
    });
}

TEST(RomStaticInits, TheHostsOwnWalkRunsTheSameBodies) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // io_init is left out on purpose, which selects the host's walk; the expected effects and
        // counts stay the same.
        spoil_what_the_rows_write();
        StderrCapture err;
        port_rom_entry_ctors();
        const std::string text = err.text();
        c.contains(text, "walked 23 words at 02086b60 (host fallback walk)", "the host's walk");
        expect_report(c, text);
        expect_rows_ran(c);
    });
}

// A moving mesh's query before any walk (a program without one) finds the
// shared line checker constructed at its first use.
TEST(RomStaticInits, TheLineCheckerIsMadeAtItsFirstUseWithoutTheWalk) {
    EXPECT_IN_FRESH_PROCESS([](Checks& c) {
        // This call is itself the first use. Nothing is spoiled beforehand, so the empty chain
        // checked below is the fresh process's own.
        dBgCh_Lin& line = shared_line_checker();
        c.expect(line.seat != 0 && line.bounds.seat != 0, "constructed");
        c.eq(chain_length(), 0, "nothing registered without the walk");
    });
}

}  // namespace
