// The stage geometry override: the folder scan, the all-or-nothing check of
// every replacement and the replacement at serve time.
#include "mods/served/stage_geom.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "mods/served/asset_files.h"
#include "platform/env.h"
#include "platform/path_order.h"
#include "platform/paths.h"

namespace {

// Replaces the model and collision files of stages with files from a folder named by an
// environment variable. Installing puts two hooks in front of those already present; the first
// hook to run scans the folder, once, and loads, unpacks and checks every file in it that has a
// matching extension. One unusable file rejects the whole set, so levels never run on a partial
// one. After that the set in g_stage stays fixed, and each serving hands out a fresh copy of the
// matching file. The earlier hooks still run afterwards, whether or not anything was replaced.
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
// Built from single bytes, so it works at any alignment and host byte order. The casts come before
// the shifts because a high byte shifted by 24 would overflow an int.
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// One checked replacement. `stage` has the catalog's spelling, `kind` is 0 for .bmd and 1 for
// .kcl, and `bytes` holds the data already unpacked. The two counters let the serving and the
// out-of-memory messages appear once per file.
struct StageFile {
    std::string stage;
    int kind = 0;
    FileBytes bytes;
    std::string path;
    bool unpacked = false;
    unsigned served = 0;
    unsigned place_failed = 0;
};

// `scanned` records that the attempt was made and `on` that it succeeded, so a failed scan is not
// repeated. The previous hooks belong to the installation, not to the scan, and outlive a reset.
struct State {
    bool scanned = false;
    bool on = false;
    std::vector<StageFile> files;
    FileClaimsHook* previous_claim = nullptr;
    FileContentHook* previous_modify = nullptr;
    bool had_modify = false;
};
State g_stage;

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string lower(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return s;
}

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 1535 characters is cut off, and the result is still terminated.
std::string format(const char* f, ...) {
    char buffer[1536];
    va_list args;
    va_start(args, f);
    std::vsnprintf(buffer, sizeof buffer, f, args);
    va_end(args);
    return buffer;
}

// The distinct folder names directly under data/stage/, in catalog order: "data/stage/foo/foo.bmd"
// gives "foo". Paths with no folder, or with a name over 63 characters, are passed over, and names
// beyond kStageNamesMax are dropped.
std::vector<std::string> stage_names() {
    std::vector<std::string> names;
    fs_catalog_load();
    for (u32 id = 0; id < FS_CATALOG_IDS; ++id) {
        const char* path = catalog_path_for_id(id);
        if (!path || std::strncmp(path, "data/stage/", 11) != 0) continue;
        const char* name = path + 11;
        const char* slash = std::strchr(name, '/');
        if (!slash || slash == name || slash - name > 63) continue;
        const std::string stage(name, std::size_t(slash - name));
        bool known = false;
        for (const std::string& n : names) known = known || n == stage;
        if (!known && names.size() < std::size_t(kStageNamesMax)) names.push_back(stage);
    }
    return names;
}

// A leaf's or branch's walk through the octree; null when every node is inside the file.
struct Walk {
    const u8* bytes;
    std::size_t size;
    // Surfaces are numbered from 1 in the leaves, so this count is also the highest valid number.
    u32 surfaces;
    // Nodes and leaf entries visited so far, added up over all roots.
    u64 budget = 0;
};

// Checks the node whose word is at `word_at`, and everything below it; offsets in the word count
// from `group`. Positions are 64-bit, so adding a hostile-sized offset cannot wrap back into the
// file. Returns null or the reason for refusal.
const char* walk_node(Walk& w, u64 word_at, u64 group, int shift, int depth) {
    if (depth > 32) return "its collision octree never stops descending";
    // Branches may share children or point back at their own group, so a small file can describe
    // an enormous walk. Depth alone would not stop that: eight ways at each of 31 levels.
    if (++w.budget > kCollisionWalkBudget) return "its collision octree is larger than any real level's";
    if (word_at + 4 > w.size) return "its collision octree steps outside the file";
    const u32 word = le32(w.bytes + word_at);
    // The top bit marks a leaf. Its list starts two bytes past the stored offset: word 0x80000010
    // in a group at 0x100 gives 0x112. Surface numbers follow until a 0.
    if (word & 0x80000000u) {
        const u64 list = group + (word & 0x7FFFFFFFu) + 2;
        if (list >= w.size) return "its collision octree points a leaf outside the file";
        for (u64 at = list;; at += 2) {
            if (at + 2 > w.size) return "a collision octree leaf runs off the end of the file";
            const u16 n = le16(w.bytes + at);
            if (n == 0) break;
            if (n > w.surfaces) return "its collision data names a surface that is not in the file";
            if (++w.budget > kCollisionWalkBudget) return "its collision octree is larger than any real level's";
        }
        return nullptr;
    }
    // Tested after the leaf case, because a leaf is allowed at the smallest cell and a branch is
    // not.
    if (shift <= 0) return "its collision octree branches past its own smallest cell";
    const u64 children = group + word;
    // Eight child words of four bytes; their own offsets count from this new group.
    if (children + 32 > w.size) return "its collision octree points a branch outside the file";
    for (int k = 0; k < 8; ++k)
        if (const char* why = walk_node(w, children + 4 * u64(k), children, shift - 1, depth + 1)) return why;
    return nullptr;
}

// Subtracts instead of adding so that nothing can overflow; the first test keeps the subtraction
// from wrapping. An empty range at the very end fits.
bool fits(u64 offset, u64 length, std::size_t size) { return offset <= size && length <= size - offset; }

// Reads, unpacks and checks one file. An empty string means success; on failure `out` may be
// partly filled, and the caller must drop it.
std::string load_one(const std::string& full, int kind, StageFile& out) {
    const char* what = kind == 1 ? "collision" : "model";
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f) return format("%s is there but will not open", full.c_str());
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length == 0) {
        std::fclose(f);
        return format("%s is empty", full.c_str());
    }
    if (length < 0 || std::size_t(length) > kStageFileMaxBytes || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return format("%s is %ld bytes, past the %u byte limit a stage file is allowed", full.c_str(), length,
                      unsigned(kStageFileMaxBytes));
    }
    FileBytes raw;
    raw.data = static_cast<u8*>(std::malloc(std::size_t(length)));
    if (!raw.data) {
        std::fclose(f);
        return format("there was not enough memory to read %s", full.c_str());
    }
    raw.size = std::size_t(length);
    const bool whole = std::fread(raw.data, 1, raw.size, f) == raw.size;
    std::fclose(f);
    if (!whole) return format("%s stopped part way through reading", full.c_str());
    // A packed file has the four letters "LZ77" in front of the stream, and both calls skip them.
    // A file without the tag is used as it is.
    if (raw.size > 8 && std::memcmp(raw.data, "LZ77", 4) == 0) {
        const u32 unpacked = lz77_stream_size(raw.data + 4);
        if (unpacked == 0)
            return format("%s says it unpacks to %u bytes, which is not a size a stage file has", full.c_str(),
                          unpacked);
        u8* block = static_cast<u8*>(std::malloc(unpacked));
        if (!block) return format("there was not enough memory to unpack %s", full.c_str());
        const char* error = nullptr;
        // `block` has no owner until the decode succeeds, so the error path frees it by hand.
        lz77_decode(raw.data + 4, raw.size - 4, block, unpacked, &error);
        if (error) {
            std::free(block);
            return format("%s is not a usable %s file: its LZ77 stream is damaged (%s)", full.c_str(), what, error);
        }
        out.bytes.data = block;
        out.bytes.size = unpacked;
        out.unpacked = true;
    } else {
        out.bytes = std::move(raw);
    }
    // Runs on the unpacked bytes, the same ones that are served later.
    const char* bad = kind == 1 ? stage_collision_check(out.bytes.data, out.bytes.size)
                                : stage_model_check(out.bytes.data, out.bytes.size);
    if (bad) return format("%s is not a usable %s file: %s", full.c_str(), what, bad);
    out.path = full;
    out.kind = kind;
    return {};
}

