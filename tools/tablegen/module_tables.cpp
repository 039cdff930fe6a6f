// Reading the module-data tables and working out packs, relink entries and
// fix-up lists (see module_tables.h).
#include "tools/tablegen/module_tables.h"
#include "tools/tablegen/module_text.h"

using module_text::hex8;
using module_text::three_digits;

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Accepts exactly eight digits with a to f in lower case, so each value has one spelling:
// "0000001f" reads as 31, while "1f" and "0000001F" are refused. On failure `v` may hold a partial
// value, so callers use it only after true.
bool parse_hex8(std::string_view t, u32& v) {
    if (t.size() != 8) return false;
    v = 0;
    for (char c : t) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | u32(d);
    }
    return true;
}

// Refuses a sign, a blank and a leading zero other than "0" itself, so each number has one
// spelling. The limit of 19 digits keeps the sum from overflowing: nineteen nines are still below
// 2^64, where a twentieth digit could wrap.
bool parse_decimal(std::string_view t, u64& v) {
    if (t.empty() || t.size() > 19 || (t.size() > 1 && t[0] == '0')) return false;
    v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + u64(c - '0');
    }
    return true;
}

// "ovNNN" -> NNN.
bool parse_module(std::string_view t, int& n) {
    // The length test comes first, so substr(2) yields exactly three digits and `n` stays within 0
    // to 999; "ov7" and "ov0007" both fail.
    if (t.size() != 5 || t.substr(0, 2) != "ov") return false;
    n = 0;
    for (char c : t.substr(2)) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

// The cartridge address a row's name carries: data_ovNNN_hhhhhhhh or
// port_ovNNN_gap_hhhhhhhh. Returns false for any other name.
bool name_address(const std::string& name, int& module, u32& address, bool& gap) {
    // The lengths fix the layout before any index is used: 5 + 5 + 1 + 8 = 19 for the data form
    // and 5 + 5 + 5 + 8 = 23 for the gap form. `module` may already be written when the address
    // part then fails, so the outputs count only on true.
    std::string_view n = name;
    if (n.size() == 19 && n.substr(0, 5) == "data_" && n[10] == '_' && parse_module(n.substr(5, 5), module) &&
        parse_hex8(n.substr(11), address)) {
        gap = false;
        return true;
    }
    if (n.size() == 23 && n.substr(0, 5) == "port_" && n.substr(10, 5) == "_gap_" &&
        parse_module(n.substr(5, 5), module) && parse_hex8(n.substr(15), address)) {
        gap = true;
        return true;
    }
    return false;
}

// The && reads `gap` only after name_address has set it; a name without an address is never a gap.
bool is_gap_name(const std::string& name) {
    int m;
    u32 a;
    bool gap = false;
    return name_address(name, m, a, gap) && gap;
}

// A table's lines without their line ends; LF alone reads like CR LF.
bool table_lines(std::string_view text, const char* file, std::vector<std::string_view>& lines, std::string& error) {
    lines.clear();
    if (text.empty()) {
        error = std::string(file) + ": empty";
        return false;
    }
    // Demanding a final line end means the find below always succeeds, so `lf - at` and `lf + 1`
    // need no case for a missing LF. Together with the empty test it also gives callers at least
    // one line, which lets them read lines[0] unchecked. The views point into `text`, which must
    // outlive them.
    if (text.back() != '\n') {
        error = std::string(file) + ": the last line has no line end";
        return false;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        std::string_view line = text.substr(at, lf - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = lf + 1;
    }
    return true;
}

// Returns at least one field even for an empty line, so f[0] can be read without a size test. A
// trailing tab yields an empty last field, which the readers' exact field counts then see.
std::vector<std::string_view> tabs(std::string_view line) {
    std::vector<std::string_view> f;
    std::size_t at = 0;
    for (;;) {
        std::size_t t = line.find('\t', at);
        f.push_back(line.substr(at, t == std::string_view::npos ? std::string_view::npos : t - at));
        if (t == std::string_view::npos) return f;
        at = t + 1;
    }
}

std::string at_line(const char* file, std::size_t i) { return std::string(file) + " line " + std::to_string(i + 1) + ": "; }

// One row of the pointer table: the word at `address` in `module` holds `value`, an address that
// belongs to `target`. The two modules may be the same.
struct PointerWord {
    int module;
    u32 address;
    u32 value;
    int target;
};

// Empty text means the folder has no such table and succeeds with no rows; text that is present
// must have its header. `out` has to arrive empty, because the order test compares each row with
// out.back().
bool read_pointers(std::string_view text, std::vector<PointerWord>& out, std::string& error) {
    if (text.empty()) return true;
    std::vector<std::string_view> lines;
    if (!table_lines(text, kPointersName, lines, error)) return false;
    if (lines[0] != kPointersHeader) {
        error = at_line(kPointersName, 0) + "not a \"" + kPointersHeader + "\" header";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> f = tabs(lines[i]);
        PointerWord w{};
        if (f.size() != 4 || !parse_module(f[0], w.module) || !parse_hex8(f[1], w.address) ||
            !parse_hex8(f[2], w.value) || !parse_module(f[3], w.target)) {
            error = at_line(kPointersName, i) + "not a pointer row (module, word address, value, target module)";
            return false;
        }
        if (w.address % 4 != 0) {
            error = at_line(kPointersName, i) + "word address " + hex8(w.address) + " is not a multiple of 4";
            return false;
        }
        // The strict comparison rejects both disorder and duplicates without a set. The address
        // may drop again when the module number rises, so ov003 at 02100010 followed by ov004 at
        // 02000000 passes.
        if (!out.empty() && (w.module < out.back().module ||
                             (w.module == out.back().module && w.address <= out.back().address))) {
            error = at_line(kPointersName, i) + "rows must ascend by module, then by word address, each word once";
            return false;
        }
        out.push_back(w);
    }
    return true;
}

// The offsets stay 64 bits wide here so that an oversized number in the table reaches the range
// tests in module_tables_build instead of being cut down to a small one.
struct FixupRow {
    int module;
    u64 field;
    u64 target;
};

// Follows the same rules as read_pointers: empty text is no table, and rows ascend strictly by
// overlay and field, so no field can be given two targets. Whether a field lies inside its image
// is tested later, once the images are known.
bool read_fixups(std::string_view text, std::vector<FixupRow>& out, std::string& error) {
    if (text.empty()) return true;
    std::vector<std::string_view> lines;
    if (!table_lines(text, kFixupsName, lines, error)) return false;
    if (lines[0] != kFixupsHeader) {
        error = at_line(kFixupsName, 0) + "not a \"" + kFixupsHeader + "\" header";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> f = tabs(lines[i]);
        FixupRow r{};
        if (f.size() != 3 || !parse_module(f[0], r.module) || !parse_decimal(f[1], r.field) ||
            !parse_decimal(f[2], r.target)) {
            error = at_line(kFixupsName, i) + "not a fix-up row (overlay, field offset, target offset)";
            return false;
        }
        if (!out.empty() && (r.module < out.back().module ||
                             (r.module == out.back().module && r.field <= out.back().field))) {
            error = at_line(kFixupsName, i) + "rows must ascend by overlay, then by field offset, each field once";
            return false;
        }
        out.push_back(r);
    }
    return true;
}

// Every row of `rows` whose range holds all four bytes of the word at `address`.
std::vector<int> covering_rows(const std::vector<ModuleRow>& rows, u32 address) {
    // The ends are compared in 64 bits, since an address near the top of the 32-bit space would
    // wrap. A word that straddles a row's end does not count: a row at 0x100 of 6 bytes covers the
    // word at 0x100 but not the one at 0x104. Overlapping rows can each cover the same word, hence
    // a list.
    std::vector<int> found;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].address <= address && u64(address) + 4 <= u64(rows[i].address) + rows[i].size)
            found.push_back(int(i));
    return found;
}

}  // namespace

