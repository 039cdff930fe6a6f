// Versus colours: the sixteen Dinnet rows, his head records and the bros'
// category colours.
#include "mods/served/vs_colours.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mods/served/asset_files.h"
#include "mods/served/recolour.h"
#include "mods/served/served_state.h"
#include "platform/env.h"

namespace {

// Recolours player palettes from environment variables, one route for the Dinnet model and one for
// the three bros. Each variable is parsed once into g_vs and checked whole, so a single bad field
// leaves all seats unset. Growing the Dinnet table triggers the parse of its variable and builds a
// larger copy of the file with sixteen rows, while the bros' colours are written into the file's
// bytes in place. An accepted Dinnet variable also builds the head records from seat 0. Results
// and log-once flags stay in g_vs until the reset clears them together.
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
void put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
// Writes the low byte first whatever the host's byte order, and needs no alignment of p. For
// example 512 (0x200) is stored as 00 02 00 00.
void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

constexpr const char* kDinnetModel = "data/player/dinnet_model.bmd";
constexpr const char* kDinnetTable = "dinnet_all_16p_pl";
const char* const kBros[3] = {"Pello", "Garro", "Brusk"};
// The position here is the category number used in CategoryRow and CharSeat, and also the position
// of the colour within a colon-separated field, so the three must keep the same order.
const char* const kCategories[5] = {"hat+undershirt", "overalls", "gloves", "buttons", "shoes"};

// Built-in body and shoes colours of seats 4 to 15.
constexpr u32 kBuiltIn[12][2] = {
    {0xff7a00, 0x1e3cff}, {0xff2ea6, 0x003c1e}, {0x00d2ff, 0x8c3200}, {0x8c46ff, 0xffd200},
    {0xffffff, 0xc81e1e}, {0x1e1e1e, 0xc8c8c8}, {0x8c5a28, 0x46d2ff}, {0x00a08c, 0x8c008c},
    {0xff96b4, 0x320064}, {0x505a96, 0xffa000}, {0xb4b4b4, 0x1e50c8}, {0x8c8c28, 0x5a0028},
};

// Ties one palette table of one model file to a bro and a category. A bro's category may be spread
// over several rows: Garro's category 0 has three, in two files.
struct CategoryRow {
    const char* file;
    const char* table;
    int bro;  // 0 Pello, 1 Garro, 2 Brusk
    int category;
    // Colour entries within the table, not byte offsets: entry 141 lies at byte 282 of the palette
    // data.
    std::vector<int> indices;
};
// Rows that name the same table have no index in common. vs_char_colours_apply relies on this: it
// works through the rows on the same bytes, so an entry listed twice would be recoloured from an
// already recoloured value.
const std::vector<CategoryRow>& category_rows() {
    static const std::vector<CategoryRow> rows = {
        {"pello_model.bmd", "pello_body_pl", 0, 0, {141}},
        {"pello_model.bmd", "pello_body_pl", 0, 1, {1, 29, 65, 71, 101, 103, 121, 129, 135, 147, 167, 195}},
        {"pello_model.bmd", "pello_body_pl", 0, 2, {253, 255, 283, 285, 309, 311, 327}},
        {"garro_head_cap.bmd", "garro_head_1_pl", 1, 0, {21, 31, 33, 35, 36, 41, 43}},
        {"garro_head_cap.bmd", "garro_head_2_pl", 1, 0, {7, 15, 23, 24, 27, 29, 30, 35, 37}},
        {"garro_model.bmd", "garro_body_1_pl", 1, 0, {124, 152}},
        {"garro_model.bmd", "garro_body_1_pl", 1, 1, {40, 119}},
        {"garro_model.bmd", "garro_body_1_pl", 1, 2, {21, 23, 45, 47, 49, 71, 73, 75, 77, 95, 99, 101, 121, 277}},
        {"brusk_head_cap.bmd", "brusk_head_pl", 2, 0,
         {11, 31, 43, 45, 47, 49, 54, 77, 81, 83, 90, 96, 126, 127, 129, 131, 133, 164}},
        {"brusk_model.bmd", "brusk_body_pl", 2, 1, {134, 141}},
        {"brusk_model.bmd", "brusk_body_pl", 2, 2, {20, 56, 57, 166, 206, 207, 209, 229, 230, 231, 252, 253}},
        {"brusk_model.bmd", "brusk_body_pl", 2, 4, {225, 249}},
    };
    return rows;
}

// One seat's choice for the bros. set[c] tells whether rgb[c] was given, since black is a valid
// colour and zero bytes can't stand for "absent".
struct CharSeat {
    bool set[5] = {};
    u8 rgb[5][3] = {};
};

// Everything this code remembers between calls. The parsed and built flags are separate from the
// results, so a refused variable is remembered too and its message is printed once.
struct State {
    bool vs_parsed = false;
    bool vs_any = false;
    VsSeatColours seats[16];
    bool heads_built = false;
    std::vector<PalettePatch> heads;
    bool grow_logged = false;
    bool char_parsed = false;
    bool char_any = false;
    CharSeat char_seats[16];
    // For each bro, the seat whose colours his files get, or -1 when no seat colours him.
    int colour_seat[3] = {-1, -1, -1};
    // Runs parallel to category_rows(). It gets its size at the end of a full parse, which is the
    // one path where char_any can be true, so vs_char_colours_apply never indexes it while empty.
    std::vector<bool> row_logged;
};
State g_vs;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that passed is_hex. Setting bit 0x20 folds capitals to lower case, so 'F'
// (0x46) becomes 'f' (0x66) and gives 15.
int hex_value(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}
// Checks all six digits before writing, so rgb is left untouched on failure. The text may go on
// after the six digits; callers that want an exact length test it themselves.
bool hex6(const std::string& text, std::size_t at, u8 rgb[3]) {
    if (text.size() < at + 6) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!is_hex(text[at + i])) return false;
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<u8>(hex_value(text[at + 2 * k]) << 4 | hex_value(text[at + 2 * k + 1]));
    return true;
}
// Returns one field more than there are separators and keeps empty ones: "1,,2" gives three
// fields, a trailing comma gives an empty last field, and an empty text gives one empty field. The
// position of a field is therefore its seat number.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == by) out.emplace_back();
        else out.back() += c;
    }
    return out;
}
// Takes a 0xRRGGBB word: 0xff7a00 gives ff, 7a, 00.
void rgb_of(u32 word, u8 rgb[3]) {
    rgb[0] = u8(word >> 16);
    rgb[1] = u8(word >> 8);
    rgb[2] = u8(word);
}
// The first byte of a variable that is not a hex digit, a colon or a comma; -1 when none.
int bad_byte(const std::string& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (!is_hex(c) && c != ':' && c != ',') return int(i);
    }
    return -1;
}
// The commas of a variable: the contract allows 3 (four fields) or 15 (sixteen).
unsigned comma_count(const std::string& v) {
    unsigned commas = 0;
    for (char c : v) commas += c == ',';
    return commas;
}
bool commas_allowed(unsigned commas) { return commas == 3 || commas == 15; }