// The first folder that exists wins: the value as given, then beside the program, then under the
// asset root. Empty means none was found.
std::string resolve_folder(const std::string& value) {
    if (dir_exists(value)) return value;
    const std::string beside = program_dir() + "/" + value;
    if (dir_exists(beside)) return beside;
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (root) {
        const std::string under = std::string(root) + "/" + value;
        if (dir_exists(under)) return under;
    }
    return {};
}

// The scan's reason, or empty with the files loaded.
std::string scan(std::vector<StageFile>& files, std::string& folder_out) {
    // Not null here: stage_geom_scan calls this only after finding the variable set and not empty.
    const char* value = env_get("VORNAX_STAGE_GEOM");
    const std::string folder = resolve_folder(value);
    if (folder.empty()) return format("VORNAX_STAGE_GEOM names %s and there is no folder there", value);
    folder_out = folder;
    const std::vector<std::string> stages = stage_names();
    if (stages.empty())
        return "the file catalog lists no stages at all, so there is nothing a substitute could be matched against";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return format("%s will not list", folder.c_str());
    std::vector<std::filesystem::path> entries;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return format("%s will not list", folder.c_str());
        entries.push_back(it->path());
    }
    // Directory order differs between systems; sorting makes the first problem reported, and the
    // order of the log, the same everywhere.
    std::sort(entries.begin(), entries.end(), path_less);
    for (const std::filesystem::path& entry : entries) {
        if (std::filesystem::is_directory(entry, ec)) continue;
        const std::string name = entry.filename().string();
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string ext = lower(name.substr(dot + 1));
        // Other files are ignored, so a readme.txt may lie in the folder. From here on, any
        // problem ends the scan with a reason.
        if (ext != "bmd" && ext != "kcl") continue;
        const int kind = ext == "kcl" ? 1 : 0;
        const std::string base = name.substr(0, dot);
        if (base.empty() || base.size() > 63)
            return format("%s/%s does not have a usable stage name in front of its extension", folder.c_str(),
                          name.c_str());
        // Matched without regard to case, but the catalog's spelling is what gets stored, since
        // loaded_for compares exactly.
        const std::string* stage = nullptr;
        for (const std::string& s : stages)
            if (lower(s) == lower(base)) stage = &s;
        if (!stage)
            return format("%s/%s is named for a stage called '%s', and no level in this ROM has one", folder.c_str(),
                          name.c_str(), base.c_str());
        // Possible where file names are case-sensitive: "foo.bmd" and "Foo.BMD" both stand for the
        // same stage and kind.
        for (const StageFile& f : files)
            if (f.stage == *stage && f.kind == kind)
                return format("%s/%s is a second %s file for stage '%s'", folder.c_str(), name.c_str(),
                              kind ? ".kcl" : ".bmd", stage->c_str());
        if (files.size() >= std::size_t(kStageFilesMax))
            return format("%s holds more than %u stage files", folder.c_str(), unsigned(kStageFilesMax));
        StageFile file;
        file.stage = *stage;
        std::string why = load_one(folder + "/" + name, kind, file);
        if (!why.empty()) return why;
        files.push_back(std::move(file));
    }
    if (files.empty())
        return format("%s holds no .bmd or .kcl files, so there is nothing to put in a level", folder.c_str());
    return {};
}

