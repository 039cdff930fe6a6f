// The module-data tables held to the game's own: each module's counts, the
// relinks' fields and targets, and the level overlays' shapes (see
// module_tables.h).
#include <set>
#include <string>
#include <utility>

#include "tools/tablegen/module_tables.h"
#include "tools/tablegen/module_text.h"

using module_text::hex8;
using module_text::three_digits;

namespace {

// One module of the game's list against the tables' (true when it matches or
// is missing where not all are required). Each check is a function of its
// own: as one body the unit took the compiler far longer to build.
[[gnu::noinline]] bool member_module_matches(const ModuleTables& t, const ModuleMembers& members,
                                             const ModuleMember& want, bool require_all, std::string& error) {
    const std::string tag = "ov" + three_digits(want.module);
    // Null when the tables hold no such module. With require_all off that counts as a match, so a
    // partial set of tables can still be held to the members it does have.
    const CodeModule* m = t.module(want.module);
    if (!m) {
        if (!require_all) return true;
        error = "module " + tag + " has no part " + tag + "_syms; the game's module has one";
        return false;
    }
    const ModuleMember have = module_member_counts(*m);
    // Each row pairs the game's number (first) with the tables' (second), and the messages rely on
    // that order. When the member gives no holes, the tables' own figure stands on both sides, so
    // those two rows always agree.
    const std::pair<const char*, std::pair<u64, u64>> counts[] = {
        {"symbols", {want.symbols, have.symbols}},
        {"gap symbols", {want.gaps, have.gaps}},
        {"part bytes", {want.part_bytes, have.part_bytes}},
        {"image span bytes", {want.image_span, have.image_span}},
        {"layout compares", {want.compares, have.compares}},
        {"relink fields", {want.relink_fields, have.relink_fields}},
        {"holes", {want.has_holes ? want.holes : have.holes, have.holes}},
        {"hole bytes", {want.has_holes ? want.hole_bytes : have.hole_bytes, have.hole_bytes}},
    };
    for (auto& [what, n] : counts)
        if (n.first != n.second) {
            error = "module " + tag + ": the game's module has " + std::to_string(n.first) + " " + what +
                    ", these tables give " + std::to_string(n.second);
            return false;
        }
    // Compared apart from the number of compares because an empty check is still a check: a module
    // may have one with 0 compares, and the counts alone would not tell it from a module with
    // none.
    if (want.has_check != have.has_check) {
        error = "module " + tag + (want.has_check ? ": the game's module has a layout check, these tables none"
                                                  : ": the game's module has no layout check, these tables one");
        return false;
    }
    // Where the relink's fields and targets may not lie.
    for (const RelinkEntry& e : m->relink) {
        // The row indexes the vector directly, so entries of a module's own relink must name a
        // real row. The -1 form for an image buffer is handled only in the cross-module relink.
        const ModuleRow& field = m->rows[e.dest_row];
        const ModuleRow& target = t.module(e.target_module)->rows[e.target_row];
        // Console addresses of the word written and of the place it points to. Both build on the
        // rows' addresses, so the ranges and the split mean something only where the module's load
        // address is known.
        const u32 at = field.address + u32(e.offset), to = target.address + u32(e.addend);
        // The first pass takes keep_out and tests field and target, the second takes no_fields and
        // tests the field alone. A field is four bytes wide, so it hits when any byte lies inside;
        // a target is a single address. For the range 0x100..0x110, a field at 0xFC ends just
        // before it and passes, while one at 0xFE reaches in and fails.
        for (bool targets_too : {true, false})
            for (auto [first, end] : targets_too ? want.keep_out : want.no_fields)
                if ((at + 4 > first && at < end) || (targets_too && to >= first && to < end)) {
                    error = "module " + tag + ": the relink stores " + target.name + " +" +
                            std::to_string(e.addend) + " into " + field.name + " +" + std::to_string(e.offset) +
                            "; the game's has no field " + (targets_too ? "or target " : "") + "in 0x" +
                            hex8(first) + "..0x" + hex8(end);
                    return false;
                }
        if (want.whole_targets && e.addend != 0) {
            error = "module " + tag + ": the relink stores " + target.name + " +" + std::to_string(e.addend) +
                    " into " + field.name + " +" + std::to_string(e.offset) +
                    "; every target of the game's is a symbol's first byte";
            return false;
        }
    }
    if (want.has_split) {
        // Slots 0 and 1 count fields below and from the split, slots 2 and 3 targets, in the same
        // order as `wanted` and `what` below. An address equal to the split counts as above it,
        // and a field goes by its first byte alone.
        u64 n[4] = {};
        for (const RelinkEntry& e : m->relink) {
            const u32 at = m->rows[e.dest_row].address + u32(e.offset);
            const u32 to = t.module(e.target_module)->rows[e.target_row].address + u32(e.addend);
            ++n[at < want.split ? 0 : 1];
            ++n[to < want.split ? 2 : 3];
        }
        const u64 wanted[4] = {want.fields_below, want.fields_above, want.targets_below, want.targets_above};
        const char* what[4] = {"fields below", "fields from", "targets below", "targets from"};
        for (int k = 0; k < 4; ++k)
            if (n[k] != wanted[k]) {
                error = "module " + tag + ": the game's relink has " + std::to_string(wanted[k]) + " " + what[k] +
                        " 0x" + hex8(want.split) + ", these tables give " + std::to_string(n[k]);
                return false;
            }
    }
    // A relink given in full: the same stores, no more and no fewer.
    std::set<MemberStore> listed, built;
    // Stays false when the list names no store of this module, which means the relink was not
    // given in full, not that it must be empty. An empty relink is asked for through the relink
    // field count instead.
    bool any = false;
    for (const MemberStore& st : members.stores)
        if (st.module == want.module) {
            listed.insert(st);
            any = true;
        }
    if (!any) return true;
    for (const RelinkEntry& e : m->relink) {
        const CodeModule* target = t.module(e.target_module);
        // Stores are compared by symbol name and offset, not by row index or address. The set
        // folds repeated stores into one; their number was already held to the game's by the
        // relink field count above.
        built.insert({want.module, m->rows[e.dest_row].name, e.offset, target->rows[e.target_row].name, e.addend});
    }
    // Two passes make the sets equal: this one finds listed stores that were not built, the next
    // finds built stores that are not listed.
    for (const MemberStore& st : listed)
        if (!built.count(st)) {
            error = "module " + tag + ": the game's relink stores " + st.target + " +" + std::to_string(st.addend) +
                    " into " + st.field + " +" + std::to_string(st.offset) + ", these tables do not";
            return false;
        }
    for (const MemberStore& st : built)
        if (!listed.count(st)) {
            error = "module " + tag + ": these tables store " + st.target + " +" + std::to_string(st.addend) +
                    " into " + st.field + " +" + std::to_string(st.offset) + ", the game's relink does not";
            return false;
        }
    return true;
}

// Runs only when the tables have overlay 0 and the members list it. It looks at each store's form;
// how many stores there must be is settled by the member's relink field count in
// member_module_matches.
[[gnu::noinline]] bool overlay0_relink_matches(const ModuleTables& t, const ModuleMembers& members, std::string& error) {
    // Overlay 0's relink: one store per word of the path-pointer table, each into
    // the path-name block.
    if (const CodeModule* m = t.module(0); m && members.find(0)) {
        std::set<u64> words, paths;
        for (const RelinkEntry& e : m->relink) {
            const std::string& field = m->rows[e.dest_row].name;
            const std::string& target = t.module(e.target_module)->rows[e.target_row].name;
            // The inserts sit last in the condition so that only stores with the right symbols and
            // alignment are recorded. An insert that reports false means the word or the path was
            // already used: offsets 0, 4, 8 pass, a second 4 fails, and 6 fails on alignment.
            if (field != kOv0PathTableName || target != kOv0PathBlockName || e.offset % 4 || e.addend % 4 ||
                !words.insert(e.offset).second || !paths.insert(e.addend).second) {
                error = "module ov000: the relink stores " + target + " +" + std::to_string(e.addend) + " into " + field +
                        " +" + std::to_string(e.offset) + "; the game's stores each word of " + kOv0PathTableName +
                        " once, each with a path of its own on a 4-byte boundary of " + kOv0PathBlockName;
                return false;
            }
        }
    }
    return true;
}

// The cross-module relink against the game's counts and stores.
[[gnu::noinline]] bool cross_relink_matches(const ModuleTables& t, const ModuleMembers& members, std::string& error) {
    std::map<std::string, u64> by;
    // A target is a module and row pair without the addend, so two fields pointing at +0 and +16
    // of the same symbol count as one target.
    std::set<std::pair<int, int>> targets;
    for (const RelinkEntry& e : t.cross) {
        // Overlay 0's and the title module's data are no module's but their own.
        for (int own : {0, 7})
            if (members.find(own) && (e.dest_module == own || e.target_module == own)) {
                error = "the cross-module relink: a word of ov" + three_digits(e.dest_module) + " points into ov" +
                        three_digits(e.target_module) + "; the game's has no word into or out of ov" + three_digits(own);
                return false;
            }
        // Each entry is counted twice, under "all" and under its holder. One whose holder is
        // "other" shows up only in the total, since kCrossHolders has no such name.
        ++by["all"];
        ++by[cross_holder(e)];
        targets.insert({e.target_module, e.target_row});
    }
    // The cross stores the game's list names must all be there.
    if (!members.cross_stores.empty()) {
        std::set<MemberStore> built;
        for (const RelinkEntry& e : t.cross) {
            const CodeModule* target = t.module(e.target_module);
            // An image store has no row to take a name from, so it gets the made-up name the
            // game's list uses for it, such as port_ov009_image for module 9. The row test must
            // come first, as -1 cannot index the rows.
            const std::string field = e.dest_row < 0 ? "port_ov" + three_digits(e.dest_module) + "_image"
                                                     : t.module(e.dest_module)->rows[e.dest_row].name;
            built.insert({e.dest_module, field, e.offset, target->rows[e.target_row].name, e.addend});
        }
        // Checked in one direction only: the list may name just some of the cross stores, so
        // further ones are no mismatch here and are held by the counts that follow.
        for (const MemberStore& st : members.cross_stores)
            if (!built.count(st)) {
                error = "the cross-module relink: the game's stores " + st.target + " +" + std::to_string(st.addend) +
                        " into " + st.field + " +" + std::to_string(st.offset) + " (ov" + three_digits(st.module) +
                        "), these tables do not";
                return false;
            }
    }
    // A holder the members give no count for is passed over. Where a count is given and no entry
    // fell there, by[h] reads as 0 and is compared like any other number.
    for (const char* h : kCrossHolders) {
        auto want = members.cross_by.find(h);
        if (want == members.cross_by.end() || want->second == by[h]) continue;
        error = std::string("the cross-module relink: the game's has ") + std::to_string(want->second) + " fields in " +
                h + ", these tables give " + std::to_string(by[h]);
        return false;
    }
    // Base words: word 2 of a typeinfo record (in a module part, where the row
    // tells the record).
    if (!members.cross_base_by.empty()) {
        std::map<std::string, u64> base;
        for (const RelinkEntry& e : t.cross) {
            if (e.dest_row < 0) continue;
            const std::string& name = t.module(e.dest_module)->rows[e.dest_row].name;
            // Word 2 lies at byte offset 2 * 4 = 8. The comma joins both increments under the one
            // condition, so "all" and the holder rise together.
            if (name.compare(0, 4, "_ZTI") == 0 && e.offset == 8) ++base["all"], ++base[cross_holder(e)];
        }
        for (auto& [h, n] : members.cross_base_by)
            if (base[h] != n) {
                error = "the cross-module relink: the game's has " + std::to_string(n) + " base words in " + h +
                        ", these tables give " + std::to_string(base[h]);
                return false;
            }
    }
    // The fields per holding module, where the game's list gives them.
    if (!members.cross_in.empty()) {
        std::map<std::pair<bool, int>, u64> in;
        // The key's first half is true for a store into the level image and false for one into the
        // module part, so the two places of one overlay are counted apart.
        for (const RelinkEntry& e : t.cross) ++in[{e.dest_row < 0, e.dest_module}];
        for (auto& [key, n] : members.cross_in)
            if (in[key] != n) {
                error = "the cross-module relink: the game's has " + std::to_string(n) + " fields in ov" +
                        three_digits(key.second) + (key.first ? "'s image" : "'s module part") + ", these tables give " +
                        std::to_string(in[key]);
                return false;
            }
    }
    // The fields per target: the named targets', and how the others' spread.
    if (!members.cross_target_fields.empty() || !members.cross_fan.empty()) {
        // Counted by the target symbol's name, whatever the addend, because the members name these
        // targets by symbol.
        std::map<std::string, u64> per;
        for (const RelinkEntry& e : t.cross) ++per[t.module(e.target_module)->rows[e.target_row].name];
        // Turns the counts round: key is fields per target, value is how many targets have that
        // many. If the unnamed targets have 3, 1 and 1 fields, fan is {1: 2, 3: 1}, which the
        // message below writes as "2 with 1, 1 with 3".
        std::map<u64, u64> fan;
        for (auto& [name, n] : per)
            if (!members.cross_target_fields.count(name)) ++fan[n];
        for (auto& [name, n] : members.cross_target_fields)
            if (per[name] != n) {
                error = "the cross-module relink: the game's has " + std::to_string(n) + " fields into " + name +
                        ", these tables give " + std::to_string(per[name]);
                return false;
            }
        // The whole maps must be equal, so a field count that appears on one side only is a
        // mismatch too. Without a fan in the members, only the named targets are held.
        if (!members.cross_fan.empty() && fan != members.cross_fan) {
            auto line = [](const std::map<u64, u64>& m) {
                std::string s;
                for (auto& [k, v] : m) s += (s.empty() ? "" : ", ") + std::to_string(v) + " with " + std::to_string(k);
                return s;
            };
            error = "the cross-module relink: the game's other targets have their fields as " + line(members.cross_fan) +
                    "; these tables' as " + line(fan);
            return false;
        }
    }
    if (members.has_cross_targets && targets.size() != members.cross_targets) {
        error = "the cross-module relink: the game's has " + std::to_string(members.cross_targets) +
                " distinct targets, these tables give " + std::to_string(targets.size());
        return false;
    }
    return true;
}

}  // namespace