// C++ reserves names that start with an underscore and a capital, so a leading underscore gets
// "port" in front: _ZTV3Foo becomes port_ZTV3Foo. Other names pass unchanged.
std::string module_home_ident(const std::string& name) { return name[0] == '_' ? "port" + name : name; }

// Differs from module_home_ident only for names starting with _ZN, the mangled form of a nested
// C++ name: those keep their spelling as the symbol while the identifier gets the prefix.
std::string module_home_symbol(const std::string& name) {
    if (name.compare(0, 3, "_ZN") == 0) return name;
    return module_home_ident(name);
}

// Returns null for an unknown number. The pointer leads into `modules`, so it is invalid once that
// vector grows and names another module once it is sorted.
const CodeModule* ModuleTables::module(int number) const {
    for (const CodeModule& m : modules)
        if (m.number == number) return &m;
    return nullptr;
}
// Reuses the const search; the cast only takes off the const that this call added, as the object
// is not const here.
CodeModule* ModuleTables::module(int number) {
    return const_cast<CodeModule*>(static_cast<const ModuleTables*>(this)->module(number));
}

// Lists the rows in cartridge order and puts a filler, with row -1, wherever bytes lie between
// them. Rows at 0x10 (8 bytes) and 0x20 (4 bytes) give row, filler of 8, row. Gap rows are left
// out, so their bytes turn into filler when they fall between two other rows. Nothing is added
// before the first row or after the last.
void lay_out_pack(const std::vector<ModuleRow>& rows, std::vector<PackMember>& pack, std::vector<std::string>& warnings) {
    pack.clear();
    std::vector<int> order;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].gap) order.push_back(int(i));
    if (order.empty()) return;
    // The sort is stable so that rows with the same source offset keep their manifest order and
    // the pack comes out the same each time.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rows[a].source_offset < rows[b].source_offset; });
    // Starting `end` at the first row's own offset means the first pass finds neither an overlap
    // nor a hole, so `previous` is never read while it is -1.
    u64 end = rows[order[0]].source_offset;
    int previous = -1;
    for (int r : order) {
        const ModuleRow& row = rows[r];
        if (row.source_offset < end)
            warnings.push_back(row.name + " overlaps " + rows[previous].name +
                               " on the cartridge; it follows it in the pack, and the layout check reports it");
        else if (row.source_offset > end)
            pack.push_back({-1, row.source_offset - end});
        pack.push_back({r, row.size});
        // `end` follows the pack, not the cartridge: it stays the first offset plus the sizes
        // pushed so far. With `end` at 0x20, an overlapping row at 0x1c of 8 bytes moves it to
        // 0x28, not 0x24, because the whole row is placed after its predecessor.
        end = std::max(end, row.source_offset) + row.size;
        previous = r;
    }
}

