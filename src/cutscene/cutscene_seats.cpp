// The cutscene code's start-up checks and seats, the state census of the
// ending screen, the relink of the scripts' record parameters, the trapped
// callback of overlay 7 and the script trace.
#include "src/cutscene/cutscene_seats.h"
#include "hosting/romdata/game_data.h"

#include <cstdio>
#include <cstdlib>

#include "host/settings/env_switch.h"
#include "hosting/init/init_services.h"
#include "hosting/models/model_seats.h"
#include "hosting/models/model_services.h"
#include "src/framework/heap.h"
#include "src/models/model.h"
#include "platform/fatal.h"
#include "src/cutscene/cutscene_services.h"
#include "src/cutscene/tarko_script.h"

namespace {

// Both slot counts bound the loops below as well as the name arrays, so a count and its names must
// change together.
constexpr u32 kSimpleSlots = 6, kAnimatedSlots = 7;
constexpr const char* kSimpleNames[kSimpleSlots] = {"+0x00",
                                                    "+0x04 (the deleting dtor)",
                                                    "+0x08 Model::DoSetFile",
                                                    "+0x0c Model::UpdateVerts",
                                                    "+0x10 Model::Virtual10",
                                                    "+0x14 Model::Render"};
constexpr const char* kAnimatedNames[kAnimatedSlots] = {"+0x00 D1",
                                                        "+0x04 D0",
                                                        "+0x08 Model::DoSetFile",
                                                        "+0x0c ModelAnim::UpdateVerts",
                                                        "+0x10 ModelAnim::Virtual10",
                                                        "+0x14 ModelAnim::Render",
                                                        "+0x18 ModelAnim::Virtual18"};

// Each flag lets its seat act once. The first four are set before the work starts, g_trap_seated
// only after the trap word has been found.
bool g_tables_seated, g_pointers_seated, g_states_seated, g_relinked, g_trap_seated;

// Table slots are 32-bit words, so a host function's address is narrowed before it is stored in
// one.
template <class F> u32 word_of(F* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// The qualified name makes this a direct call. Dispatch through the object's own table, whose slot
// 0 holds this function, could come back here.
void* simple_destroy(void* m) {
    static_cast<Model*>(m)->Model::Destroy();
    return m;
}
// Once operator_delete has run, the returned pointer is only a value for the caller and must not
// be read through.
void* simple_destroy_free(void* m) {
    static_cast<Model*>(m)->Model::Destroy();
    Memory::operator_delete(m);
    return m;
}

// Has to run before fill_cast_tables, which overwrites the same slots with host addresses that
// would no longer match. A null table or a null list of expected words skips the check.
void check_cast_table(bool animated) {
    u32* table = image_cast_model_table(animated);
    const u32* rom = rom_cast_model_relocs(animated);
    if (!table || !rom) return;
    const u32 n = animated ? kAnimatedSlots : kSimpleSlots;
    const char* const* names = animated ? kAnimatedNames : kSimpleNames;
    for (u32 i = 0; i < n; ++i)
        if (table[i] != rom[i])
            fatal(animated ? "FATAL: CUTSCENE_OBJECT ModelAnim vtable slot %s: the mount holds %08x, the ROM's own reloc says %08x -- WRONG BYTES\n"
                           : "FATAL: CUTSCENE_OBJECT Model vtable slot %s: the mount holds %08x, the ROM's own reloc says %08x -- WRONG BYTES\n",
                  names[i], table[i], rom[i]);
}

// Slots 0 and 1 get the cast's own destroy functions; the slots from 2 up are copied from the
// general tables, so these must be seated first.
void fill_cast_tables() {
    // The Model and animated-model tables are seated again first (each seat
    // writes the same words every time).
    model_table_seat();
    animated_model_tables_seat();
    ModelSeat& model = image_model_table(ModelTable::Model);
    ModelSeat& anim = image_model_table(ModelTable::ModelAnim);
    const u32* mw = model.word;
    const u32* aw = anim.word;
    // The copies are made by value: a slot still zero here would stay zero in the cast's table
    // even if the general table were filled later.
    if (!mw[2] || !mw[3] || !mw[4] || !mw[5] || !aw[2] || !aw[3] || !aw[4] || !aw[5])
        fatal("FATAL: _ZTV5Model / _ZTV9ModelAnim are not filled -- CUTSCENE_OBJECT's tables are filled FROM them and would inherit nulls\n");
    if (u32* t = image_cast_model_table(false)) {
        t[0] = word_of(&simple_destroy);
        t[1] = word_of(&simple_destroy_free);
        for (u32 i = 2; i < kSimpleSlots; ++i) t[i] = mw[i];
    }
    if (u32* t = image_cast_model_table(true)) {
        t[0] = word_of(&model_anim_destroy);
        t[1] = word_of(&model_anim_destroy_and_free);
        for (u32 i = 2; i < kAnimatedSlots; ++i) t[i] = aw[i];
    }
}

void pointer_seat() {
    if (g_pointers_seated) return;
    g_pointers_seated = true;
    const PointerSeatRows rows = cutscene_pointer_seat_rows();
    u32 seated = 0, relocated = 0, foreign = 0;
    // Each word falls into one of four cases, tested in this order: cartridge value (replaced),
    // host value (left), another value from 0x02000000 up (stops the program), anything lower
    // (counted and left).
    for (u32 i = 0; i < rows.count; ++i) {
        const PointerSeatRow& r = rows.rows[i];
        const u32 v = *r.word;
        if (v == r.rom) {
            *r.word = r.host;
            ++seated;
        } else if (v == r.host) {
            ++relocated;
        } else if (v >= 0x02000000) {
            // The DS's main memory begins at 0x02000000, so a value up here looks like an address,
            // yet it is neither of the two expected ones.
            fatal("FATAL: ov002 mount %s: holds %08x, the ROM's own reloc says %08x -- WRONG BYTES\n", r.name, v, r.rom);
        } else {
            ++foreign;
        }
    }
    // A function-local static: the switch is read once per process, and
    // cutscene_seats_reset_for_tests does not make it be read again.
    static const bool watch = switch_present("VORNAX_INTRO_WATCH");
    if (watch)
        std::fprintf(stderr, "  [intro] ov002 pointer seat: %u seated, %u already relocated by the emitter, %u foreign\n", seated,
                     relocated, foreign);
}

// ---- The state census ----
struct CensusCell {
    u32 table, row;
    unsigned long count;
};
constexpr u32 kCensusCells = 128;
CensusCell g_cells[kCensusCells];
u32 g_cell_count;
int g_census_state;  // 0 unread, 1 on, 2 off

// Runs from atexit and lists the cells in the order they were first entered, since
// cutscene_state_census only appends.
void census_report() {
    std::printf("  [cutscene-states] %d distinct cells entered\n", static_cast<int>(g_cell_count));
    for (u32 i = 0; i < g_cell_count; ++i)
        std::printf("  [cutscene-states] %08x[%u] x%lu\n", g_cells[i].table, g_cells[i].row, g_cells[i].count);
    std::fflush(stdout);
}

// Takes the place of a callback word, so it runs only if something calls through that word. abort
// need not flush open streams, hence the fflush before it.
[[noreturn]] void dcc_trap() {
    std::fprintf(stderr,
                 "UNHOSTED: data_02089dcc+0x180 calls func_ov007_020c020c, which is not hosted. It is ov007 territory and outside the intro-cutscene lane's grant; the opening does not reach this word. See hal/intro_dcc_blob.\n");
    std::fflush(stderr);
    std::abort();
}

// ---- The script trace ----
u32 g_watch_last_script, g_watch_last_cursor;
bool g_watch_dumped, g_watch_reported;

// Reads byte by byte, low byte first, because script fields may lie at odd addresses: the bytes 34
// 12 give 0x1234.
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
// The top byte is made unsigned before the shift; as an int, a value of 0x80 or more shifted by 24
// would not fit.
u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }

// Walks the script by the length byte that starts each record, for at most 40 records and never
// past the end of the span holding it.
void dump_opening() {
    const u8* script = cutscene_opening_script();
    std::fprintf(stderr, "  [script1] hosted at %p, sublevel data_02092110 = %d\n", static_cast<const void*>(script),
                 static_cast<int>(game_level_words().pending_level));
    if (!script) return;
    const GameDataSpan span = game_data_span(script);
    if (!span.begin) return;
    u32 off = 0;
    int n = 0;
    for (; n < 40; ++n) {
        const u8* p = script + off;
        if (p >= span.end || p[0] == 0) break;
        const u8 len = p[0];
        // Six bytes are the smallest record the print below can read: length, command and two
        // halfwords. A record running past the span's end also stops the walk.
        if (len < 6 || static_cast<size_t>(span.end - p) < len) break;
        // The chain's 32-bit target lies in bytes 6 to 9, so command 6 counts as a chain only with
        // a length of at least 10.
        const bool chain = p[1] == 6 && len >= 10;
        std::fprintf(stderr, "  [script1] rec %2d off %4d len %3d cmd 0x%02x beg %6d end %6d%s\n", n, int(off), int(len), p[1],
                     static_cast<s16>(rd16(p + 2)), static_cast<s16>(rd16(p + 4)), chain ? "   <- THE CHAIN" : "");
        if (chain) std::fprintf(stderr, "  [script1]     chain target %08x\n", rd32(p + 6));
        off += len;
    }
    std::fprintf(stderr, "  [script1] %d records, terminator at off %d\n", n, int(off));
}

}  // namespace

