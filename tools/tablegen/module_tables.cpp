// Reading the module-data tables and working out packs, relink entries and
// fix-up lists (see module_tables.h).
#include "tools/tablegen/module_tables.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

std::string three_digits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%03d", n);
    return b;
}

std::string hex8(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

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

struct PointerWord {
    int module;
    u32 address;
    u32 value;
    int target;
};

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
        if (!out.empty() && (w.module < out.back().module ||
                             (w.module == out.back().module && w.address <= out.back().address))) {
            error = at_line(kPointersName, i) + "rows must ascend by module, then by word address, each word once";
            return false;
        }
        out.push_back(w);
    }
    return true;
}

struct FixupRow {
    int module;
    u64 field;
    u64 target;
};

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
    std::vector<int> found;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].address <= address && u64(address) + 4 <= u64(rows[i].address) + rows[i].size)
            found.push_back(int(i));
    return found;
}

}  // namespace

std::string module_home_ident(const std::string& name) { return name[0] == '_' ? "port" + name : name; }

std::string module_home_symbol(const std::string& name) {
    if (name.compare(0, 3, "_ZN") == 0) return name;
    return module_home_ident(name);
}

const CodeModule* ModuleTables::module(int number) const {
    for (const CodeModule& m : modules)
        if (m.number == number) return &m;
    return nullptr;
}
CodeModule* ModuleTables::module(int number) {
    return const_cast<CodeModule*>(static_cast<const ModuleTables*>(this)->module(number));
}

void lay_out_pack(const std::vector<ModuleRow>& rows, std::vector<PackMember>& pack, std::vector<std::string>& warnings) {
    pack.clear();
    std::vector<int> order;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].gap) order.push_back(int(i));
    if (order.empty()) return;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return rows[a].source_offset < rows[b].source_offset; });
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
        end = std::max(end, row.source_offset) + row.size;
        previous = r;
    }
}

int choose_target(const std::vector<ModuleRow>& rows, u32 value) {
    int begins = -1, gap = -1, named = -1;
    auto reach = [&](int r) { return u64(rows[r].address) + rows[r].size; };
    auto better = [&](int current, int r) { return current < 0 || reach(r) > reach(current); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ModuleRow& row = rows[i];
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

bool module_tables_build(const RomdataManifest& manifest, const RomdataRecipe& recipe, std::string_view pointers,
                         std::string_view fixups, ModuleTables& out, std::string& error) {
    out = ModuleTables{};
    std::set<std::string> idents;

    for (std::size_t p = 0; p < manifest.parts.size(); ++p) {
        const RomdataPart& part = manifest.parts[p];
        RomdataPartName kind = romdata_part_name(part.name);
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
            out.images.push_back({kind.module, "ov" + three_digits(kind.module), part.size, shape, {}});
            continue;
        }
        if (kind.kind != RomdataPartKind::ModuleSyms && kind.kind != RomdataPartKind::CommonModule) continue;

        CodeModule m;
        m.number = kind.module;
        m.tag = "ov" + three_digits(kind.module);
        m.part = part.name;
        m.common = kind.kind == RomdataPartKind::CommonModule;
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
                if (named < row.source_offset) {
                    error = "symbol " + row.name + " names an address below its module's start";
                    return false;
                }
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
        for (ModuleRow& row : m.rows) {
            if (!m.has_address) break;
            if (u64(m.load) + row.source_offset + row.size > 0x100000000ull) {
                error = "symbol " + row.name + " of module " + m.tag + " lies past the end of the address space";
                return false;
            }
            row.address = m.load + u32(row.source_offset);
        }
        std::vector<std::string> pack_warnings;
        if (!m.common) lay_out_pack(m.rows, m.pack, pack_warnings);
        for (const std::string& w : pack_warnings) out.warnings.push_back("module " + m.tag + ": pack symbol " + w);
        int symbols = 0;
        for (const PackMember& pm : m.pack) symbols += pm.row >= 0;
        m.has_check = symbols >= 2;
        out.modules.push_back(std::move(m));
    }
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
        if (r.field % 4 != 0 || r.field + 4 > li->image_size) {
            error = where + "the field is not a word inside the image";
            return false;
        }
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
        e.addend = w.value - t->rows[target].address;
        std::vector<RelinkEntry>& into = w.target == w.module ? m->relink : out.cross;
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
            for (const OverlayFixupPair& p : li->pairs)
                if (p.field + 4 > field && field + 4 > p.field) {
                    error = where + "the overlay's fix-up list already rewrites this word of its image";
                    return false;
                }
            e.dest_row = -1;
            e.offset = field;
            out.cross.push_back(e);
        }
    }
    for (CodeModule& m : out.modules) {
        std::stable_sort(m.relink.begin(), m.relink.end(), [](auto& a, auto& b) {
            return a.dest_row != b.dest_row ? a.dest_row < b.dest_row : a.offset < b.offset;
        });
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
    std::vector<std::string_view> lines;
    if (!table_lines(text, file, lines, error)) return false;
    if (lines[0] != header) {
        error = at_line(file, 0) + "not a \"" + header + "\" header";
        return false;
    }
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
            for (const char* h : kCrossHolders) known |= f.size() == 3 && f[1] == h;
            if (!known || !parse_decimal(f[2], n) || out.cross_by.count(std::string(f[1]))) {
                error = at_line(kMembersName, i) + "not a cross row (cross, holder, fields), each holder once";
                return false;
            }
            out.cross_by[std::string(f[1])] = n;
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
            if (f.size() != 4 || (!image && f[1] != "part") || !parse_module(f[2], module) || !parse_decimal(f[3], n) ||
                !out.cross_in.emplace(std::pair{image, module}, n).second) {
                error = at_line(kMembersName, i) + "not a cross-in row (cross-in, image or part, module, fields), each once";
                return false;
            }
            continue;
        }
        if (f[0] == "cross-target" || f[0] == "cross-fan") {
            u64 a = 0, n = 0;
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

void module_members_apply(const ModuleMembers& members, ModuleTables& tables) {
    for (CodeModule& m : tables.modules) {
        const ModuleMember* member = members.find(m.number);
        if (!member) continue;
        m.has_check = member->has_check;
        m.has_relink = true;
    }
}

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
        if (pm.row < 0) ++c.holes, c.hole_bytes += pm.size;
    }
    c.has_holes = true;
    c.has_check = m.has_check;
    c.compares = m.has_check && pack_symbols > 0 ? pack_symbols - 1 : 0;
    c.relink_fields = m.relink.size();
    return c;
}