// The replacement for a catalog id, or null. The match is by folder and kind, not by file name, so
// every .bmd directly in a stage's folder gets the same replacement. The pointer holds until
// stage_geom_reset.
StageFile* loaded_for(u32 file_id) {
    if (!g_stage.on || file_id >= FS_CATALOG_IDS) return nullptr;
    const char* path = catalog_path_for_id(file_id);
    std::string stage;
    int kind = 0;
    if (!path || !stage_path_kind(path, &stage, &kind)) return nullptr;
    for (StageFile& f : g_stage.files)
        if (f.stage == stage && f.kind == kind) return &f;
    return nullptr;
}

}  // namespace

bool stage_path_kind(const char* path, std::string* stage, int* kind) {
    if (!path || std::strncmp(path, "data/stage/", 11) != 0) return false;
    const char* name = path + 11;
    const char* slash = std::strchr(name, '/');
    if (!slash || slash == name || slash - name > 63) return false;
    const char* file = slash + 1;
    if (std::strchr(file, '/')) return false;
    const std::size_t n = std::strlen(file);
    if (n < 5) return false;
    const char* ext = file + n - 4;
    int k;
    if (std::strcmp(ext, ".bmd") == 0)
        k = 0;
    else if (std::strcmp(ext, ".kcl") == 0)
        k = 1;
    else
        return false;
    *stage = std::string(name, std::size_t(slash - name));
    *kind = k;
    return true;
}