// The bro seats of VORNAX_VS_CHARS (0 none, 1..3), all 0 when absent or malformed.
void read_chars(int chars[16]) {
    for (int i = 0; i < 16; ++i) chars[i] = 0;
    const char* v = env_get("VORNAX_VS_CHARS");
    if (!v) return;
    const std::string text(v);
    // 31 is the longest well-formed value: sixteen single digits and fifteen commas.
    if (text.empty() || text.size() > 31) return;
    std::vector<std::string> fields = split(text, ',');
    if (fields.size() != 4 && fields.size() != 16) return;
    // Fields are collected here and copied out at the end, so a bad field halfway leaves chars all
    // zero instead of half filled.
    int out[16] = {};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        if (fields[i].size() != 1 || fields[i][0] < '0' || fields[i][0] > '3') return;
        out[i] = fields[i][0] - '0';
    }
    std::memcpy(chars, out, sizeof out);
}

// The dinnet model's colour table: null when found (offset of the data), else why not.
const char* four_rows(const u8* bytes, std::size_t size, u32* offset) {
    u32 data = 0, length = 0;
    // Four rows of sixteen two-byte colours make 128 bytes. The offset is written just when the
    // table has that length.
    if (!model_palette_find(bytes, size, kDinnetTable, &data, &length) || length != 128)
        return "dinnet_all_16p_pl is not the four stacked rows this build knows";
    *offset = data;
    return nullptr;
}

}  // namespace

