// Palette patch files and the character palettes.
#include "mods/served/palette_patch.h"

#include <cstdio>
#include <cstring>

#include "mods/served/asset_files.h"
#include "mods/served/served_state.h"
#include "platform/env.h"
#include "platform/paths.h"

namespace {

// Loads palette patches and writes their colours into model files as they are served. The two load
// functions each run once: they read the settings, parse a patch file or take a row from the
// game's own table, resolve paths to catalog ids and keep the usable records in g_loaded.
// palette_records_serve is then given a list of records and the bytes of one file, and patches
// every record with that file's id. Patches change colours in place and never a file's size.
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// The index is the character number, shared with kCharacters, kFiles, the palettes setting and
// Loaded::characters; 3 is Dinnet, whose value may also name a row.
const char* const kKeys[4] = {"PalettePello", "PaletteGarro", "PaletteBrusk", "PaletteDinnet"};
const char* const kCharacters[4] = {"Pello", "Garro", "Brusk", "Dinnet"};
// Each character's files, by their paths in the dump.
const char* const kFiles[4][5] = {
    {"data/player/pello_model.bmd", "data/player/pello_head_cap.bmd", "data/player/pello_head_nocap.bmd", nullptr,
     nullptr},
    {"data/player/garro_model.bmd", "data/player/garro_head_cap.bmd", "data/player/garro_head_nocap.bmd",
     "data/player/G_tx_bodytrans.btp", "data/player/G_tx_headtrans.btp"},
    {"data/player/brusk_model.bmd", "data/player/brusk_head_cap.bmd", "data/player/brusk_head_nocap.bmd", nullptr,
     nullptr},
    {"data/player/dinnet_model.bmd", "data/player/dinnet_head.bmd", "data/player/dinnet_head_fill.bmd", nullptr,
     nullptr},
};
constexpr const char* kDinnetModel = "data/player/dinnet_model.bmd";
// The same table name is used for the body's 64 colours and the heads' 16.
constexpr const char* kDinnetTable = "dinnet_all_16p_pl";

// The done flags mean that loading was tried. After a failure the lists stay empty and are not
// loaded again until palette_patches_reset.
struct Loaded {
    bool custom_done = false;
    bool characters_done = false;
    std::vector<PalettePatch> custom;
    std::vector<PalettePatch> characters[4];
};
Loaded g_loaded;

// The name at `at` in the file, when it ends inside the file.
bool name_at(const u8* bytes, std::size_t size, u32 at, const char** name) {
    // The result points into the file's bytes and lasts only as long as they do.
    if (at >= size) return false;
    const void* end = std::memchr(bytes + at, 0, size - at);
    if (!end) return false;
    *name = reinterpret_cast<const char*>(bytes + at);
    return true;
}

// The colour-table entry of a model named `name`: 0 found, else the reason's index.
enum class Find { kFound, kSmall, kCount, kTable, kName };
// The first entry with a matching name wins, and one whose name runs past the end of the file is
// skipped. On success entry is the offset of a 16-byte record that lies wholly inside the file;
// otherwise it is not set.
Find find_entry(const u8* bytes, std::size_t size, const char* name, u32* entry, int max_tables) {
    if (size < 60) return Find::kSmall;
    const u32 count = le32(bytes + 28), table = le32(bytes + 32);
    if (count > u32(max_tables)) return Find::kCount;
    // Testing table against size first keeps the subtraction from wrapping.
    if (table > size || std::size_t(count) * 16 > size - table) return Find::kTable;
    for (u32 i = 0; i < count; ++i) {
        const u32 at = table + 16 * i;
        const char* entry_name = nullptr;
        if (name_at(bytes, size, le32(bytes + at), &entry_name) && std::strcmp(entry_name, name) == 0) {
            *entry = at;
            return Find::kFound;
        }
    }
    return Find::kName;
}

// Refusing both slashes and the colon keeps a setting from leading out of the palettes folders, as
// ../x or a drive letter would.
bool plain_file_name(const std::string& name) {
    return name.find_first_of("/\\:") == std::string::npos;
}

// Looks a record's path up; false when it is not in the dump.
bool look_up(PalettePatch& record) {
    // An unknown path leaves kNoCatalogFile in the record, an id that palette_records_serve skips.
    record.file_id = catalog_find(record.path.c_str());
    return record.file_id != kNoCatalogFile;
}

// Copies the colours, so the caller may pass a local array of at least count entries.
PalettePatch record_on(u32 id, const char* path, const u16* colours, int count) {
    PalettePatch r;
    r.file_id = id;
    r.colour_count = count;
    r.path = path;
    r.table = kDinnetTable;
    r.colours.assign(colours, colours + count);
    return r;
}

// Needs a row from 0 to 3, which load_character checks. The row's colours are put into row 0 of
// the body's table, and the heads get the same 16 colours.
void load_dinnet_row(int row) {
    const std::string& value = served_settings().palettes[3];
    FileBytes model;
    const char* refused = nullptr;
    u32 offset = 0, data_size = 0;
    const u32 model_id = catalog_find(kDinnetModel);
    if (model_id == kNoCatalogFile || !asset_read_by_id(model_id, model)) refused = "dinnet_model.bmd is not in this dump";
    else if (!model_palette_find(model.data, model.size, kDinnetTable, &offset, &data_size) || data_size != 128)
        refused = "dinnet_all_16p_pl is not the four stacked rows this build knows";
    if (refused) {
        std::fprintf(stderr, "[mods] PaletteDinnet %s REFUSED: %s; Dinnet keeps the ROM's colors\n", value.c_str(),
                     refused);
        return;
    }
    // The size test above guarantees 128 bytes, which is 64 colours of two bytes.
    u16 rows[64];
    for (int i = 0; i < 64; ++i) rows[i] = le16(model.data + offset + 2 * i);
    // Row 2, for example, is colours 32 to 47, which land in 0 to 15 while rows 1 to 3 keep
    // theirs. The copy in between avoids a memcpy onto itself when row is 0, and the heads need it
    // below.
    u16 chosen[16];
    std::memcpy(chosen, rows + 16 * row, sizeof chosen);
    std::memcpy(rows, chosen, sizeof chosen);
    std::vector<PalettePatch>& out = g_loaded.characters[3];
    // All 64 colours are recorded although 16 change, because palette_patch_apply demands a count
    // equal to the table's.
    out.push_back(record_on(model_id, kDinnetModel, rows, 64));
    for (const char* head : {"data/player/dinnet_head.bmd", "data/player/dinnet_head_fill.bmd"}) {
        const u32 id = catalog_find(head);
        // A head that is not in the catalog is left out without a message; the body record still
        // counts.
        if (id != kNoCatalogFile) out.push_back(record_on(id, head, chosen, 16));
    }
    std::fprintf(stderr, "[mods] PaletteDinnet %s: %u record(s) from the game's own four-player colors (row %d of %s)\n",
                 value.c_str(), unsigned(out.size()), row, kDinnetTable);
}

// ids are the catalog ids of this character's own files, with kNoCatalogFile in unused or missing
// places. Each refusal logs its reason and leaves the character without records.
void load_character(int character, const u32 ids[5]) {
    const std::string& value = served_settings().palettes[character];
    const char* key = kKeys[character];
    const char* who = kCharacters[character];
    // The settings layer has matched "dinnet:<colour>" (in any letter case) and refused any other.
    const int row = served_settings().dinnet_palette_index;
    // Only Dinnet can take a row; for the others the value is always the name of a palette file.
    if (character == 3 && row >= 0 && row <= 3) return load_dinnet_row(row);
    if (!plain_file_name(value)) {
        std::fprintf(stderr, "[mods] %s %s: a palette name is a plain file name, not a path; %s keeps the ROM's colors\n",
                     key, value.c_str(), who);
        return;
    }
    std::vector<u8> bytes;
    std::string path;
    if (!palette_file_open(value.c_str(), bytes, path)) {
        std::fprintf(stderr,
                     "[mods] %s %s: no palettes/%s.pal beside the exe, the asset root, or the working directory; %s keeps the ROM's colors\n",
                     key, value.c_str(), value.c_str(), who);
        return;
    }
    std::vector<PalettePatch> records;
    if (!palette_patch_parse(bytes.data(), bytes.size(), records)) {
        std::fprintf(stderr, "[mods] %s %s: %s is not a palmod blob this build understands; %s keeps the ROM's colors\n",
                     key, value.c_str(), path.c_str(), who);
        return;
    }
    std::vector<PalettePatch>& kept = g_loaded.characters[character];
    // A record is kept only if its file belongs to this character. One for another character's
    // file is dropped and shows up only as the difference between the two counts logged below.
    for (PalettePatch& r : records) {
        if (!look_up(r)) {
            std::fprintf(stderr, "[mods] %s %s: %s is not in this dump; that record is off for this run\n", key,
                         value.c_str(), r.path.c_str());
            continue;
        }
        for (int f = 0; f < 5; ++f)
            if (ids[f] != kNoCatalogFile && ids[f] == r.file_id) {
                // The move empties r, so the search has to stop here.
                kept.push_back(std::move(r));
                break;
            }
    }
    // Moved-out records still count in records.size(), so the second number is the total in the
    // patch file.
    std::fprintf(stderr, "[mods] %s %s: %u of %u record(s) apply to %s (%s)\n", key, value.c_str(),
                 unsigned(kept.size()), unsigned(records.size()), who, path.c_str());
}

}  // namespace

