// The cutscene commands' records: the seat that checks and fills them, the
// counting thunks, the census lines at exit, and the dispatch through the
// dispatchers' copies.
#include <cstdio>
#include <cstdlib>
#include <array>
#include <utility>

#include "host/settings/env_switch.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "platform/fatal.h"
#include "src/cutscene/script_commands.h"
#include "src/cutscene/tarko_script.h"
#include "src/cutscene/cutscene_services.h"

// Turns a cutscene record into a call on its target and counts the calls per command. Seating
// compares the image's command records with the cartridge's words and then overwrites them with
// counting thunks. The first dispatch on a table copies those records into an image band, or takes
// the thunks directly when none were seated. After that, run_script_command checks a record's
// length and index and calls the copied entry, whose thunk raises its counter and goes on to the
// body in the row. Seating has to come before the copy, and the dispatch sees to that itself.
const ScriptCommandRow* player_script_command_rows();
const ScriptCommandRow* cast_script_command_rows();

namespace {

constexpr int kTables = 2;
// The order must match at() and the thunks' template argument: 0 is the player's table, 1 the
// cast's.
constexpr u32 kCounts[kTables] = {kPlayerScriptCommands, kCastScriptCommands};

int at(ScriptTable t) { return t == ScriptTable::Player ? 0 : 1; }

// The dispatchers' copies of the two tables, made on their first call: the
// game's words, so they travel with the image.
struct ScriptCommandCopies {
    // The flags sit in the band beside the copies they vouch for, so a restored image brings back
    // both together.
    u8 copied[kTables];
    StateMemberFn player[kPlayerScriptCommands];
    StateMemberFn cast[kCastScriptCommands];
};
VX_IMAGE_BAND_OBJECT(ScriptCommandCopies, vx_script_command_copies, 320);

StateMemberFn* copy_of(ScriptTable t) {
    return t == ScriptTable::Player ? vx_script_command_copies.player : vx_script_command_copies.cast;
}

// Both rows have the width of the larger table, so the player's uses its first 14 counters.
u32 g_calls[kTables][kCastScriptCommands];
bool g_seated_once;
bool g_image_seated[kTables];
// The script whose faulty record was last reported, per table.
u32 g_reported_script[kTables];

// A command's signature has no room for its index, so there is one function per table and index,
// with both fixed at compile time.
template <int T, u32 I> s32 counted(void* target, const u8* params, s16 begin, s16 end) {
    ++g_calls[T][I];
    const ScriptCommandRow* rows = T == 0 ? player_script_command_rows() : cast_script_command_rows();
    return rows[I].body(target, params, begin, end);
}
// Expands the indices into an array of thunk addresses: table 0 with 0, 1, 2 gives counted<0,0>,
// counted<0,1>, counted<0,2>.
template <int T, u32... I> constexpr std::array<ScriptCommand*, sizeof...(I)> thunks_of(std::integer_sequence<u32, I...>) {
    return {&counted<T, I>...};
}
constexpr auto kPlayerThunks = thunks_of<0>(std::make_integer_sequence<u32, kPlayerScriptCommands>{});
constexpr auto kCastThunks = thunks_of<1>(std::make_integer_sequence<u32, kCastScriptCommands>{});

// A record holds a 32-bit word, so the thunk's address is narrowed here and widened again in
// run_script_command before the call.
u32 word_of(ScriptCommand* f) { return p32_narrow(reinterpret_cast<const void*>(f)); }

// An empty variable counts as unset; the dash keeps the field in the line filled.
const char* env_or_dash(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : "-";
}

// `head` is the table's line head, a format taking the level, the scene and the total.
void census_line(ScriptTable t, const char* head) {
    // Looked up once, at the first census line. Both tables append to the same file, and an unset
    // or empty variable turns the census off.
    static const char* const path = [] {
        const char* v = std::getenv("VORNAX_TARKO_LOG");
        return v && *v ? v : nullptr;
    }();
    if (!path) return;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    const u32 n = kCounts[at(t)];
    u32 total = 0;
    for (u32 i = 0; i < n; ++i) total += g_calls[at(t)][i];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The head is used as the format itself, so it must take two strings and one unsigned number,
    // in that order.
    std::fprintf(f, head, env_or_dash("VORNAX_LEVEL"), env_or_dash("VORNAX_SCENE"), total);
#pragma GCC diagnostic pop
    const ScriptCommandRow* rows = script_command_rows(t);
    for (u32 i = 0; i < n; ++i) std::fprintf(f, " %s=%u", rows[i].name, g_calls[at(t)][i]);
    std::fputc('\n', f);
    std::fclose(f);
}
void player_census() { census_line(ScriptTable::Player, "tarko level=%s scene=%s total=%u"); }
void cast_census() { census_line(ScriptTable::Cast, "tarkoobj level=%s scene=%s total=%u"); }

// Checks and seats one table's records in the image (when the build carries
// them and the cartridge's words).
void seat_table(ScriptTable t, const char* fatal_format) {
    StateMemberFn* records = image_script_command_records(t);
    const u32* rom = rom_script_command_functions(t);
    if (!records || !rom) return;
    const ScriptCommandRow* rows = script_command_rows(t);
    // The whole table is checked before the second loop overwrites any of it, so thunks replace
    // only a table that matched throughout.
    for (u32 i = 0; i < kCounts[at(t)]; ++i) {
        const StateMemberFn& r = records[i];
        if (r.function != rom[i] || r.adjustment != 0) fatal(fatal_format, i, rows[i].name, r.function, r.adjustment, rom[i]);
    }
    for (u32 i = 0; i < kCounts[at(t)]; ++i) records[i] = {word_of(script_command_thunk(t, i)), 0};
    g_image_seated[at(t)] = true;
}

void report_once(ScriptTable t, const u8* record, const char* what, u32 value) {
    // Only the last reported script is remembered, which keeps a bad record from printing a line
    // each frame. With no script running the word is 0, and the report is printed each time.
    const u32 script = cutscene_running_word();
    if (g_reported_script[at(t)] == script && script != 0) return;
    g_reported_script[at(t)] = script;
    std::fprintf(stderr, "[tarko] script 0x%08x: a %s record %s %u -- such records are ignored\n", script,
                 t == ScriptTable::Player ? "player" : "cutscene-object", what, value);
    (void)record;
}

}  // namespace