bool vs_colours_parse() {
    if (g_vs.vs_parsed) return g_vs.vs_any;
    // Set before any check, so each early return below also becomes the remembered answer.
    g_vs.vs_parsed = true;
    const char* raw = env_get("VORNAX_VS_COLORS");
    if (!raw) return false;
    const std::string v(raw);
    // A field is at most 13 characters, so sixteen fields with fifteen commas give 16 * 13 + 15 =
    // 223, and three commas between empty fields give the minimum of 3.
    if (v.size() < 3 || v.size() > 223) {
        std::fprintf(stderr, "[mods] VORNAX_VS_COLORS ignored: %u bytes, the contract allows 3..55 (four fields) or 3..223 (sixteen)\n",
                     unsigned(v.size()));
        return false;
    }
    if (const int at = bad_byte(v); at >= 0) {
        std::fprintf(stderr, "[mods] VORNAX_VS_COLORS ignored: byte %02x at %u is not a hex digit, a colon or a comma\n",
                     unsigned(u8(v[std::size_t(at)])), unsigned(at));
        return false;
    }
    if (const unsigned commas = comma_count(v); !commas_allowed(commas)) {
        std::fprintf(stderr, "[mods] VORNAX_VS_COLORS ignored: %u comma(s), the contract requires exactly 3 (four fields) or exactly 15 (sixteen)\n",
                     commas);
        return false;
    }
    // The comma check has limited this to 4 or 16 fields, which keeps the index into seats in
    // range. With four fields, seats 4 to 15 stay unset and get their built-in colours when the
    // rows are grown.
    std::vector<std::string> fields = split(v, ',');
    VsSeatColours seats[16];
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        if (f.empty()) continue;
        // The length is tested first because f[6] and the two hex reads depend on it: body at 0 to
        // 5, colon at 6, shoes at 7 to 12.
        if (f.size() != 13 || f[6] != ':' || !hex6(f, 0, seats[i].body) || !hex6(f, 7, seats[i].shoes)) {
            std::fprintf(stderr, "[mods] VORNAX_VS_COLORS ignored: field %u is neither empty nor bbbbbb:ssssss\n",
                         unsigned(i));
            return false;
        }
        seats[i].set = true;
        any = true;
    }
    if (!any) {
        std::fprintf(stderr, "[mods] VORNAX_VS_COLORS: every field is empty; every Dinnet keeps his built-in colour\n");
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        g_vs.seats[i] = seats[i];
        if (seats[i].set)
            std::fprintf(stderr, "[mods] VORNAX_VS_COLORS slot %d: body %02x%02x%02x shoes %02x%02x%02x\n", i,
                         seats[i].body[0], seats[i].body[1], seats[i].body[2], seats[i].shoes[0], seats[i].shoes[1],
                         seats[i].shoes[2]);
    }
    const ServedSettings& s = served_settings();
    if (s.any_palette() && !s.palettes[3].empty())
        std::fprintf(stderr,
                     "[mods] PaletteDinnet is set and so is VORNAX_VS_COLORS; the lobby's colours win for this run, because they are what the other players in the room are drawing\n");
    g_vs.vs_any = true;
    // Must follow the copy into g_vs.seats, because the head records take their colours from seat
    // 0 there.
    vs_head_records_build();
    return true;
}

// Gives the sixteen seats as they stand and doesn't parse, so vs_colours_parse must have run
// before the colours mean anything.
const VsSeatColours* vs_seat_colours() { return g_vs.seats; }

// Recolours entries 0 to 3 towards body and 7 and 8 towards shoes; the first copy carries the
// other ten over unchanged. Both targets are built from source, not from the half-finished
// destination, so the two arrays must not overlap.
void vs_dinnet_row_recolour(const u16 source[16], const u8 body[3], const u8 shoes[3], u16 destination[16]) {
    std::memcpy(destination, source, 16 * sizeof(u16));
    static const int body_entries[4] = {0, 1, 2, 3};
    static const int shoe_entries[2] = {7, 8};
    const RecolourTarget b = recolour_target_build(source, body_entries, 4, body);
    recolour_apply(source, body_entries, 4, b, destination);
    const RecolourTarget s = recolour_target_build(source, shoe_entries, 2, shoes);
    recolour_apply(source, shoe_entries, 2, s, destination);
}