bool module_members_match(const ModuleTables& t, const ModuleMembers& members, bool require_all, std::string& error) {
    // Stops at the first mismatch, since `error` carries a single message. The modules go before
    // the cross-module relink, so a wrong module is reported as itself rather than through a cross
    // count.
    for (const ModuleMember& want : members.modules)
        if (!member_module_matches(t, members, want, require_all, error)) return false;
    // require_all is not passed on: these two checks skip by what the members give, so a partial
    // set of tables must still meet any cross-module counts listed.
    return overlay0_relink_matches(t, members, error) && cross_relink_matches(t, members, error);
}

std::string cross_holder(const RelinkEntry& e) {
    // The order of the tests decides the holder. Image stores go first because their module is a
    // level overlay as well, and the single modules go before the range because 75 lies within 60
    // to 102 and would otherwise count as "object-modules".
    if (e.dest_row < 0) return "level-images";
    if (level_overlay_shape(e.dest_module)) return "level-parts";
    if (e.dest_module == 2 || e.dest_module == 4 || e.dest_module == 6 || e.dest_module == 75)
        return "ov" + three_digits(e.dest_module);
    if (e.dest_module >= 60 && e.dest_module <= 102) return "object-modules";
    return "other";
}

// Works from the constants kLevelOverlayShapes and kGameRelinkCounts and needs no members. Each
// overlay and relink listed there must be present, with no allowance for a partial set.
bool module_tables_match_game(const ModuleTables& t, std::string& error) {
    for (const LevelOverlayShape& shape : kLevelOverlayShapes) {
        const std::string tag = "ov" + three_digits(shape.module);
        const LevelImage* image = nullptr;
        for (const LevelImage& li : t.images)
            if (li.module == shape.module) image = &li;
        if (!image) {
            error = "level overlay " + tag + " has no image part";
            return false;
        }
        if (image->image_size != shape.image_bytes) {
            error = "level overlay " + tag + " has an image of " + std::to_string(image->image_size) +
                    " bytes; the game's is " + std::to_string(shape.image_bytes);
            return false;
        }
        if (image->pairs.size() != shape.pairs) {
            error = std::string(kFixupsName) + ": level overlay " + tag + " has " + std::to_string(image->pairs.size()) +
                    " fix-up pairs; the game's list has " + std::to_string(shape.pairs);
            return false;
        }
    }
    for (const GameRelinkCount& want : kGameRelinkCounts) {
        const std::string tag = "ov" + three_digits(want.module);
        const CodeModule* m = t.module(want.module);
        // has_relink is asked for apart from the number of stores: module 46 is listed with 0
        // stores, and an empty relink satisfies it while a missing one does not.
        if (!m || !m->has_relink) {
            error = "module " + tag + " has no relink; the game's has " + std::to_string(want.entries) + " stores";
            return false;
        }
        // Words are told apart by console address rather than by row and offset, so stores that
        // reach one address through different rows count as one word. Module 1 shows the
        // difference: 97 stores to 78 words, so 19 of them go to a word another store also writes.
        std::set<u32> words;
        for (const RelinkEntry& e : m->relink) words.insert(m->rows[e.dest_row].address + u32(e.offset));
        if (m->relink.size() != want.entries || words.size() != want.words) {
            error = std::string(kPointersName) + ": relink_" + tag + " has " + std::to_string(m->relink.size()) +
                    " stores to " + std::to_string(words.size()) + " words; the game's has " +
                    std::to_string(want.entries) + " to " + std::to_string(want.words);
            return false;
        }
    }
    // Module ov044's part has a single row: no check and no relink.
    if (const CodeModule* m = t.module(44); m && m->has_relink) {
        error = "module ov044 has a relink; the game's has none";
        return false;
    }
    return true;
}