namespace {

// One module of the game's list against the tables' (true when it matches or
// is missing where not all are required). Each check is a function of its
// own: as one body the unit took the compiler far longer to build.
[[gnu::noinline]] bool member_module_matches(const ModuleTables& t, const ModuleMembers& members,
                                             const ModuleMember& want, bool require_all, std::string& error) {
    const std::string tag = "ov" + three_digits(want.module);
    const CodeModule* m = t.module(want.module);
    if (!m) {
        if (!require_all) return true;
        error = "module " + tag + " has no part " + tag + "_syms; the game's module has one";
        return false;
    }
    const ModuleMember have = module_member_counts(*m);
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
    if (want.has_check != have.has_check) {
        error = "module " + tag + (want.has_check ? ": the game's module has a layout check, these tables none"
                                                  : ": the game's module has no layout check, these tables one");
        return false;
    }
    // Where the relink's fields and targets may not lie.
    for (const RelinkEntry& e : m->relink) {
        const ModuleRow& field = m->rows[e.dest_row];
        const ModuleRow& target = t.module(e.target_module)->rows[e.target_row];
        const u32 at = field.address + u32(e.offset), to = target.address + u32(e.addend);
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
    bool any = false;
    for (const MemberStore& st : members.stores)
        if (st.module == want.module) {
            listed.insert(st);
            any = true;
        }
    if (!any) return true;
    for (const RelinkEntry& e : m->relink) {
        const CodeModule* target = t.module(e.target_module);
        built.insert({want.module, m->rows[e.dest_row].name, e.offset, target->rows[e.target_row].name, e.addend});
    }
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

[[gnu::noinline]] bool overlay0_relink_matches(const ModuleTables& t, const ModuleMembers& members, std::string& error) {
    // Overlay 0's relink: one store per word of the path-pointer table, each into
    // the path-name block.
    if (const CodeModule* m = t.module(0); m && members.find(0)) {
        std::set<u64> words, paths;
        for (const RelinkEntry& e : m->relink) {
            const std::string& field = m->rows[e.dest_row].name;
            const std::string& target = t.module(e.target_module)->rows[e.target_row].name;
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
    std::set<std::pair<int, int>> targets;
    for (const RelinkEntry& e : t.cross) {
        // Overlay 0's and the title module's data are no module's but their own.
        for (int own : {0, 7})
            if (members.find(own) && (e.dest_module == own || e.target_module == own)) {
                error = "the cross-module relink: a word of ov" + three_digits(e.dest_module) + " points into ov" +
                        three_digits(e.target_module) + "; the game's has no word into or out of ov" + three_digits(own);
                return false;
            }
        ++by["all"];
        ++by[cross_holder(e)];
        targets.insert({e.target_module, e.target_row});
    }
    // The cross stores the game's list names must all be there.
    if (!members.cross_stores.empty()) {
        std::set<MemberStore> built;
        for (const RelinkEntry& e : t.cross) {
            const CodeModule* target = t.module(e.target_module);
            const std::string field = e.dest_row < 0 ? "port_ov" + three_digits(e.dest_module) + "_image"
                                                     : t.module(e.dest_module)->rows[e.dest_row].name;
            built.insert({e.dest_module, field, e.offset, target->rows[e.target_row].name, e.addend});
        }
        for (const MemberStore& st : members.cross_stores)
            if (!built.count(st)) {
                error = "the cross-module relink: the game's stores " + st.target + " +" + std::to_string(st.addend) +
                        " into " + st.field + " +" + std::to_string(st.offset) + " (ov" + three_digits(st.module) +
                        "), these tables do not";
                return false;
            }
    }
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
        std::map<std::string, u64> per;
        for (const RelinkEntry& e : t.cross) ++per[t.module(e.target_module)->rows[e.target_row].name];
        std::map<u64, u64> fan;
        for (auto& [name, n] : per)
            if (!members.cross_target_fields.count(name)) ++fan[n];
        for (auto& [name, n] : members.cross_target_fields)
            if (per[name] != n) {
                error = "the cross-module relink: the game's has " + std::to_string(n) + " fields into " + name +
                        ", these tables give " + std::to_string(per[name]);
                return false;
            }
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
    for (const ModuleMember& want : members.modules)
        if (!member_module_matches(t, members, want, require_all, error)) return false;
    return overlay0_relink_matches(t, members, error) && cross_relink_matches(t, members, error);
}

std::string cross_holder(const RelinkEntry& e) {
    if (e.dest_row < 0) return "level-images";
    if (level_overlay_shape(e.dest_module)) return "level-parts";
    if (e.dest_module == 2 || e.dest_module == 4 || e.dest_module == 6 || e.dest_module == 75)
        return "ov" + three_digits(e.dest_module);
    if (e.dest_module >= 60 && e.dest_module <= 102) return "object-modules";
    return "other";
}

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
        if (!m || !m->has_relink) {
            error = "module " + tag + " has no relink; the game's has " + std::to_string(want.entries) + " stores";
            return false;
        }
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