void cutscene_object_tables_seat() {
    if (!g_tables_seated) {
        g_tables_seated = true;
        // Both checks come before the fill, while the slots still hold the words that came with
        // the image.
        check_cast_table(false);
        check_cast_table(true);
        fill_cast_tables();
    }
    // Stands outside the block because pointer_seat keeps a once flag of its own.
    pointer_seat();
}

void port_cutscene_state_seat() {
    if (g_states_seated) return;
    // More than a saving of time: a second pass would find host addresses where it expects the
    // cartridge's words and stop the program.
    g_states_seated = true;
    const StateCellRows rows = ending_state_cell_rows();
    for (u32 i = 0; i < rows.count; ++i) {
        const StateCellRow& r = rows.rows[i];
        StateEntryArg<u32>* host = ending_state_function(r.table, r.row);
        // A table and row without a host function stop the program here too, so a null is never
        // written into a cell.
        if (r.cell->function != r.rom || r.cell->adjustment != 0 || !host)
            fatal("FATAL: data_ov002_%08x (the source record data_ov002_%08x[%u] is copied from) holds %08x/%d, the cartridge's own record says %08x/0 -- WRONG BYTES\n",
                  r.copy, r.table, r.row, r.cell->function, r.cell->adjustment, r.rom);
        *r.cell = {word_of(host), 0};
    }
}