// Picks the row a pointer value refers to, or -1 when none holds it. A named row that begins at
// the value wins, then a gap row holding it, then a named row holding it. With A at 0x100 (0x20
// bytes) and B at 0x110 (4 bytes), the value 0x110 gives B, as it begins there, but 0x112 gives A,
// which reaches further.
int choose_target(const std::vector<ModuleRow>& rows, u32 value) {
    int begins = -1, gap = -1, named = -1;
    auto reach = [&](int r) { return u64(rows[r].address) + rows[r].size; };
    // Among rows of one class the one with the furthest end wins; the strict comparison leaves a
    // tie with the earlier row.
    auto better = [&](int current, int r) { return current < 0 || reach(r) > reach(current); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ModuleRow& row = rows[i];
        // The end is exclusive, so a pointer just past a row does not belong to it, and a row of
        // size zero matches nothing.
        if (value < row.address || u64(value) >= u64(row.address) + row.size) continue;
        int r = int(i);
        if (row.gap) {
            if (better(gap, r)) gap = r;
        } else {
            if (row.address == value && better(begins, r)) begins = r;
            if (better(named, r)) named = r;
        }
    }
    return begins >= 0 ? begins : gap >= 0 ? gap : named;
}

// Works in stages that depend on each other: modules and images from the manifest, then the fix-up
// pairs, then the pointer words, which need the load addresses and are tested against those pairs,
// and last the relink order and flags. On false, `out` is left partly filled and only `error` is
// of use.
bool module_tables_build(const RomdataManifest& manifest, const RomdataRecipe& recipe, std::string_view pointers,
                         std::string_view fixups, ModuleTables& out, std::string& error) {
    out = ModuleTables{};
    // Kept outside the loop because host names must be unique across all module parts, not just
    // within one. Two different names can meet here: _x and port_x both give port_x.
    std::set<std::string> idents;

    for (std::size_t p = 0; p < manifest.parts.size(); ++p) {
        const RomdataPart& part = manifest.parts[p];
        RomdataPartName kind = romdata_part_name(part.name);
        // The symbols of part p are the index range from `first` up to, but not including, `last`;
        // the final part has no successor and runs to the end of the symbol list.
        std::size_t first = manifest.first_sym[p];
        std::size_t last = p + 1 < manifest.parts.size() ? manifest.first_sym[p + 1] : manifest.syms.size();
        if (kind.kind == RomdataPartKind::OverlayImage) {
            const LevelOverlayShape* shape = level_overlay_shape(kind.module);
            if (!shape) {
                error = "part " + std::string(part.name) + " is an image part, but ov" + three_digits(kind.module) +
                        " is not a level overlay";
                return false;
            }
            if (part.size > shape->range_size()) {
                error = "part " + std::string(part.name) + " holds " + std::to_string(part.size) +
                        " bytes, more than the overlay's console range of " + std::to_string(shape->range_size());
                return false;
            }
            // An image part gets no rows; its pair list starts empty and is filled from the fix-up
            // table further down.
            out.images.push_back({kind.module, "ov" + three_digits(kind.module), part.size, shape, {}});
            continue;
        }
        if (kind.kind != RomdataPartKind::ModuleSyms && kind.kind != RomdataPartKind::CommonModule) continue;

        CodeModule m;
        m.number = kind.module;
        m.tag = "ov" + three_digits(kind.module);
        m.part = part.name;
        m.common = kind.kind == RomdataPartKind::CommonModule;
        // Level overlays share one fixed base, so their load address is known before any row is
        // read. A row named after an address must then agree with that base instead of setting it.
        if (level_overlay_shape(m.number)) {
            m.has_address = true;
            m.load = kLevelOverlayBase;
        }
        for (std::size_t i = first; i < last; ++i) {
            const RomdataSym& s = manifest.syms[i];
            ModuleRow row;
            row.name = s.name;
            row.ident = module_home_ident(row.name);
            row.symbol = module_home_symbol(row.name);
            // The manifest's offset is rebased to the start of the part. The recipe is read with
            // the same index `i`, so its rows must run parallel to the manifest's symbols.
            row.part_offset = s.offset - part.offset;
            row.size = s.size;
            row.source_offset = recipe.rows[i].source_offset;
            row.gap = is_gap_name(row.name);
            if (!idents.insert(row.ident).second) {
                error = "symbol " + row.name + " has the host name " + row.ident + ", which another symbol has too";
                return false;
            }
            int named_module = -1;
            u32 named = 0;
            bool gap = false;
            if (name_address(row.name, named_module, named, gap)) {
                if (named_module != m.number) {
                    error = "symbol " + row.name + " of part " + m.part + " is named for another module";
                    return false;
                }
                // Keeps the subtraction below from wrapping round to a huge load address.
                if (named < row.source_offset) {
                    error = "symbol " + row.name + " names an address below its module's start";
                    return false;
                }
                // The load address is the named address less the row's offset in its module:
                // data_ov012_02100040 at source offset 0x40 gives 0x02100000. The first such row
                // sets it for a module without a fixed base, and each later one has to give the
                // same result.
                u32 load = named - u32(row.source_offset);
                if (!m.has_address) {
                    m.has_address = true;
                    m.load = load;
                } else if (load != m.load) {
                    error = "symbol " + row.name + " at source offset " + std::to_string(row.source_offset) +
                            " puts module " + m.tag + " at 0x" + hex8(load) + ", other rows at 0x" + hex8(m.load);
                    return false;
                }
            }
            m.rows.push_back(std::move(row));
        }
        // Addresses need a second pass, because the row whose name reveals the load address may
        // come after rows that need it. A module with no such row keeps has_address false, and the
        // pointer stage refuses any word that depends on it.
        for (ModuleRow& row : m.rows) {
            if (!m.has_address) break;
            // The sum is taken in 64 bits so that it cannot wrap. A row may end exactly at 2^32
            // but not beyond, which also keeps the narrowing below exact.
            if (u64(m.load) + row.source_offset + row.size > 0x100000000ull) {
                error = "symbol " + row.name + " of module " + m.tag + " lies past the end of the address space";
                return false;
            }
            row.address = m.load + u32(row.source_offset);
        }
        std::vector<std::string> pack_warnings;
        if (!m.common) lay_out_pack(m.rows, m.pack, pack_warnings);
        for (const std::string& w : pack_warnings) out.warnings.push_back("module " + m.tag + ": pack symbol " + w);
        // Fillers do not count as symbols. Two are needed because the check compares neighbours,
        // one compare fewer than there are symbols; a common module has no pack and so gets no
        // check here.
        int symbols = 0;
        for (const PackMember& pm : m.pack) symbols += pm.row >= 0;
        m.has_check = symbols >= 2;
        out.modules.push_back(std::move(m));
    }
    // Must come before the pointer stage, which holds pointers into this vector; moving elements
    // later would leave them on the wrong module.
    std::sort(out.modules.begin(), out.modules.end(), [](auto& a, auto& b) { return a.number < b.number; });
    auto image_of = [&](int module) -> LevelImage* {
        for (LevelImage& li : out.images)
            if (li.module == module) return &li;
        return nullptr;
    };

    // The fix-up lists.
    std::vector<FixupRow> pairs;
    if (!read_fixups(fixups, pairs, error)) return false;
    for (const FixupRow& r : pairs) {
        LevelImage* li = image_of(r.module);
        std::string where = std::string(kFixupsName) + ": ov" + three_digits(r.module) + " pair (" +
                            std::to_string(r.field) + ", " + std::to_string(r.target) + "): ";
        if (!li) {
            error = where + "the manifest has no image part for this overlay";
            return false;
        }
        // A field must be a whole aligned word of the image: in an image of 0x40 bytes, 0x3c is
        // the last one allowed. The addition cannot wrap, as parse_decimal stops at 19 digits.
        if (r.field % 4 != 0 || r.field + 4 > li->image_size) {
            error = where + "the field is not a word inside the image";
            return false;
        }
        // The target is held to the overlay's whole range rather than to the image size, so it may
        // lie beyond the bytes the image stores.
        if (r.target >= li->shape->range_size()) {
            error = where + "the target lies outside the overlay's range";
            return false;
        }
        li->pairs.push_back({u32(r.field), u32(r.target)});
    }

    // The pointer words: a module's own relink, or the cross-module relink.
    std::vector<PointerWord> words;
    if (!read_pointers(pointers, words, error)) return false;
    for (const PointerWord& w : words) {
        std::string where = std::string(kPointersName) + ": ov" + three_digits(w.module) + " word " + hex8(w.address) +
                            ": ";
        // A level overlay can have a symbol part, an image part or both, so the word's own side is
        // looked up twice and one result is enough. The target must be a module with rows, since
        // an image alone has none to point at.
        CodeModule* m = out.module(w.module);
        LevelImage* li = image_of(w.module);
        const CodeModule* t = out.module(w.target);
        if (!m && !li) {
            error = where + "the manifest has no part of this module";
            return false;
        }
        if (!t) {
            error = where + "the manifest has no part of the target module ov" + three_digits(w.target);
            return false;
        }
        // An overlay known only by its image needs no address of its own here, as its words are
        // placed from the fixed overlay base.
        if ((m && !m->has_address) || !t->has_address) {
            error = where + "the load address of ov" + three_digits(m && !m->has_address ? w.module : w.target) +
                    " is unknown: none of its rows is named after its address";
            return false;
        }
        int target = choose_target(t->rows, w.value);
        if (target < 0) continue;  // code, data no row covers, or another module's data
        RelinkEntry e;
        e.dest_module = w.module;
        e.target_module = w.target;
        e.target_row = target;
        // The distance into the chosen row: the value 02100048 in a row at 02100040 gives 8. It is
        // never negative, because choose_target returns only rows that hold the value.
        e.addend = w.value - t->rows[target].address;
        // When the target is the word's own module, `t` was found above, so `m` is that same
        // module and not null. Without `m` the entry belongs in the cross list.
        std::vector<RelinkEntry>& into = w.target == w.module ? m->relink : out.cross;
        // Each overlapping row that covers the word has its own copy of the bytes to relink, so
        // each gets an entry with an offset from its own start.
        if (m)
            for (int r : covering_rows(m->rows, w.address)) {
                e.dest_row = r;
                e.offset = w.address - m->rows[r].address;
                into.push_back(e);
            }
        // A word of a level overlay's image that points into another module.
        if (li && w.target != w.module && w.address >= kLevelOverlayBase &&
            u64(w.address - kLevelOverlayBase) + 4 <= li->image_size) {
            u64 field = w.address - kLevelOverlayBase;
            // Tests whether two four-byte ranges share a byte: fields 8 and 12 only touch and
            // pass, while 8 and 8 collide. Two rewrites of one word would leave its value to the
            // order they run in.
            for (const OverlayFixupPair& p : li->pairs)
                if (p.field + 4 > field && field + 4 > p.field) {
                    error = where + "the overlay's fix-up list already rewrites this word of its image";
                    return false;
                }
            // Row -1 marks the image itself as the destination, with the offset counted from the
            // image's start. This comes in addition to any entries for the symbol part's rows, so
            // one word can be listed for both.
            e.dest_row = -1;
            e.offset = field;
            out.cross.push_back(e);
        }
    }
    for (CodeModule& m : out.modules) {
        // The table ascends by address but the rows stand in manifest order, so the entries are
        // regrouped by row and then by offset. The cross list is not sorted here.
        std::stable_sort(m.relink.begin(), m.relink.end(), [](auto& a, auto& b) {
            return a.dest_row != b.dest_row ? a.dest_row < b.dest_row : a.offset < b.offset;
        });
        // Set only after the pointer stage, since it depends on whether any relink entry was
        // added.
        m.has_relink = m.has_check || m.common || !m.relink.empty();
    }
    return true;
}