// Returns null for a usable file, else the reason. Each test makes the next ones possible: section
// order before the counts, counts before the surface indices, grid size before the octree walk.
const char* stage_collision_check(const u8* b, std::size_t size) {
    if (size < 56) return "it is smaller than a collision file's own header";
    // The stored surface offset lies one 16-byte record before the first surface, in keeping with
    // numbering from 1. The sum is 64-bit so that 0xFFFFFFF0 does not wrap to 0.
    const u64 points = le32(b), directions = le32(b + 4), first_surface = u64(le32(b + 8)) + 16, octree = le32(b + 12);
    if (!(56 <= points && points <= directions && directions <= first_surface && first_surface <= octree &&
          octree <= size))
        return "its four sections are not laid out in order inside the file";
    if ((directions - points) % 12) return "its collision points do not divide into whole points";
    if ((octree - first_surface) % 16) return "its collision surfaces do not divide into whole surfaces";
    // Points take 12 bytes, directions 6 and surfaces 16: points at 56 and directions at 80 make
    // two points. Leftover bytes after the last whole direction are accepted and not counted.
    const u64 point_count = (directions - points) / 12, direction_count = (first_surface - directions) / 6,
              surface_count = (octree - first_surface) / 16;
    if (!point_count || !direction_count || !surface_count) return "it has no collision geometry in it at all";
    const u32 shift = le32(b + 44), y_shift = le32(b + 48), z_shift = le32(b + 52);
    // Shifting a 32-bit value by 32 or more is undefined, so this must come before the shifts
    // below.
    if (shift > 31 || y_shift > 31 || z_shift > 31) return "its collision grid is described by impossible numbers";
    // The header stores each side as a negated size. 0xFFFFFC00 negates to 1024, and a shift of 8
    // makes that 4 cells; the y shift must then be 2, as 4 is 1 << 2.
    const u64 x = u32(0u - le32(b + 32)) >> shift, y = u32(0u - le32(b + 36)) >> shift,
              z = u32(0u - le32(b + 40)) >> shift;
    if (!x || !y || !z) return "its collision grid has an empty side";
    if (x != (u64(1) << y_shift) || x * y != (u64(1) << z_shift))
        return "its collision grid does not agree with its own dimensions";
    // Cannot overflow: the test above limits x * y to 2^31, and z is below 2^32.
    const u64 roots = x * y * z;
    if (roots > (size - octree) / 4) return "its collision grid is bigger than the file holding it";
    for (u64 s = 0; s < surface_count; ++s) {
        const u8* surface = b + first_surface + 16 * s;
        // Point and direction indices count from 0, unlike the surface numbers in the leaves,
        // hence >= here.
        if (le16(surface + 4) >= point_count) return "a collision surface refers to a point that is not there";
        for (int d = 0; d < 4; ++d)
            if (le16(surface + 6 + 2 * d) >= direction_count)
                return "a collision surface refers to a direction that is not there";
    }
    // One Walk serves all roots, so the budget covers the whole file.
    Walk w{b, size, u32(surface_count)};
    for (u64 r = 0; r < roots; ++r)
        if (const char* why = walk_node(w, octree + 4 * r, octree, int(shift), 0)) return why;
    return nullptr;
}

const char* stage_model_check(const u8* b, std::size_t size) {
    if (size < 60) return "it is smaller than a model file's own header";
    // Where the header keeps a section's entry count and table offset, and the bytes per entry. A
    // table offset of 0 skips the section. The texture and palette loops below read their entries
    // relying on this check.
    struct Section {
        int count_at, table_at;
        u64 entry;
    } sections[] = {{4, 8, 64}, {20, 24, 20}, {28, 32, 16}, {36, 40, 48}};
    for (const Section& s : sections) {
        const u32 table = le32(b + s.table_at);
        if (table && !fits(table, u64(le32(b + s.count_at)) * s.entry, size))
            return "its model sections do not fit inside the file";
    }
    const u32 lists = le32(b + 12), list_table = le32(b + 16);
    if (!fits(list_table, u64(lists) * 8, size)) return "its display list table does not fit inside the file";
    for (u32 i = 0; i < lists; ++i) {
        const u8* entry = b + list_table + 8 * u64(i);
        // Read as signed: a count of zero or less means there is nothing to check for this list.
        const s32 headers = static_cast<s32>(le32(entry));
        const u32 first = le32(entry + 4);
        if (headers <= 0) continue;
        if (!fits(first, u64(headers) * 16, size)) return "a display list runs outside the file";
        for (s32 h = 0; h < headers; ++h) {
            // A header holds two pairs, each a byte length followed by its offset.
            const u8* header = b + first + 16 * u64(h);
            if (!fits(le32(header + 4), le32(header), size)) return "a display list's bone table runs outside the file";
            if (!fits(le32(header + 12), le32(header + 8), size))
                return "a display list's drawing commands run outside the file";
        }
    }
    const u32 textures = le32(b + 20), texture_table = le32(b + 24);
    if (texture_table)
        for (u32 i = 0; i < textures; ++i) {
            const u8* t = b + texture_table + 20 * u64(i);
            u64 bytes = le32(t + 8);
            // Format 5 needs half as much again after its recorded size: 4096 bytes become 6144.
            if (((le32(t + 16) >> 26) & 7) == 5) bytes = bytes + bytes / 2;
            if (!fits(le32(t + 4), bytes, size)) return "a texture's pixels are not inside the file";
        }
    const u32 palettes = le32(b + 28), palette_table = le32(b + 32);
    if (palette_table)
        for (u32 i = 0; i < palettes; ++i) {
            const u8* p = b + palette_table + 16 * u64(i);
            if (!fits(le32(p + 4), le32(p + 8), size)) return "a colour table is not inside the file";
        }
    return nullptr;
}