StateMemberFn* image_script_command_records(ScriptTable table) {
    return table == ScriptTable::Player ? data_binding<StateMemberFn>("cutscene.player_commands")
                                        : data_binding<StateMemberFn>("cutscene.cast_commands");
}
const u32* rom_script_command_functions(ScriptTable table) {
    return table == ScriptTable::Player ? data_binding<const u32>("cutscene.player_command_words")
                                        : data_binding<const u32>("cutscene.cast_command_words");
}

const ScriptCommandRow* script_command_rows(ScriptTable table) {
    return table == ScriptTable::Player ? player_script_command_rows() : cast_script_command_rows();
}
u32 script_command_count(ScriptTable table) { return kCounts[at(table)]; }

ScriptCommand* script_command_thunk(ScriptTable table, u32 index) {
    if (index >= kCounts[at(table)]) return nullptr;
    return table == ScriptTable::Player ? kPlayerThunks[index] : kCastThunks[index];
}
u32 script_command_calls(ScriptTable table, u32 index) {
    return index < kCounts[at(table)] ? g_calls[at(table)][index] : 0;
}

void port_tarko_command_seat() {
    // Seated records hold thunk words and would fail the comparison with the cartridge's words, so
    // a second pass would stop the program.
    if (g_seated_once) return;
    g_seated_once = true;
    seat_table(ScriptTable::Player,
               "FATAL: tarko command %u (%s): the ov002 mount holds %08x/%d, the ROM's own record says %08x/0 -- WRONG BYTES\n");
    seat_table(ScriptTable::Cast,
               "FATAL: cutscene-object command %u (%s): the ov002 mount holds %08x/%d, the ROM's own record says %08x/0 -- WRONG BYTES\n");
    static const bool report = switch_present("VORNAX_TARKO_SEAT_REPORT");
    std::atexit(cast_census);
    if (report)
        std::printf("[tarko] twenty-four cutscene-object command records seated, index 0 %08x .. index 23 %08x\n",
                    word_of(kCastThunks[0]), word_of(kCastThunks[kCastScriptCommands - 1]));
    // Exit handlers run in reverse order of registration, so the player's line is written before
    // the cast's.
    std::atexit(player_census);
    if (report)
        std::printf("[tarko] fourteen command records seated, index 0 %08x .. index 13 %08x\n", word_of(kPlayerThunks[0]),
                    word_of(kPlayerThunks[kPlayerScriptCommands - 1]));
}

void run_script_command(ScriptTable t, void* target, const u8* record, s16 begin, s16 end) {
    StateMemberFn* copy = copy_of(t);
    if (!vx_script_command_copies.copied[at(t)]) {
        // The records are seated before the copy is made, so that it holds host
        // entries; without the image's records the copy takes the thunks.
        port_tarko_command_seat();
        const StateMemberFn* records = g_image_seated[at(t)] ? image_script_command_records(t) : nullptr;
        for (u32 i = 0; i < kCounts[at(t)]; ++i)
            copy[i] = records ? records[i] : StateMemberFn{word_of(script_command_thunk(t, i)), 0};
        vx_script_command_copies.copied[at(t)] = 1;
    }
    const u32 length = record[0];
    // The command byte is at offset 6, so a record needs at least 7 bytes before that byte may be
    // read.
    if (length <= kScriptCommandByte) return report_once(t, record, "of length", length);
    const u32 index = record[kScriptCommandByte];
    if (index >= kCounts[at(t)]) return report_once(t, record, "names command", index);
    // The length covers the whole record, header included: place reads 8 bytes from offset 7, so a
    // length of 15 passes and 14 is refused.
    if (kScriptCommandParams + script_command_rows(t)[index].param_bytes > length)
        return report_once(t, record, "is too short for the parameters of command", index);
    const StateMemberFn& pair = copy[index];
    // The word comes from image data, so it is tested before it is cast to a function and called.
    if (!state_word_is_host_entry(pair.function)) [[unlikely]]
        state_unmounted_pair(pair);
    auto* fn = reinterpret_cast<ScriptCommand*>(static_cast<uintptr_t>(pair.function));
    // The pair works like a member function pointer: the adjustment is added to the target's
    // address, and is 0 for the seated thunks. The command's result is not used.
    fn(static_cast<u8*>(target) + pair.adjustment, record + kScriptCommandParams, begin, end);
}

// The image's records are not put back. A test that seats again over records already holding
// thunks must first restore the cartridge's words, or the check fails.
void script_commands_reset_for_tests() {
    g_seated_once = false;
    for (int t = 0; t < kTables; ++t) {
        g_image_seated[t] = false;
        g_reported_script[t] = 0;
        vx_script_command_copies.copied[t] = 0;
        for (u32& c : g_calls[t]) c = 0;
    }
}

// The cutscene object's and the player's dispatchers of cutscene commands.
void CutsceneObject_RunScriptCommand(void* object, const u8* record, s16 start, s16 end) {
    run_script_command(ScriptTable::Cast, object, record, start, end);
}

void Player_RunScriptCommand(void* player, const u8* record, s16 start, s16 end) {
    run_script_command(ScriptTable::Player, player, record, start, end);
}