const ModuleMember* ModuleMembers::find(int module) const {
    for (const ModuleMember& m : modules)
        if (m.module == module) return &m;
    return nullptr;
}

namespace {

// Store rows (module, field symbol, offset, target symbol, offset) of relinks.tsv
// or cross.tsv.
bool read_stores(std::string_view text, const char* file, const char* header, std::vector<MemberStore>& out,
                 std::string& error) {
    // Unlike the pointer and fix-up readers, this one treats empty text as an error;
    // module_members_read skips the call when a table is absent.
    std::vector<std::string_view> lines;
    if (!table_lines(text, file, lines, error)) return false;
    if (lines[0] != header) {
        error = at_line(file, 0) + "not a \"" + header + "\" header";
        return false;
    }
    // Rows are ordered by module alone, so equal stores need not be neighbours; the set finds them
    // wherever they stand.
    std::set<MemberStore> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> f = tabs(lines[i]);
        MemberStore st;
        if (f.size() != 5 || !parse_module(f[0], st.module) || f[1].empty() || !parse_decimal(f[2], st.offset) ||
            f[3].empty() || !parse_decimal(f[4], st.addend)) {
            error = at_line(file, i) + "not a store row (module, field symbol, offset, target symbol, offset)";
            return false;
        }
        st.field = f[1];
        st.target = f[3];
        if (!out.empty() && st.module < out.back().module) {
            error = at_line(file, i) + "rows must ascend by module";
            return false;
        }
        if (!seen.insert(st).second) {
            error = at_line(file, i) + "the same store twice";
            return false;
        }
        out.push_back(st);
    }
    return true;
}

}  // namespace