void cutscene_state_census(u32 table, u32 row) {
    if (g_census_state == 0) {
        // The switch is read on the first call and the answer kept, so the report is registered
        // with atexit only when that read finds the switch set.
        g_census_state = switch_present("VORNAX_CUTSCENE_STATES") ? 1 : 2;
        if (g_census_state == 1) std::atexit(census_report);
    }
    if (g_census_state != 1) return;
    for (u32 i = 0; i < g_cell_count; ++i)
        if (g_cells[i].table == table && g_cells[i].row == row) {
            ++g_cells[i].count;
            return;
        }
    // With the array full a new pair is dropped, while pairs already listed go on counting.
    if (g_cell_count < kCensusCells) g_cells[g_cell_count++] = {table, row, 1};
}

void cutscene_script_relink() {
    if (g_relinked) return;
    g_relinked = true;
    const ScriptRelinkRows rows = cutscene_script_relink_rows();
    for (u32 i = 0; i < rows.count; ++i) {
        const ScriptRelinkRow& r = rows.rows[i];
        const GameDataSpan span = game_data_span(r.parameter);
        // All four bytes of the parameter must lie in the span, as they are overwritten below.
        if (!span.begin || r.parameter + 4 > span.end)
            fatal("FATAL: cutscene script parameter %u at %p lies outside the game data\n", i, static_cast<void*>(r.parameter));
        const u8* target = static_cast<const u8*>(game_data_at(r.target));
        const GameDataSpan in = game_data_span(target);
        // The whole record has to fit between its start and the end of its span, and a size of 0
        // is refused as a bad row.
        if (!target || !in.begin || r.targetSize == 0 || static_cast<size_t>(in.end - target) < r.targetSize)
            fatal("FATAL: cutscene script parameter %u names %08x, which is no record of the game data\n", i, r.target);
        const uintptr_t host = reinterpret_cast<uintptr_t>(target);
        // The script has only 32 bits for the address, so a record placed higher in the host's
        // memory could not be named.
        if (host > 0xFFFFFFFFu) fatal("FATAL: cutscene script parameter %u: the record of %08x lies above 4 GiB\n", i, r.target);
        // Written one byte at a time, low byte first, as the parameter may be unaligned:
        // 0x12345678 is stored as 78 56 34 12.
        for (int b = 0; b < 4; ++b) r.parameter[b] = static_cast<u8>(host >> (8 * b));
    }
}

