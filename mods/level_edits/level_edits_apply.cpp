// The level-edits file's apply (all or nothing, copies made once per run) and
// the dump of the level's object tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosting/p32.h"
#include "mods/level_edits/level_edits.h"
#include "mods/level_edits/level_edits_state.h"
#include "platform/env.h"
#include "src/level/level_objects.h"

namespace {

// Writes a loaded file's sections into a mounted level's tables, and prints those tables on
// request. Applying takes two passes: the first finds each section's descriptor and reserves arena
// room, and may still give up with the level unchanged; the second copies entries, repoints
// descriptors and sets the skybox, and has no failure path. Section bounds and counts are not
// tested again, so the loader's checks must have passed. Both the apply and the dump follow
// addresses found in the level through stage_mod_level_bytes and go no further where it returns
// null.
constexpr u32 kAreaRecordBytes = 12, kTableBytes = 8, kDescriptorBytes = 8;
// Bits 4 to 8 of the settings word, mask 0x1F0: a word of 0x0B0 means skybox 11.
constexpr u32 kSkyboxShift = 4, kSkyboxMask = 0x1Fu << kSkyboxShift;

u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
s16 rds16(const u8* p) { return static_cast<s16>(rd16(p)); }
// The top byte is widened before its shift; as an int, a value of 0x80 or more would reach the
// sign bit.
u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
void wr32(u8* p, u32 v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<u8>(v >> (8 * k));
}

// The object table of a scope: the misc table for 0xFF, else the area's; 0
// when the level has none there.
u32 table_of(const LevelHeader* root, u32 scope) {
    if (scope == kStageModMiscScope) return stage_mod_level_bytes(root->mainList, kTableBytes) ? root->mainList : 0;
    // Areas count from 0, so in a level with three areas scope 3 is already outside.
    if (scope >= root->areaCount || !root->areaTable) return 0;
    // Records lie 12 bytes apart and begin with the address of the area's object table; area 2's
    // record is at offset 24.
    const u8* record = stage_mod_level_bytes(root->areaTable + scope * kAreaRecordBytes, kAreaRecordBytes);
    if (!record) return 0;
    const u32 table = rd32(record);
    return stage_mod_level_bytes(table, kTableBytes) ? table : 0;
}

// One section's work, settled in the first pass so that the second only has to write.
struct Planned {
    u8* descriptor;  // null for a properties section
    u32 copy_at;
    u32 copy_bytes;
    const u8* entries;
    u32 count;
    u32 entry_bytes;
};

u32 copy_size(u32 count, u32 entry_bytes) {
    // Rounds up to a multiple of four. An empty sub-table still takes 4 bytes, so its descriptor
    // gets an address of its own inside the arena; two simple entries take 16.
    const u32 bytes = count * entry_bytes;
    return bytes == 0 ? 4 : (bytes + 3) & ~3u;
}

}  // namespace

