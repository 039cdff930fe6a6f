// The versus start's character assignment from VORNAX_VS_CHARS: four or
// sixteen comma-separated fields, each empty or one of '0'..'3' ('1' Pello,
// '2' Garro, '3' Brusk; '0' and an empty field keep the slot's character,
// Dinnet at a versus start), given to the session slots' players at frame 90.
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "src/player/player_services.h"
#include "src/player/player_swap.h"

// Works from one cached table: the first vs_chars_parse reads the variable into a local copy and
// publishes it in g_table only if every field passes; later calls just return the cache.
// vs_chars_apply goes by the frame number it is given, and once frame and mode match it hands each
// non-negative entry to player_swap_character. An absent or rejected value leaves -1 throughout,
// so no slot is touched.
void player_swap_character(void* player, int character);

namespace {

constexpr int kVersus = 1;
constexpr int kApplyFrame = 90;
constexpr int kSlots = 16;

VsCharsTable g_table{4, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

const char* name_of(int entry) {
    static const char* const kNames[] = {"Pello", "Garro", "Brusk"};
    return entry >= 0 && entry < 3 ? kNames[entry] : "Dinnet";
}

// The value's fields into `out`; false (with its line) when it is malformed.
bool parse(const char* v, VsCharsTable* out) {
    const size_t length = std::strlen(v);
    // The limit 31 is sixteen characters plus fifteen commas. A four-field value over 7 bytes gets
    // past this test and fails on field width below.
    if (length < 1 || length > 31) {
        std::fprintf(stderr,
                     "[vs] VORNAX_VS_CHARS ignored: %u bytes, the contract allows 1..7 (four fields) or 1..31 (sixteen)\n",
                     unsigned(length));
        return false;
    }
    int commas = 0;
    for (const char* c = v; *c; ++c) commas += *c == ',';
    if (commas != 3 && commas != 15) {
        std::fprintf(stderr,
                     "[vs] VORNAX_VS_CHARS ignored: %d comma(s), the contract requires exactly 3 (four fields) or exactly 15 (sixteen)\n",
                     commas);
        return false;
    }
    out->fields = commas + 1;
    const char* field = v;
    for (int i = 0; i < out->fields; ++i) {
        // Empty fields count: "1,,3," gives the entries 0, -1, 2, -1.
        const char* end = std::strchr(field, ',');
        const size_t n = end ? size_t(end - field) : std::strlen(field);
        if (n > 1) {
            std::fprintf(stderr, "[vs] VORNAX_VS_CHARS ignored: field %d is longer than one character\n", i);
            return false;
        }
        if (n == 1 && (field[0] < '0' || field[0] > '3')) {
            std::fprintf(stderr,
                         "[vs] VORNAX_VS_CHARS ignored: field %d byte %02x is not one of 0..3 (0/blank Dinnet, 1 Pello, 2 Garro, 3 Brusk)\n",
                         i, unsigned(u8(field[0])));
            return false;
        }
        out->entry[i] = n == 0 || field[0] == '0' ? s8(-1) : s8(field[0] - '1');
        field = end ? end + 1 : field + n;
    }
    return true;
}

}  // namespace

const VsCharsTable& vs_chars_parse() {
    static bool done;
    if (done) return g_table;
    // Set before the variable is read, so a rejected value is reported once and not parsed again.
    done = true;
    const char* v = env_get("VORNAX_VS_CHARS");
    if (!v) return g_table;
    // parse writes entries before a later field can fail, hence the local copy. The -1 fill also
    // covers entries 4 to 15 of a four-field value.
    VsCharsTable parsed{4, {}};
    for (s8& e : parsed.entry) e = -1;
    if (!parse(v, &parsed)) return g_table;
    g_table = parsed;
    std::fprintf(stderr, "[vs] VORNAX_VS_CHARS accepted, %d fields:", g_table.fields);
    for (int i = 0; i < g_table.fields; ++i) std::fprintf(stderr, " [%s]", name_of(g_table.entry[i]));
    std::fprintf(stderr, "\n");
    return g_table;
}

void vs_chars_apply(int frame) {
    static bool applied;
    if (applied || frame != kApplyFrame || game_mode() != kVersus) return;
    // Latched before the loop: a slot without a player on this frame is skipped and not tried
    // again.
    applied = true;
    const VsCharsTable& t = vs_chars_parse();
    for (int i = 0; i < t.fields && i < kSlots; ++i) {
        if (t.entry[i] < 0) continue;
        void* player = game_player_actor(i);
        if (!player) continue;
        std::fprintf(stderr, "[vs] VORNAX_VS_CHARS slot %d -> %s\n", i, name_of(t.entry[i]));
        player_swap_character(player, t.entry[i]);
    }
}