// Reads the member table, whose rows are told apart by their first field, then the two optional
// store tables. Rows that add to a module look it up among those read so far, so its member row
// must come first. A first field that matches no keyword is taken as a module and fails there if
// it is not one.
bool module_members_read(std::string_view members, std::string_view relinks, std::string_view cross,
                         ModuleMembers& out, std::string& error) {
    out = ModuleMembers{};
    std::vector<std::string_view> lines;
    if (!table_lines(members, kMembersName, lines, error)) return false;
    if (lines[0] != kMembersHeader) {
        error = at_line(kMembersName, 0) + "not a \"" + kMembersHeader + "\" header";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> f = tabs(lines[i]);
        if (f[0] == "cross") {
            u64 n = 0;
            bool known = false;
            // The field count is tested before f[1] is read, so a short row just stays unknown and
            // falls into the error below.
            for (const char* h : kCrossHolders) known |= f.size() == 3 && f[1] == h;
            if (!known || !parse_decimal(f[2], n) || out.cross_by.count(std::string(f[1]))) {
                error = at_line(kMembersName, i) + "not a cross row (cross, holder, fields), each holder once";
                return false;
            }
            out.cross_by[std::string(f[1])] = n;
            // The holder "all" is also copied into the total; the other holders live only in the
            // map.
            if (f[1] == "all") out.has_cross = true, out.cross_fields = n;
            continue;
        }
        if (f[0] == "holes") {
            int module = 0;
            u64 count = 0, bytes = 0;
            ModuleMember* m = nullptr;
            if (f.size() == 4 && parse_module(f[1], module) && parse_decimal(f[2], count) && parse_decimal(f[3], bytes))
                for (ModuleMember& x : out.modules)
                    if (x.module == module) m = &x;
            // `m` is null both for a malformed row and for a module not yet listed, so one test
            // covers the two. The pointer is used only within this row, before another member can
            // be added and move the vector.
            if (!m || m->has_holes) {
                error = at_line(kMembersName, i) + "not a holes row (holes, a member module above, fillers, bytes), each "
                        "module once";
                return false;
            }
            m->has_holes = true;
            m->holes = count;
            m->hole_bytes = bytes;
            continue;
        }
        if (f[0] == "keep-out" || f[0] == "no-fields" || f[0] == "whole-targets") {
            int module = 0;
            u32 first = 0, end = 0;
            ModuleMember* m = nullptr;
            // whole-targets takes a module alone, the other two also an address range that must
            // not be empty. A module may have several ranges; a repeated whole-targets row just
            // sets the flag again.
            const bool keep = f[0] != "whole-targets";
            if (f.size() == (keep ? 4u : 2u) && parse_module(f[1], module) &&
                (!keep || (parse_hex8(f[2], first) && parse_hex8(f[3], end) && first < end)))
                for (ModuleMember& x : out.modules)
                    if (x.module == module) m = &x;
            if (!m) {
                error = at_line(kMembersName, i) +
                        "not a keep-out or no-fields row (keep-out or no-fields, a member module above, first and "
                        "end console address) or whole-targets row (whole-targets, a member module above)";
                return false;
            }
            if (f[0] == "keep-out")
                m->keep_out.push_back({first, end});
            else if (keep)
                m->no_fields.push_back({first, end});
            else
                m->whole_targets = true;
            continue;
        }
        if (f[0] == "split") {
            int module = 0;
            u32 at = 0;
            u64 n[4] = {};
            ModuleMember* m = nullptr;
            if (f.size() == 7 && parse_module(f[1], module) && parse_hex8(f[2], at) && parse_decimal(f[3], n[0]) &&
                parse_decimal(f[4], n[1]) && parse_decimal(f[5], n[2]) && parse_decimal(f[6], n[3]))
                for (ModuleMember& x : out.modules)
                    if (x.module == module) m = &x;
            if (!m || m->has_split) {
                error = at_line(kMembersName, i) + "not a split row (split, a member module above, console address, "
                        "fields below and from it, targets below and from it), each module once";
                return false;
            }
            m->has_split = true;
            m->split = at;
            m->fields_below = n[0], m->fields_above = n[1], m->targets_below = n[2], m->targets_above = n[3];
            continue;
        }
        if (f[0] == "cross-base") {
            u64 n = 0;
            bool known = false;
            for (const char* h : kCrossHolders) known |= f.size() == 3 && f[1] == h && f[1] != "level-images";
            // The order of the tests matters: emplace both stores and detects a repeat, so it runs
            // only once the holder and the number have been accepted.
            if (!known || !parse_decimal(f[2], n) || !out.cross_base_by.emplace(std::string(f[1]), n).second) {
                error = at_line(kMembersName, i) +
                        "not a cross-base row (cross-base, a holder but level-images, base words), each holder once";
                return false;
            }
            continue;
        }
        if (f[0] == "cross-in") {
            int module = 0;
            u64 n = 0;
            const bool image = f.size() == 4 && f[1] == "image";
            // The key pairs the kind with the module, so one module may have both an image row and
            // a part row, but not two of a kind.
            if (f.size() != 4 || (!image && f[1] != "part") || !parse_module(f[2], module) || !parse_decimal(f[3], n) ||
                !out.cross_in.emplace(std::pair{image, module}, n).second) {
                error = at_line(kMembersName, i) + "not a cross-in row (cross-in, image or part, module, fields), each once";
                return false;
            }
            continue;
        }
        if (f[0] == "cross-target" || f[0] == "cross-fan") {
            u64 a = 0, n = 0;
            // The two kinds differ in their key: cross-target counts the fields of one named
            // symbol, and cross-fan counts how many targets have a given number of fields. A
            // cross-fan row of 3 and 12 stands for twelve targets with three fields each.
            const bool named = f[0] == "cross-target";
            bool ok = f.size() == 3 && !f[1].empty() && (named || parse_decimal(f[1], a)) && parse_decimal(f[2], n);
            if (ok && named) ok = out.cross_target_fields.emplace(std::string(f[1]), n).second;
            if (ok && !named) ok = out.cross_fan.emplace(a, n).second;
            if (!ok) {
                error = at_line(kMembersName, i) +
                        "not a cross-target row (cross-target, symbol, fields) or cross-fan row (cross-fan, fields per "
                        "target, targets), each once";
                return false;
            }
            continue;
        }
        if (f[0] == "cross-targets") {
            if (f.size() != 2 || out.has_cross_targets || !parse_decimal(f[1], out.cross_targets)) {
                error = at_line(kMembersName, i) + "not the one cross-targets row (cross-targets, targets)";
                return false;
            }
            out.has_cross_targets = true;
            continue;
        }
        ModuleMember m;
        bool ok = f.size() == 7 && parse_module(f[0], m.module) && parse_decimal(f[1], m.symbols) &&
                  parse_decimal(f[2], m.gaps) && parse_decimal(f[3], m.part_bytes) &&
                  parse_decimal(f[4], m.image_span) && parse_decimal(f[6], m.relink_fields);
        // A dash means the module has no check, which differs from a check with 0 compares;
        // `compares` is then left untouched.
        if (ok && f[5] == "-")
            m.has_check = false;
        else if (ok)
            ok = parse_decimal(f[5], m.compares);
        if (!ok) {
            error = at_line(kMembersName, i) +
                    "not a member row (module, symbols, gap symbols, part bytes, image span, compares or -, relink "
                    "fields)";
            return false;
        }
        if (!out.modules.empty() && m.module <= out.modules.back().module) {
            error = at_line(kMembersName, i) + "rows must ascend by module, each module once";
            return false;
        }
        out.modules.push_back(m);
    }
    if (!relinks.empty()) {
        if (!read_stores(relinks, kMemberRelinksName, kMemberRelinksHeader, out.stores, error)) return false;
        for (std::size_t i = 0; i < out.stores.size(); ++i)
            if (!out.find(out.stores[i].module)) {
                error = at_line(kMemberRelinksName, i + 1) + "ov" + three_digits(out.stores[i].module) +
                        " is not a member module";
                return false;
            }
    }
    if (!cross.empty() && !read_stores(cross, kMemberCrossName, kMemberCrossHeader, out.cross_stores, error))
        return false;
    return true;
}