// Takes the first row of the model's table, recolours it if seat 0 is set, and stores the result
// as a 16-colour patch for each head file the catalog has. It runs once: a missing model or an
// unexpected table leaves the list empty until vs_colours_reset.
void vs_head_records_build() {
    if (g_vs.heads_built) return;
    g_vs.heads_built = true;
    FileBytes model;
    const u32 id = catalog_find(kDinnetModel);
    if (id == kNoCatalogFile || !asset_read_by_id(id, model)) {
        std::fprintf(stderr, "[mods] VORNAX_VS_COLORS off: dinnet_model.bmd is not in this dump; every Dinnet keeps his built-in colour\n");
        return;
    }
    u32 offset = 0;
    if (four_rows(model.data, model.size, &offset)) {
        std::fprintf(stderr, "[mods] VORNAX_VS_COLORS off: dinnet_all_16p_pl is not the four stacked rows this build knows; every Dinnet keeps his built-in colour\n");
        return;
    }
    u16 row[16], coloured[16];
    for (int i = 0; i < 16; ++i) row[i] = le16(model.data + offset + 2 * i);
    std::memcpy(coloured, row, sizeof row);
    if (g_vs.seats[0].set) vs_dinnet_row_recolour(row, g_vs.seats[0].body, g_vs.seats[0].shoes, coloured);
    for (const char* head : {"data/player/dinnet_head.bmd", "data/player/dinnet_head_fill.bmd"}) {
        PalettePatch r;
        r.file_id = catalog_find(head);
        r.colour_count = 16;
        r.path = head;
        r.table = kDinnetTable;
        r.colours.assign(coloured, coloured + 16);
        if (r.file_id != kNoCatalogFile) g_vs.heads.push_back(std::move(r));
    }
}

std::vector<PalettePatch>& vs_head_records() { return g_vs.heads; }

// Copies the file, appends a 512-byte block of sixteen rows and points the table's entry at it.
// Returns null on success, else the reason with out left empty. out is reset before the input is
// read, so it must not be the record that holds bytes.
const char* vs_dinnet_rows_grow(const u8* bytes, std::size_t size, FileBytes& out) {
    out.reset();
    if (size < 60) return "file too small for a BMD header";
    const u32 count = le32(bytes + 28), table = le32(bytes + 32);
    // The room is compared by subtraction after table is known to lie within the file, so a huge
    // offset can't wrap the sum around and pass.
    if (count < 1 || count > 64 || table > size || std::size_t(count) * 16 > size - table)
        return "palette table is not a BMD's";
    u32 entry = 0;
    bool found = false;
    for (u32 i = 0; i < count && !found; ++i) {
        const u32 at = table + 16 * i, name = le32(bytes + at);
        // The name must have its terminating zero inside the file, otherwise strcmp could read
        // past the end.
        if (name < size && std::memchr(bytes + name, 0, size - name) &&
            std::strcmp(reinterpret_cast<const char*>(bytes + name), kDinnetTable) == 0) {
            entry = at;
            found = true;
        }
    }
    if (!found) return "no dinnet_all_16p_pl in the file";
    const u32 data = le32(bytes + entry + 4), length = le32(bytes + entry + 8);
    if (length != 128 || data > size || length > size - data)
        return "dinnet_all_16p_pl is not the four stacked rows this build knows";
    // Needed before g_vs.seats is read below, as this may be the first call that wants the seats.
    // The result is ignored because the table is grown without lobby colours too.
    vs_colours_parse();
    u16 rows[4][16], grown[16][16];
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 16; ++i) rows[r][i] = le16(bytes + data + 32 * r + 2 * i);
    // A seat's own colours come first, then the file's row for seats 0 to 3, then the built-in
    // pair. The four rows serve as sources in turn: an unset seat 6 starts from row 2 and takes
    // kBuiltIn[2], body 00d2ff and shoes 8c3200.
    for (int k = 0; k < 16; ++k) {
        const VsSeatColours& seat = g_vs.seats[k];
        if (seat.set) {
            vs_dinnet_row_recolour(rows[k % 4], seat.body, seat.shoes, grown[k]);
        } else if (k < 4) {
            std::memcpy(grown[k], rows[k], sizeof grown[k]);
        } else {
            u8 body[3], shoes[3];
            rgb_of(kBuiltIn[k - 4][0], body);
            rgb_of(kBuiltIn[k - 4][1], shoes);
            vs_dinnet_row_recolour(rows[k % 4], body, shoes, grown[k]);
        }
    }
    // Rounds up to a multiple of four so that the new rows start aligned: 1001 becomes 1004, and
    // the three bytes between are zeroed below.
    const std::size_t padded = (size + 3) & ~std::size_t(3);
    // The entry stores its data offset in 32 bits, so a file that would outgrow them is refused
    // before put32 could cut the value.
    if (padded + 512 > 0xFFFFFFFFu) return "out of host memory";
    u8* block = static_cast<u8*>(std::malloc(padded + 512));
    if (!block) return "out of host memory";
    std::memcpy(block, bytes, size);
    std::memset(block + size, 0, padded - size);
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 16; ++i) put16(block + padded + 32 * k + 2 * i, grown[k][i]);
    // Just the offset and length of this entry change. The old 128 bytes stay where they were, so
    // no other offset in the file has to move.
    put32(block + entry + 4, u32(padded));
    put32(block + entry + 8, 512);
    out.data = block;
    out.size = padded + 512;
    return nullptr;
}

