// The minigame character swap.
#include "mods/served/lovesme.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mods/served/asset_files.h"
#include "mods/served/model_parse.h"
#include "mods/served/palette_patch.h"
#include "mods/served/served_state.h"
#include "platform/env.h"

namespace {

// Decides once per process, from the loves_me setting, which catalog files the swap touches, and
// builds a replacement for the target model. find_ids looks up the file ids and lovesme_prepare
// builds the bytes; the other entry points except the trim and the reset go through find_ids, so
// they can be called in any order. lovesme_map_id and lovesme_modify then act on the outcome:
// either the replacement's bytes go out under the target id, or the direct model's id is handed
// back and the four animations lose one track. All results live in g_swap until lovesme_reset.
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 le32(const u8* p) { return p[0] | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
void put16(u8* p, u16 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

// Indexed by the loves_me value, for the log lines only.
const char* const kValueNames[7] = {"off", "pello", "dinnet_red", "dinnet_blue", "dinnet_yellow", "garro", "brusk"};
// The order here is the index used for State::animations and shape_logged.
const char* const kAnimations[4] = {"MG/dinnet_wait.bca", "MG/dinnet_pick.bca", "MG/dinnet_like.bca",
                                    "MG/dinnet_hate.bca"};
constexpr const char* kArchive = "ARCHIVE/arc0.narc";

// The flags ids_found and prepared mean that the work was tried, not that it succeeded; on and
// have_replacement hold the outcomes. A failure is thus remembered and not retried.
struct State {
    bool ids_found = false;
    bool on = false;
    u32 target = kNoCatalogFile, direct = kNoCatalogFile, animations[4] = {};
    bool prepared = false;
    bool have_replacement = false;
    std::vector<u8> replacement;
    bool direct_allowed = false;
    bool shape_logged[4] = {};
};
State g_swap;

bool find_ids() {
    if (g_swap.ids_found) return g_swap.on;
    // Set before the work, so an early return below is remembered as off and the catalog message
    // is printed once.
    g_swap.ids_found = true;
    const int value = served_settings().loves_me;
    if (value <= 0) return false;
    g_swap.target = catalog_find("MG/dinnet_model.bmd");
    g_swap.direct = catalog_find("MG/pello_model_mg.bmd");
    // Only the two models are required. An animation that is missing keeps kNoCatalogFile and is
    // passed over later.
    for (int i = 0; i < 4; ++i) g_swap.animations[i] = catalog_find(kAnimations[i]);
    if (g_swap.target == kNoCatalogFile || g_swap.direct == kNoCatalogFile) {
        std::fprintf(stderr, "[mods] LovesMeCharacter: MG models not in the catalog; the swap is off for this run\n");
        return false;
    }
    g_swap.on = true;
    // False for 2, 3 and 4, the recoloured values: if their build fails, the target stays as it
    // is. Other positive values fall back to the direct model.
    g_swap.direct_allowed = value < 2 || value > 4;
    return true;
}

// The target with its colour table moved to row value-1 of the game's four rows.
const char* recolour_dinnet(int value, std::vector<u8>& out) {
    FileBytes target, member;
    if (!asset_read_by_id(g_swap.target, target) || !narc_read_member(kArchive, 196, member))
        return "recolor sources unreadable";
    // A palette colour takes two bytes, so 32 bytes are 16 colours and 128 bytes are four rows of
    // 16. The exact sizes keep the fixed loops below within the palettes.
    u32 own = 0, own_size = 0, rows = 0, rows_size = 0;
    if (!model_palette_find(target.data, target.size, "dinnet_all_pl", &own, &own_size) || own_size != 32 ||
        !model_palette_find(member.data, member.size, "dinnet_all_16p_pl", &rows, &rows_size) || rows_size != 128)
        return "recolor palettes not the derived shape";
    out.assign(target.data, target.data + target.size);
    // Values 2, 3 and 4 give rows 1, 2 and 3; row 0 is the reference that the model's colours are
    // matched against.
    const int row = value - 1;
    for (int i = 0; i < 16; ++i) {
        const u16 c = le16(out.data() + own + 2 * i);
        // The largest possible distance is 3 * 31 * 31 = 2883, so the first candidate always
        // replaces this start value. On a tie the lower index stays.
        int nearest = 0, best = 1 << 30;
        for (int k = 0; k < 16; ++k) {
            const u16 r0 = le16(member.data + rows + 2 * k);
            int d = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int x = ((c >> (5 * ch)) & 31) - ((r0 >> (5 * ch)) & 31);
                d += x * x;
            }
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        // Both colours come from the same column, one in row 0 and one in the chosen row; a row is
        // 32 bytes long.
        const u16 from = le16(member.data + rows + 2 * nearest), to = le16(member.data + rows + 32 * row + 2 * nearest);
        u16 result = 0;
        for (int ch = 0; ch < 3; ++ch) {
            // The colour moves by the difference between the rows, which keeps its own offset from
            // the matched colour. With 20 in the model, 18 in row 0 and 5 in the chosen row the
            // channel becomes 7; 3, 10 and 2 give -5, which is clamped to 0 so that it cannot
            // spill into the next channel.
            int v = ((c >> (5 * ch)) & 31) + ((to >> (5 * ch)) & 31) - ((from >> (5 * ch)) & 31);
            v = v < 0 ? 0 : v > 31 ? 31 : v;
            result |= static_cast<u16>(v << (5 * ch));
        }
        put16(out.data() + own + 2 * i, result);
    }
    return nullptr;
}

// Owns the parsed model and frees it on every return path, also when it is still null. Pass it by
// reference: a copy would free the same model twice.
struct Parsed {
    ParsedModel* model = nullptr;
    ~Parsed() { model_free(model); }
};

// The parsed model holds its own copies, so the file bytes may go when this returns.
bool parse_member(u32 index, Parsed& out) {
    FileBytes bytes;
    if (!narc_read_member(kArchive, index, bytes)) return false;
    out.model = model_parse(bytes.data, bytes.size);
    return out.model != nullptr;
}

// Returns null on success, else the reason for the log. The wall always comes from the target
// model; value 1 takes its body from the direct model and has no head, while 5 and 6 take body and
// head from the archive.
const char* compose_for(int value, std::vector<u8>& out) {
    FileBytes wall_bytes;
    Parsed wall, body, head;
    if (!asset_read_by_id(g_swap.target, wall_bytes) || !(wall.model = model_parse(wall_bytes.data, wall_bytes.size)))
        return "source files unreadable";
    if (value == 1) {
        FileBytes body_bytes;
        if (!asset_read_by_id(g_swap.direct, body_bytes) ||
            !(body.model = model_parse(body_bytes.data, body_bytes.size)))
            return "source files unreadable";
    } else {
        const u32 body_member = value == 5 ? 128 : 186, head_member = value == 5 ? 126 : 184;
        if (!parse_member(body_member, body) || !parse_member(head_member, head)) return "source files unreadable";
        // Changes two words of the raw material record in the parsed copy, for value 5 only. It
        // has to happen before the compose call, which reads that copy.
        if (value == 5)
            for (ParsedMaterial& m : head.model->materials)
                if (m.name == "mat_head") {
                    put32(m.record + 4, 5);
                    put32(m.record + 8, 5);
                }
    }
    return derived_model_compose(*wall.model, *body.model, head.model, out);
}

}  // namespace

// The target comes first, then the animations that were found. The list is empty when this returns
// false.
bool lovesme_claim_ids(std::vector<u32>& ids) {
    ids.clear();
    if (!find_ids()) return false;
    ids.push_back(g_swap.target);
    for (u32 id : g_swap.animations)
        if (id != kNoCatalogFile) ids.push_back(id);
    return true;
}

bool lovesme_prepare() {
    if (!find_ids()) return false;
    if (g_swap.prepared) return g_swap.have_replacement;
    // Set before the build, so later calls return the stored outcome without reading files or
    // logging again.
    g_swap.prepared = true;
    const int value = served_settings().loves_me;
    const char* name = value >= 0 && value <= 6 ? kValueNames[value] : "unknown";
    const char* override_path = env_get("VORNAX_LOVESME_MODEL");
    // A readable override wins over a build for any value that turns the swap on, and its bytes
    // are kept as they are.
    if (override_path && override_path[0]) {
        FileBytes bytes;
        if (asset_read_file(override_path, bytes)) {
            std::fprintf(stderr, "[mods] LovesMeCharacter: override model %s (%ld bytes)\n", override_path,
                         long(bytes.size));
            g_swap.replacement.assign(bytes.data, bytes.data + bytes.size);
            g_swap.have_replacement = true;
            return true;
        }
        std::fprintf(stderr, "[mods] LovesMeCharacter: override %s unreadable; composing instead\n", override_path);
    }
    std::vector<u8> built;
    const char* why = nullptr;
    if (value >= 2 && value <= 4) why = recolour_dinnet(value, built);
    else if (value == 1 || value == 5 || value == 6) why = compose_for(value, built);
    else why = "unknown character";
    // have_replacement stays false here, which is what sends lovesme_map_id and lovesme_modify to
    // their fallback.
    if (why) {
        std::fprintf(stderr, "[mods] LovesMeCharacter %s: compose refused (%s); %s\n", name, why,
                     g_swap.direct_allowed ? "the direct pello swap serves without the wall" : "Dinnet serves as the ROM does");
        return false;
    }
    std::fprintf(stderr, "[mods] LovesMeCharacter %s: composed in memory (%ld bytes, wall kept, animations untouched)\n",
                 name, long(built.size()));
    const char* dump = env_get("VORNAX_LOVESME_WEAVE_DUMP");
    if (dump && dump[0]) {
        FILE* f = std::fopen(dump, "wb");
        if (f) {
            // fclose can fail while flushing, so success is reported only when both the write and
            // the close worked. A failed dump does not stop the swap.
            const bool whole = std::fwrite(built.data(), 1, built.size(), f) == built.size();
            if (std::fclose(f) == 0 && whole) std::fprintf(stderr, "[mods] build dumped to %s\n", dump);
        }
    }
    // The move empties built, so it must come after the log line and the dump.
    g_swap.replacement = std::move(built);
    g_swap.have_replacement = true;
    return true;
}

// The id changes only when there is no replacement and the fallback is allowed. With a replacement
// the target id is kept, because lovesme_modify recognises the file by it.
u32 lovesme_map_id(u32 id) {
    if (!find_ids() || id != g_swap.target) return id;
    if (!lovesme_prepare() && g_swap.direct_allowed) return g_swap.direct;
    return id;
}

// Works on a file whose 36-byte track records run exactly to its end. With offset 24 and count 3
// the size must be 132: record 1 sits at 60, the 36 bytes at 96 move down to 60, the count becomes
// 2 and the result is 96.
std::size_t lovesme_trim_animation(u8* bytes, std::size_t size) {
    if (size <= 23) return 0;
    const u32 count = le16(bytes), offset = le32(bytes + 20);
    // Track 1 must exist and the records must start after the 24 header bytes read here. The
    // 64-bit sum cannot wrap around to match size by chance.
    if (count <= 1 || offset <= 23 || u64(offset) + 36 * u64(count) != size) return 0;
    const std::size_t track1 = std::size_t(offset) + 36;
    // With two tracks the length is 0 and nothing moves. With more than three the ranges overlap,
    // hence memmove.
    std::memmove(bytes + track1, bytes + track1 + 36, size - track1 - 36);
    put16(bytes, static_cast<u16>(count - 1));
    return size - 36;
}

std::size_t lovesme_modify(u32 id, FileBytes& record, std::size_t size) {
    if (!find_ids()) return size;
    const bool replaced = lovesme_prepare();
    if (replaced) {
        // With a replacement in place the animations are served unchanged; only the target gets
        // new bytes.
        if (id != g_swap.target) return size;
        // malloc(0) may return null, which would look like a failed allocation, so at least one
        // byte is asked for. The copy leaves g_swap's bytes in place for the next request.
        u8* copy = static_cast<u8*>(std::malloc(g_swap.replacement.size() ? g_swap.replacement.size() : 1));
        if (!copy) return size;
        std::memcpy(copy, g_swap.replacement.data(), g_swap.replacement.size());
        // Reset only after the allocation has worked, so a failure above leaves the original
        // record intact.
        record.reset();
        record.data = copy;
        record.size = g_swap.replacement.size();
        return record.size;
    }
    if (!g_swap.direct_allowed) return size;
    for (int i = 0; i < 4; ++i) {
        if (g_swap.animations[i] == kNoCatalogFile || id != g_swap.animations[i]) continue;
        const std::size_t trimmed = record.data ? lovesme_trim_animation(record.data, size) : 0;
        if (trimmed) return trimmed;
        // The message appears once per animation, however often the file is requested.
        if (!g_swap.shape_logged[i]) {
            g_swap.shape_logged[i] = true;
            std::fprintf(stderr, "[mods] %s: unexpected .bca shape (%u bytes); serving it unmodified\n", "LovesMeCharacter",
                         unsigned(size));
        }
        return size;
    }
    return size;
}

// Clears the tried flags too, so the next call reads the settings and looks up the ids again.
void lovesme_reset() { g_swap = State{}; }