// Overrides what module_tables_build worked out, so it has to run after it. A listed module takes
// its check flag from the member table and has a relink even with no entries; modules not listed
// keep their computed flags.
void module_members_apply(const ModuleMembers& members, ModuleTables& tables) {
    for (CodeModule& m : tables.modules) {
        const ModuleMember* member = members.find(m.number);
        if (!member) continue;
        m.has_check = member->has_check;
        m.has_relink = true;
    }
}

// Derives from a built module the figures a member row and a holes row state. Gap rows count
// towards the symbols and part bytes, but not as pack symbols.
ModuleMember module_member_counts(const CodeModule& m) {
    ModuleMember c;
    c.module = m.number;
    c.symbols = m.rows.size();
    for (const ModuleRow& r : m.rows) {
        c.gaps += r.gap;
        c.part_bytes += r.size;
    }
    u64 pack_symbols = 0;
    for (const PackMember& pm : m.pack) {
        c.image_span += pm.size;
        pack_symbols += pm.row >= 0;
        // Fillers add to the span as well as to the holes, so the span less the hole bytes is what
        // the pack's symbols hold.
        if (pm.row < 0) ++c.holes, c.hole_bytes += pm.size;
    }
    c.has_holes = true;
    c.has_check = m.has_check;
    // Each compare sets a symbol against the one before it, so three symbols need two. The test
    // for zero matters because module_members_apply can switch the check on for a module with an
    // empty pack, where the unsigned subtraction would wrap.
    c.compares = m.has_check && pack_symbols > 0 ? pack_symbols - 1 : 0;
    c.relink_fields = m.relink.size();
    return c;
}