// Replaces the record with the grown copy and returns the new size. If growing fails, record is
// untouched and the given size comes back, so the file is served with its four rows. The outcome
// is logged for the first call alone.
std::size_t vs_dinnet_rows_serve(FileBytes& record, std::size_t size) {
    FileBytes grown;
    const char* why = vs_dinnet_rows_grow(record.data, size, grown);
    if (!g_vs.grow_logged) {
        g_vs.grow_logged = true;
        if (why)
            std::fprintf(stderr, "[mods] sixteen Dinnet rows OFF: %s; the four ROM rows are served and slots 4..15 share them\n",
                         why);
        else
            std::fprintf(stderr, "[mods] dinnet_all_16p_pl grown to 16 rows (128 -> 512 bytes at +%u); every VS seat has its own colours\n",
                         unsigned(grown.size - 512));
    }
    if (why) return size;
    record = std::move(grown);
    return record.size;
}

bool vs_char_colours_parse() {
    if (g_vs.char_parsed) return g_vs.char_any;
    g_vs.char_parsed = true;
    const char* raw = env_get("VORNAX_VS_CHAR_COLORS");
    if (!raw) return false;
    const std::string v(raw);
    // The longest field is five colours and four colons, 34 characters, so sixteen fields with
    // fifteen commas give 16 * 34 + 15 = 559.
    if (v.empty() || v.size() > 559) {
        std::fprintf(stderr, "[mods] VORNAX_VS_CHAR_COLORS ignored: %u bytes, out of the contract's range\n", unsigned(v.size()));
        return false;
    }
    if (const int at = bad_byte(v); at >= 0) {
        std::fprintf(stderr, "[mods] VORNAX_VS_CHAR_COLORS ignored: byte %02x at %u is not a hex digit, a colon or a comma\n",
                     unsigned(u8(v[std::size_t(at)])), unsigned(at));
        return false;
    }
    if (const unsigned commas = comma_count(v); !commas_allowed(commas)) {
        std::fprintf(stderr, "[mods] VORNAX_VS_CHAR_COLORS ignored: %u comma(s), the contract requires exactly 3 (four fields) or exactly 15 (sixteen)\n",
                     commas);
        return false;
    }
    std::vector<std::string> fields = split(v, ',');
    CharSeat seats[16];
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        std::vector<std::string> cats = split(fields[i], ':');
        bool ok = cats.size() == 5;
        // An empty category is skipped and stays unset, so "ff0000::::" colours the hat alone. The
        // first category that isn't six hex digits ends the loop and rejects the whole variable.
        for (std::size_t c = 0; ok && c < 5; ++c) {
            if (cats[c].empty()) continue;
            ok = cats[c].size() == 6 && hex6(cats[c], 0, seats[i].rgb[c]);
            seats[i].set[c] = ok;
            any = any || ok;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "[mods] VORNAX_VS_CHAR_COLORS ignored: field %u is neither empty nor five colon-separated categories (hat:overalls:gloves:buttons:shoes)\n",
                         unsigned(i));
            return false;
        }
    }
    int chars[16];
    read_chars(chars);
    if (!any) {
        std::fprintf(stderr, "[mods] VORNAX_VS_CHAR_COLORS: every field is empty; every bro keeps his ROM colours\n");
        return false;
    }
    for (int i = 0; i < 16; ++i) g_vs.char_seats[i] = seats[i];
    for (int k = 0; k < 16; ++k) {
        // Turns 1..3 into the index 0..2 used by kBros and colour_seat; 0, no bro, becomes -1 and
        // is skipped.
        const int bro = chars[k] - 1;
        if (bro < 0) continue;
        bool sets = false;
        for (bool b : seats[k].set) sets = sets || b;
        if (!sets) continue;
        // The lowest seat that plays the bro and has a colour wins. A seat without colours makes
        // no claim: if seats 0 and 2 both play Pello and just seat 2 has colours, seat 2 is taken
        // and no clash is reported.
        if (g_vs.colour_seat[bro] < 0) {
            g_vs.colour_seat[bro] = k;
        } else {
            const int first = g_vs.colour_seat[bro];
            std::fprintf(stderr,
                         "[mods] VORNAX_VS_CHAR_COLORS: slots %d and %d both play %s; the bros share one palette file, so slot %d's colours win for both\n",
                         first, k, kBros[bro], first);
        }
    }
    for (int bro = 0; bro < 3; ++bro) {
        const int seat = g_vs.colour_seat[bro];
        if (seat < 0) continue;
        char head[64];
        std::snprintf(head, sizeof head, "[mods] VORNAX_VS_CHAR_COLORS %s (slot %d):", kBros[bro], seat);
        std::string line = head;
        bool listed = false;
        for (int c = 0; c < 5; ++c) {
            if (!seats[seat].set[c]) continue;
            char part[48];
            std::snprintf(part, sizeof part, " %s=%02x%02x%02x", kCategories[c], seats[seat].rgb[c][0],
                          seats[seat].rgb[c][1], seats[seat].rgb[c][2]);
            line += part;
            listed = true;
        }
        if (!listed) line += " (no category set)";
        std::fprintf(stderr, "%s\n", line.c_str());
        g_vs.char_any = true;
    }
    g_vs.row_logged.assign(category_rows().size(), false);
    return g_vs.char_any;
}