bool stage_geom_scan() {
    if (g_stage.scanned) return g_stage.on;
    // Set before any work, so an unset variable or a failed scan is also remembered.
    g_stage.scanned = true;
    const char* value = env_get("VORNAX_STAGE_GEOM");
    if (!value || !value[0]) return false;
    // Loaded into locals first: on failure they are dropped, and g_stage stays empty and off.
    std::vector<StageFile> files;
    std::string folder;
    const std::string why = scan(files, folder);
    if (!why.empty()) {
        std::fprintf(stderr, "[mods] StageGeom: %s; every level keeps the model and collision the ROM gives it\n",
                     why.c_str());
        return false;
    }
    std::string list;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string item = files[i].stage + (files[i].kind ? ".kcl" : ".bmd");
        // Keeps the list in the log line to about 500 characters; the 2 is for the separator.
        if (list.size() + 2 + item.size() > 500) {
            list += ", ...";
            break;
        }
        if (i) list += ", ";
        list += item;
    }
    std::fprintf(stderr, "[mods] StageGeom: %s: %u file(s) ready (%s); %s the file mod filter\n", folder.c_str(),
                 unsigned(files.size()), list.c_str(), g_stage.had_modify ? "chained onto" : "installed as the only");
    g_stage.files = std::move(files);
    g_stage.on = true;
    return true;
}

// Passes every catalog id that has a replacement to `claim`. The previous hook follows even when
// the override is off, so its own claims are not lost.
void stage_geom_claim(CardPatchClaim* claim) {
    if (stage_geom_scan()) {
        for (u32 id = 0; id < FS_CATALOG_IDS; ++id)
            if (loaded_for(id)) claim(id);
    }
    if (g_stage.previous_claim) g_stage.previous_claim(claim);
}

std::size_t stage_geom_modify(u32 file_id, FileBytes& record, std::size_t size) {
    stage_geom_scan();
    if (StageFile* f = loaded_for(file_id)) {
        // A copy, because the record takes over its buffer while the loaded file must stay for
        // later servings. It is made before the record is touched, so when memory runs out the
        // stock file and its size remain.
        u8* copy = static_cast<u8*>(std::malloc(f->bytes.size));
        if (!copy) {
            if (f->place_failed++ == 0)
                std::fprintf(
                    stderr,
                    "[mods] StageGeom: there was not enough memory to put %s in place, so %s keeps its stock file\n",
                    f->path.c_str(), catalog_path_for_id(file_id));
        } else {
            std::memcpy(copy, f->bytes.data, f->bytes.size);
            if (f->served++ == 0)
                std::fprintf(stderr, "[mods] StageGeom: %s serves %s (%s, %u bytes in place of %u)\n", f->path.c_str(),
                             catalog_path_for_id(file_id), f->unpacked ? "unpacked here" : "used as it is",
                             unsigned(f->bytes.size), unsigned(size));
            // Lets go of the stock buffer before the pointer to it is overwritten.
            record.reset();
            record.data = copy;
            record.size = f->bytes.size;
            size = f->bytes.size;
        }
    }
    // The earlier hook gets the record after the replacement, with the new size, and has the last
    // word on the size returned.
    return g_stage.previous_modify ? g_stage.previous_modify(file_id, record, size) : size;
}

// Call it once. A second call would save these same functions as the previous hooks, and the chain
// would then call itself without end.
void stage_geom_install() {
    g_stage.previous_claim = file_claims_hook;
    g_stage.previous_modify = file_content_hook;
    g_stage.had_modify = file_content_hook != nullptr;
    file_claims_hook = stage_geom_claim;
    file_content_hook = stage_geom_modify;
}

// Forgets the scan and its files, so the next use reads the variable and folder again. The
// previous hooks are carried over because this file's hooks stay installed.
void stage_geom_reset() {
    State fresh;
    fresh.previous_claim = g_stage.previous_claim;
    fresh.previous_modify = g_stage.previous_modify;
    fresh.had_modify = g_stage.had_modify;
    g_stage = std::move(fresh);
}