void intro_dcc_trap_seat() {
    if (g_trap_seated) return;
    u32* word = intro_dcc_trap_word();
    // Returns with the flag still clear, so a later bring-up tries again once the word can be
    // found.
    if (!word) return;
    g_trap_seated = true;
    if (*word != 0x020c020c) fatal("FATAL: data_02089dcc+0x180 holds %08x, the ROM says 020c020c -- WRONG BYTES\n", *word);
    *word = word_of(&dcc_trap);
}

void cutscene_script_watch() {
    if (!g_watch_dumped) {
        g_watch_dumped = true;
        dump_opening();
    }
    const u32 script = cutscene_running_word();
    const u32 cursor = tarko_state().frame;
    // A change of script is reported at once, and the cursor's reference point starts afresh with
    // it.
    if (script != g_watch_last_script) {
        std::fprintf(stderr, "  [script] SCRIPT NOW %p (was %p), cursor %u\n", reinterpret_cast<void*>(uintptr_t(script)),
                     reinterpret_cast<void*>(uintptr_t(g_watch_last_script)), cursor);
        g_watch_last_script = script;
        g_watch_last_cursor = cursor;
        g_watch_reported = true;
        return;
    }
    // With the script unchanged, a line is printed only when the cursor has moved more than 120
    // past the last report or has gone back. After a report at 100, 220 stays quiet and 221 or 99
    // prints.
    if (g_watch_reported && cursor >= g_watch_last_cursor && cursor - g_watch_last_cursor <= 120) return;
    std::fprintf(stderr, "  [script] script %p cursor %u\n", reinterpret_cast<void*>(uintptr_t(script)), cursor);
    g_watch_last_cursor = cursor;
    g_watch_reported = true;
}

// Clears only this code's own state. Words already seated keep their host values, so a test must
// put the cartridge's words back before it runs the checks again.
void cutscene_seats_reset_for_tests() {
    g_tables_seated = g_pointers_seated = g_states_seated = g_relinked = g_trap_seated = false;
    g_cell_count = 0;
    g_census_state = 0;
    g_watch_last_script = g_watch_last_cursor = 0;
    g_watch_dumped = g_watch_reported = false;
}

// The cartridge's static initialiser at 0x02073e6c: the relink of the cutscene scripts' record
// parameters.
void __sinit_02073e6c() { cutscene_script_relink(); }