bool stage_mod_apply(LevelHeader* root, int level) {
    StageModState& s = stage_mod_state();
    if (s.outcome != StageModOutcome::Loaded || !root) return false;
    // `plan` below is a fixed array of this many items, so the count has to be tested before the
    // loop indexes it.
    if (s.sections > kStageModMaxSections) {
        stage_mod_report("%s carries %u sections and this build applies at most %u", s.path, s.sections, kStageModMaxSections);
        return false;
    }
    Planned plan[kStageModMaxSections] = {};
    const u32 left = kLevelEditArenaBytes - s.fill;
    u32 reserved = 0;
    u32 at = 8;
    for (u32 i = 0; i < s.sections; ++i) {
        const u8* h = s.bytes.data() + at;
        const u32 scope = h[0], type = h[1], star = h[2], count = rd16(h + 4);
        const u32 entry_bytes = stage_mod_entry_size(type);
        Planned& p = plan[i];
        p.entries = h + 6;
        p.count = count;
        p.entry_bytes = entry_bytes;
        at += 6 + count * entry_bytes;
        // The descriptor stays null, which is how the second pass recognises a properties section,
        // and no arena room is reserved.
        if (type == kStageModPropertiesType) continue;
        const char* reason = nullptr;
        const u32 table = table_of(root, scope);
        if (!table) {
            reason = scope == kStageModMiscScope ? "this level has no misc object table" : "this level has no such area";
        } else {
            const u8* t = stage_mod_level_bytes(table, kTableBytes);
            const u32 subs = rd16(t), array = rd32(t + 4);
            if (!array) {
                reason = "that table has no entry array";
            } else {
                // Star and type share the descriptor's first byte: star 2 with type 5 is looked up
                // as 2 * 32 + 5 = 69.
                const u32 wanted = star * 32 + type;
                int matches = 0;
                for (u32 k = 0; k < subs; ++k) {
                    const u8* d = stage_mod_level_bytes(array + k * kDescriptorBytes, kDescriptorBytes);
                    if (!d) break;  // the rest lies past the level's data
                    // Counting goes on after the first match, because a second one makes the
                    // target ambiguous and refuses the whole apply.
                    if (d[0] == wanted && ++matches == 1) p.descriptor = const_cast<u8*>(d);
                }
                if (matches == 0)
                    reason = "this level has no sub-table with that star and type there to replace";
                else if (matches > 1)
                    reason = "this level carries more than one sub-table with that exact star and type, which no stock level does";
            }
        }
        if (reason) {
            if (scope == kStageModMiscScope)
                stage_mod_report("%s section %u wants the misc star %u %s sub-table and %s", s.path, i, star,
                                 stage_mod_type_name(type), reason);
            else
                stage_mod_report("%s section %u wants area %u's star %u %s sub-table and %s", s.path, i, scope, star,
                                 stage_mod_type_name(type), reason);
            return false;
        }
        p.copy_bytes = copy_size(count, entry_bytes);
        // Later applies take the offsets of the first one again, so remounting the level uses no
        // more of the arena.
        if (s.copies_made) {
            p.copy_at = s.copy_at[i];
            continue;
        }
        // `reserved` grows only by amounts that passed this test, so it never exceeds `left` and
        // the subtraction cannot wrap.
        if (p.copy_bytes > left - reserved) {
            stage_mod_report("%s section %u needs %u bytes and this build's level-edit arena has %u left", s.path, i,
                             p.copy_bytes, left);
            return false;
        }
        p.copy_at = s.fill + reserved;
        reserved += p.copy_bytes;
    }
    // The copies are made at the first apply and kept for every later one.
    if (!s.copies_made) {
        // Reached only when every section has found its place, so a refused apply uses up no arena
        // room.
        for (u32 i = 0; i < s.sections; ++i) s.copy_at[i] = plan[i].copy_at;
        s.fill += reserved;
        s.copies_made = true;
    }
    for (u32 i = 0; i < s.sections; ++i) {
        const Planned& p = plan[i];
        // The entries follow a six-byte header, so stepping back six gives the section's scope,
        // type and star again.
        const u8* h = p.entries - 6;
        if (!p.descriptor) {
            for (u32 k = 0; k < p.count; ++k) {
                const u32 old = (root->flags & kSkyboxMask) >> kSkyboxShift, sky = p.entries[k * 4 + 1];
                // The five bits are cleared before the new value goes in; OR alone would turn an
                // old 3 and a new 8 into 11.
                root->flags = (root->flags & ~kSkyboxMask) | (sky << kSkyboxShift);
                std::fprintf(stderr, "[mods] StageMod: level %d skybox %u -> %u%s\n", level, old, sky, sky == 0 ? " (none)" : "");
            }
            continue;
        }
        u8* copy = stage_mod_arena_bytes() + p.copy_at;
        // Filled again at every apply, so the entries are the file's own even if something has
        // written over them since.
        std::memset(copy, 0, p.copy_bytes);
        std::memcpy(copy, p.entries, p.count * p.entry_bytes);
        // The loader's limit of 255 makes the count fit this byte. The star and type byte before
        // it is left alone, so the sub-table is still found under the same key at the next mount.
        p.descriptor[1] = static_cast<u8>(p.count);
        wr32(p.descriptor + 4, p32_narrow(copy));
        if (h[0] == kStageModMiscScope)
            std::fprintf(stderr, "[mods] StageMod: level %d misc star %u %s sub-table replaced with %u entry(s)\n", level,
                         h[2], stage_mod_type_name(h[1]), p.count);
        else
            std::fprintf(stderr, "[mods] StageMod: level %d area %u star %u %s sub-table replaced with %u entry(s)\n", level,
                         h[0], h[2], stage_mod_type_name(h[1]), p.count);
    }
    std::fflush(stderr);
    return true;
}

// ---- The dump ----