// Takes the first candidate that opens, so a file in the program's folder hides one of the same
// name elsewhere. path receives the place that was used, for the log.
bool palette_file_open(const char* name, std::vector<u8>& bytes, std::string& path) {
    const char* root = env_get("VORNAX_ASSET_ROOT");
    // The program's folder, the asset root, the working folder.
    char candidates[3][1024];
    // snprintf returns the length the full path needs, so 1024 or more means the text was cut.
    // Such a candidate is passed over, since the cut text would name a different file.
    const int lengths[3] = {
        std::snprintf(candidates[0], sizeof candidates[0], "%s/palettes/%s.pal", program_dir().c_str(), name),
        std::snprintf(candidates[1], sizeof candidates[1], "%s/palettes/%s.pal", root ? root : "", name),
        std::snprintf(candidates[2], sizeof candidates[2], "palettes/%s.pal", name)};
    for (int i = 0; i < 3; ++i) {
        // Without a root the candidate would begin at /palettes, the top of the file system.
        if (i == 1 && !root) continue;
        if (lengths[i] < 0 || std::size_t(lengths[i]) >= sizeof candidates[i]) continue;  // no such path here
        FILE* f = std::fopen(candidates[i], "rb");
        if (!f) continue;
        bytes.clear();
        u8 chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            if (bytes.size() + n > kPalmMaxBytes) {
                bytes.resize(kPalmMaxBytes + 1);  // the parse refuses a file this long
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        std::fclose(f);
        path = candidates[i];
        return true;
    }
    return false;
}

// Eight bytes of header are followed by the records: two length bytes, a 16-bit colour count, the
// path, the table name and the colours. Any malformed record refuses the whole file and leaves
// records empty.
bool palette_patch_parse(const u8* data, std::size_t size, std::vector<PalettePatch>& records) {
    records.clear();
    if (!data || size < kPalmMinBytes || size > kPalmMaxBytes || std::memcmp(data, "PALM", 4) != 0) return false;
    const int count = le16(data + 6);
    if (le16(data + 4) != 2 || count < 1 || count > kPalmMaxRecords) return false;
    std::size_t at = 8;
    // Collected apart and handed over at the end, so a failure half way leaves no partial list.
    std::vector<PalettePatch> out;
    for (int i = 0; i < count; ++i) {
        // at never passes size, because a record is checked in full before at moves over it.
        if (size - at < 4) return false;
        const int p = data[at], n = data[at + 1], c = le16(data + at + 2);
        if (p < 1 || p > 127 || n < 1 || n > 63 || c < 1 || c > kPalmMaxColours) return false;
        // A path of 28 bytes, a table name of 17 and 64 colours need 4 + 28 + 17 + 128 = 177
        // bytes.
        const std::size_t need = 4 + std::size_t(p) + std::size_t(n) + 2 * std::size_t(c);
        if (size - at < need) return false;
        PalettePatch r;
        r.path.assign(reinterpret_cast<const char*>(data + at + 4), std::size_t(p));
        r.table.assign(reinterpret_cast<const char*>(data + at + 4 + p), std::size_t(n));
        // A name holding a NUL byte could never match a table: refused like any malformed record.
        if (r.path.find('\0') != std::string::npos || r.table.find('\0') != std::string::npos) return false;
        r.colour_count = c;
        r.colours.resize(std::size_t(c));
        // The names can leave the colours at an odd offset, so they are put together byte by byte.
        for (int k = 0; k < c; ++k) r.colours[std::size_t(k)] = le16(data + at + 4 + p + n + 2 * k);
        out.push_back(std::move(r));
        at += need;
    }
    records = std::move(out);
    return true;
}

// On success the whole range lies inside the file, so callers can read data_size bytes from offset
// without another check. On failure neither output is written.
bool model_palette_find(const u8* bytes, std::size_t size, const char* name, u32* offset, u32* data_size) {
    u32 entry = 0;
    if (!bytes || find_entry(bytes, size, name, &entry, 64) != Find::kFound) return false;
    const u32 data = le32(bytes + entry + 4), length = le32(bytes + entry + 8);
    if (data > size || length > size - data) return false;
    *offset = data;
    *data_size = length;
    return true;
}

// Returns null when the colours are in, else the reason. All checks come before the first write,
// so a refusal leaves the file's bytes unchanged.
const char* palette_patch_apply(const PalettePatch& record, u8* bytes, std::size_t size) {
    u32 entry = 0;
    switch (find_entry(bytes, size, record.table.c_str(), &entry, 64)) {
    case Find::kSmall: return "file too small for a BMD header";
    case Find::kCount: return "palette count is not a BMD's";
    case Find::kTable: return "palette table past end of file";
    case Find::kName: return "no palette of that name in the file";
    case Find::kFound: break;
    }
    const u32 data = le32(bytes + entry + 4), length = le32(bytes + entry + 8);
    // The table's length is in bytes and must match exactly: 16 colours fit only a table of 32
    // bytes.
    if (std::size_t(length) != 2 * record.colours.size()) return "color count disagrees with the BMD";
    if (data > size || length > size - data) return "palette data past end of file";
    for (std::size_t k = 0; k < record.colours.size(); ++k) {
        // Low byte first, the order in which le16 reads colours.
        bytes[data + 2 * k] = static_cast<u8>(record.colours[k]);
        bytes[data + 2 * k + 1] = static_cast<u8>(record.colours[k] >> 8);
    }
    return nullptr;
}

void palette_records_serve(std::vector<PalettePatch>& records, unsigned file_id, u8* bytes, std::size_t size,
                           PatchLines lines, const char* who) {
    for (PalettePatch& r : records) {
        // The loop goes on after a match, since one file can have several records. If two name the
        // same table, the later one wins.
        if (r.file_id == kNoCatalogFile || r.file_id != file_id) continue;
        const char* why = palette_patch_apply(r, bytes, size);
        // The patch is applied on every call, but only a record's first attempt is logged. applied
        // also counts refused attempts, so a repeated refusal stays quiet.
        if (r.applied++ != 0) continue;
        if (lines == PatchLines::kVersus) {
            if (why)
                std::fprintf(stderr, "[mods] VORNAX_VS_COLORS: %s '%s' REFUSED: %s; that file keeps the ROM's colours\n",
                             r.path.c_str(), r.table.c_str(), why);
            else
                std::fprintf(stderr, "[mods] VORNAX_VS_COLORS: %s '%s' recoloured, %u colours\n", r.path.c_str(),
                             r.table.c_str(), unsigned(r.colours.size()));
        } else if (lines == PatchLines::kCustomPalette) {
            const int n = served_settings().custom_palette;
            if (why)
                std::fprintf(stderr, "[mods] CustomPalette %d: %s '%s' REFUSED: %s; served as the ROM has it\n", n,
                             r.path.c_str(), r.table.c_str(), why);
            else
                std::fprintf(stderr, "[mods] CustomPalette %d: %s '%s' recolored, %u colors\n", n, r.path.c_str(),
                             r.table.c_str(), unsigned(r.colours.size()));
        } else if (why) {
            std::fprintf(stderr, "[mods] %s: %s '%s' REFUSED: %s; served as the ROM has it\n", who, r.path.c_str(),
                         r.table.c_str(), why);
        } else {
            std::fprintf(stderr, "[mods] %s: %s '%s' recolored, %u colors\n", who, r.path.c_str(), r.table.c_str(),
                         unsigned(r.colours.size()));
        }
    }
}

void custom_palette_load() {
    if (g_loaded.custom_done) return;
    // Set first, so a missing or refused file is reported once and not looked for again.
    g_loaded.custom_done = true;
    const int n = served_settings().custom_palette;
    // Values 1 to 3 select combo1 to combo3; any other value loads nothing.
    if (n < 1 || n > 3) return;
    const std::string name = "combo" + std::to_string(n);
    std::vector<u8> bytes;
    std::string path;
    if (!palette_file_open(name.c_str(), bytes, path)) {
        std::fprintf(stderr,
                     "[mods] CustomPalette %d: no palettes/combo%d.pal beside the exe, the asset root, or the working directory; colors stay the ROM's\n",
                     n, n);
        return;
    }
    std::vector<PalettePatch> records;
    if (!palette_patch_parse(bytes.data(), bytes.size(), records)) {
        std::fprintf(stderr, "[mods] CustomPalette %d: %s is not a palmod blob this build understands; colors stay the ROM's\n",
                     n, path.c_str());
        return;
    }
    for (PalettePatch& r : records) {
        // The id is looked up once here, so serving a file only has to compare numbers. Records
        // without a match are dropped.
        if (look_up(r))
            g_loaded.custom.push_back(std::move(r));
        else
            std::fprintf(stderr, "[mods] CustomPalette %d: %s is not in this dump; that record is off for this run\n", n,
                         r.path.c_str());
    }
    std::fprintf(stderr, "[mods] CustomPalette %d: %u palette patch record(s) (%s)\n", n, unsigned(g_loaded.custom.size()),
                 path.c_str());
}

void character_palettes_load() {
    if (g_loaded.characters_done) return;
    g_loaded.characters_done = true;
    const ServedSettings& s = served_settings();
    // Leaves before the catalog lookups when no character has a palette set.
    if (!s.any_palette()) return;
    u32 ids[4][5];
    for (int c = 0; c < 4; ++c)
        for (int f = 0; f < 5; ++f)
            ids[c][f] = kFiles[c][f] ? catalog_find(kFiles[c][f]) : kNoCatalogFile;
    if (s.custom_palette >= 1 && s.custom_palette <= 3)
        std::fprintf(stderr,
                     "[mods] CustomPalette %d is off for this run: the per-character palette keys are set, and two mods writing the same palettes would make the colors depend on which one ran last\n",
                     s.custom_palette);
    // An empty value means that this character keeps its colours.
    for (int c = 0; c < 4; ++c)
        if (!s.palettes[c].empty()) load_character(c, ids[c]);
}

// Returns the live list, not a copy, so that the applied counts persist between calls.
std::vector<PalettePatch>& custom_palette_records() { return g_loaded.custom; }
// The number is clamped, not refused: -1 gives the list of character 0 and 7 that of character 3.
std::vector<PalettePatch>& character_palette_records(int character) {
    return g_loaded.characters[character < 0 ? 0 : character > 3 ? 3 : character];
}
const char* palette_key_name(int character) { return kKeys[character < 0 ? 0 : character > 3 ? 3 : character]; }

// Clears the done flags along with the records, so the next load reads settings and files again
// and first-time messages can appear once more.
void palette_patches_reset() { g_loaded = Loaded{}; }