// Lists the catalog ids of the files named in the rows, without repeats: pello_model.bmd has three
// rows but appears once. Files the catalog lacks are left out. The list doesn't depend on the
// variable being set.
std::vector<u32> vs_char_colour_files() {
    std::vector<u32> ids;
    for (const CategoryRow& row : category_rows()) {
        const u32 id = catalog_find((std::string("data/player/") + row.file).c_str());
        bool listed = false;
        for (u32 known : ids) listed = listed || known == id;
        if (id != kNoCatalogFile && !listed) ids.push_back(id);
    }
    return ids;
}

// Goes through the rows that belong to this file and to a category its bro's chosen seat has set,
// and rewrites their entries in place. The file's size and layout don't change, and a refused row
// doesn't stop the others.
void vs_char_colours_apply(u32 file_id, u8* bytes, std::size_t size) {
    if (!vs_char_colours_parse()) return;
    const std::vector<CategoryRow>& rows = category_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CategoryRow& row = rows[r];
        const int seat = g_vs.colour_seat[row.bro];
        if (seat < 0 || !g_vs.char_seats[seat].set[row.category]) continue;
        if (catalog_find((std::string("data/player/") + row.file).c_str()) != file_id) continue;
        const char* why = nullptr;
        u32 data = 0, length = 0;
        std::vector<u16> colours;
        if (!model_palette_find(bytes, size, row.table, &data, &length)) {
            why = "no palette of that name in the file";
        } else if (length / 2 < 1) {
            why = "empty palette";
        } else {
            // The whole index list is checked before anything is written, so a row is applied
            // completely or not at all. A 256-byte palette has 128 colours, and index 141 would
            // refuse its row.
            for (int index : row.indices)
                if (u32(index) >= length / 2) why = "category index past the end of the BMD palette";
        }
        if (!why) {
            colours.resize(length / 2);
            for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = le16(bytes + data + 2 * i);
            // The result goes to a copy so that the target and the recolouring both work from the
            // unmodified colours. Just the listed entries are then written back.
            std::vector<u16> out = colours;
            const int n = static_cast<int>(row.indices.size());
            const RecolourTarget t = recolour_target_build(colours.data(), row.indices.data(), n,
                                                           g_vs.char_seats[seat].rgb[row.category]);
            recolour_apply(colours.data(), row.indices.data(), n, t, out.data());
            for (int index : row.indices) put16(bytes + data + 2 * std::size_t(index), out[std::size_t(index)]);
        }
        // This limits the message, not the work: the recolouring above has already been done for
        // this call.
        if (g_vs.row_logged[r]) continue;
        g_vs.row_logged[r] = true;
        if (why)
            std::fprintf(stderr, "[mods] VORNAX_VS_CHAR_COLORS: %s %s '%s' REFUSED: %s; that palette keeps the ROM's colours\n",
                         kBros[row.bro], kCategories[row.category], row.table, why);
        else
            std::fprintf(stderr, "[mods] VORNAX_VS_CHAR_COLORS: %s %s '%s' recoloured, %d index(es)\n", kBros[row.bro],
                         kCategories[row.category], row.table, int(row.indices.size()));
    }
}

// Clears the parsed flags along with the results, so the next parse reads the environment again
// and messages can appear once more. Head records obtained earlier through vs_head_records are
// gone after this.
void vs_colours_reset() { g_vs = State{}; }