void stage_mod_dump_entry(int level, const char* name, u32 sub, u32 rec, const u8* e, u32 size) {
    std::fprintf(stderr, "[lvldump] level %d %s sub %u rec %3u: ", level, name, sub, rec);
    // The 8-byte form packs two values into its first word: 0x0605 is id 5 in the low nine bits
    // and param 3 in the upper seven.
    if (size == 16)
        std::fprintf(stderr, "raw 0x%04x pos %6d %6d %6d rot %6d %6d %6d param 0x%04x\n", rd16(e), rds16(e + 2),
                     rds16(e + 4), rds16(e + 6), rds16(e + 8), rds16(e + 10), rds16(e + 12), rd16(e + 14));
    else
        std::fprintf(stderr, "raw 0x%04x pos %6d %6d %6d (id %u param %u)\n", rd16(e), rds16(e + 2), rds16(e + 4),
                     rds16(e + 6), rd16(e) & 0x1FFu, static_cast<u32>(rd16(e) >> 9));
}

void stage_mod_dump_table(int level, const char* name, u32 table_address, int detail) {
    const u8* t = stage_mod_level_bytes(table_address, kTableBytes);
    if (!t) {
        std::fprintf(stderr, "[lvldump] level %d %s: no table\n", level, name);
        return;
    }
    const u32 subs = rd16(t), array = rd32(t + 4);
    std::fprintf(stderr, "[lvldump] level %d %s: %u sub-table(s)\n", level, name, subs);
    for (u32 k = 0; k < subs; ++k) {
        const u8* d = stage_mod_level_bytes(array + k * kDescriptorBytes, kDescriptorBytes);
        if (!d) break;  // the rest lies past the level's data
        const u32 type = d[0] & 31u, star = d[0] >> 5, count = d[1], records = rd32(d + 4);
        std::fprintf(stderr, "[lvldump] level %d %s sub %u: type %2u %-8s star %u count %3u", level, name, k, type,
                     stage_mod_type_name(type), star, count);
        if (detail >= 2) std::fprintf(stderr, " entries %p", reinterpret_cast<void*>(static_cast<uintptr_t>(records)));
        std::fputc('\n', stderr);
        // Types other than 0, 1 and 5 get size 0, so their heading line is printed without
        // entries.
        const u32 size = type == 5 ? 8 : type <= 1 ? 16 : 0;
        // The whole run of entries is checked at once; if its end lies past the level's data, none
        // of it is printed.
        const u8* entries = size && count ? stage_mod_level_bytes(records, count * size) : nullptr;
        for (u32 r = 0; entries && r < count; ++r) stage_mod_dump_entry(level, name, k, r, entries + r * size, size);
    }
}

void stage_mod_dump(int level, const LevelHeader* root) {
    StageModState& s = stage_mod_state();
    // Negative means the variable has not been read yet, and the result is kept for later mounts.
    // Unset or non-numeric gives 0, and 5 is lowered to 2.
    if (s.dump_level < 0) {
        const char* v = env_get("VORNAX_STAGE_MOD_DUMP");
        const long n = v ? std::strtol(v, nullptr, 10) : 0;
        s.dump_level = n > 0 ? (n > 2 ? 2 : static_cast<int>(n)) : 0;
    }
    if (s.dump_level == 0 || !root) return;
    std::fprintf(stderr, "[lvldump] level %d: subCount %u flags 0x%02x\n", level, root->areaCount, root->unused21);
    std::fprintf(stderr, "[lvldump] level %d properties: skybox %u\n", level, (root->flags & kSkyboxMask) >> kSkyboxShift);
    if (s.dump_level >= 2) std::fprintf(stderr, "[lvldump] level %d settings word: 0x%08x\n", level, root->flags);
    stage_mod_dump_table(level, "misc", root->mainList, s.dump_level);
    for (u32 a = 0; a < root->areaCount; ++a) {
        char name[16];
        std::snprintf(name, sizeof name, "area %u", a);
        // Only the record's first word is needed here. When it cannot be reached, address 0 is
        // passed on and the area prints as having no table.
        const u8* record = root->areaTable ? stage_mod_level_bytes(root->areaTable + a * kAreaRecordBytes, 4) : nullptr;
        stage_mod_dump_table(level, name, record ? rd32(record) : 0, s.dump_level);
    }
    std::fflush(stderr);
}
