#include "tools/tablegen/mount_tables.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "hosting/states/state_mount_rows.h"

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return fields;
        from = tab + 1;
    }
}

// The lines of a table: CR LF or LF, every line ended; the first is the header.
bool lines_of(const std::string& text, const char* header, std::vector<std::string>& lines, std::string& error) {
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            error = "the last line has no line end";
            return false;
        }
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    if (lines.empty() || lines[0] != header) {
        error = std::string("line 1: the header is not \"") + header + "\"";
        return false;
    }
    return true;
}

bool decimal(const std::string& s, u64& out) {
    if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + u64(c - '0');
    }
    return true;
}

bool hex_word(const std::string& s, u32& out) {
    if (s.size() != 8) return false;
    out = 0;
    for (char c : s) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        out = out << 4 | u32(d);
    }
    return true;
}

bool listed(const char* const* names, std::size_t n, const std::string& name) {
    for (std::size_t i = 0; i < n; ++i)
        if (name == names[i]) return true;
    return false;
}
template <std::size_t N> bool listed(const char* const (&names)[N], const std::string& name) {
    return listed(names, N, name);
}

// A seat row's operation name: lower-case letters, digits, '.', ':' and '_'.
bool operation_name(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '_')) return false;
    return true;
}

// A symbol of the set and a byte offset in it that leaves `bytes` inside it.
bool place(const MountHomes& homes, const std::string& symbol, const std::string& offset_text, u64 bytes,
           std::string& ident, u64& offset, std::string& why) {
    const auto it = homes.find(symbol);
    if (it == homes.end()) {
        why = "symbol " + symbol + " is not a home of this set";
        return false;
    }
    if (!decimal(offset_text, offset)) {
        why = "the offset \"" + offset_text + "\" is not a decimal number";
        return false;
    }
    if (offset + bytes > it->second.size) {
        why = "offset " + offset_text + " and " + std::to_string(bytes) + " bytes leave " + symbol + " (" +
              std::to_string(it->second.size) + " bytes)";
        return false;
    }
    ident = it->second.ident;
    return true;
}

std::string at_line(std::size_t n) { return "line " + std::to_string(n + 1) + ": "; }

}  // namespace

bool state_mounts_read(const std::string& text, const MountHomes& homes, MountTables& out, std::string& error) {
    if (text.empty()) return true;
    std::vector<std::string> lines;
    if (!lines_of(text, kStateMountsHeader, lines, error)) return false;
    std::set<std::string> done;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::vector<std::string> f = split_tabs(lines[n]);
        const std::string& kind = f[0];
        const bool seat_rows = listed(kSeatRowKindNames, kind);
        if (!seat_rows && !listed(kStateMountKindNames, kind) && !listed(kStateRecordKindNames, kind)) {
            error = at_line(n) + "\"" + kind + "\" is not a mount kind";
            return false;
        }
        const bool labelled = listed(kStateMountLabelledKinds, kind);
        const bool data_word = listed(kStateMountDataWordKinds, kind);
        const std::size_t want = labelled || seat_rows ? 6 : data_word ? 7 : 5;
        if (f.size() != want) {
            error = at_line(n) + kind + " rows have " + std::to_string(want) + " fields, this one " +
                    std::to_string(f.size());
            return false;
        }
        if (out.kinds.empty() || out.kinds.back().kind != kind) {
            if (!done.insert(kind).second) {
                error = at_line(n) + "the rows of " + kind + " are not together";
                return false;
            }
            out.kinds.push_back({kind, {}});
        }
        MountKind& k = out.kinds.back();
        u64 row = 0;
        if (!decimal(f[1], row) || row != k.rows.size()) {
            error = at_line(n) + kind + " row \"" + f[1] + "\" is not the next row, " + std::to_string(k.rows.size());
            return false;
        }
        MountRow r;
        std::string why;
        if (!place(homes, f[2], f[3], data_word || seat_rows ? 4 : 8, r.home, r.offset, why)) {
            error = at_line(n) + why;
            return false;
        }
        if (!hex_word(f[4], r.rom_word)) {
            error = at_line(n) + "the cartridge word \"" + f[4] + "\" is not eight lower-case hex digits";
            return false;
        }
        if (labelled) {
            u32 unused;
            if (!hex_word(f[5], unused)) {
                error = at_line(n) + "the label \"" + f[5] + "\" is not eight lower-case hex digits";
                return false;
            }
            r.label = f[5];
        }
        if (seat_rows) {
            if (!operation_name(f[5])) {
                error = at_line(n) + "the operation \"" + f[5] + "\" is not a name of lower-case letters, digits, '.', "
                                     "':' and '_'";
                return false;
            }
            r.label = f[5];
        }
        if (data_word && !place(homes, f[5], f[6], 0, r.value_home, r.value_offset, why)) {
            error = at_line(n) + "value: " + why;
            return false;
        }
        // The initialiser form's rows are the pairs of one array, back to back.
        if (listed(kStateMountArrayKinds, kind) && !k.rows.empty() &&
            (r.home != k.rows[0].home || r.offset != k.rows[0].offset + 8 * row)) {
            error = at_line(n) + kind + " row " + f[1] + " is not pair " + f[1] + " of the array row 0 begins";
            return false;
        }
        k.rows.push_back(r);
    }
    return true;
}

bool cross_words_read(const std::string& text, const MountHomes& homes, MountTables& out, std::string& error) {
    if (text.empty()) return true;
    std::vector<std::string> lines;
    if (!lines_of(text, kCrossWordsHeader, lines, error)) return false;
    u64 copies = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::vector<std::string> f = split_tabs(lines[n]);
        std::string why;
        u64 number = 0;
        if (f[0] == "word") {
            CrossWordRow w;
            if (f.size() != 5) {
                error = at_line(n) + "a word row has 5 fields";
                return false;
            }
            if (!place(homes, f[1], f[2], 4, w.home, w.offset, why)) {
                error = at_line(n) + why;
                return false;
            }
            if (!hex_word(f[3], w.rom_value)) {
                error = at_line(n) + "the cartridge value \"" + f[3] + "\" is not eight lower-case hex digits";
                return false;
            }
            if (!decimal(f[4], number) || number > 127) {
                error = at_line(n) + "the owner \"" + f[4] + "\" is not an overlay 0..127";
                return false;
            }
            w.owner = u32(number);
            out.words.push_back(w);
        } else if (f[0] == "copy") {
            if (out.words.empty()) {
                error = at_line(n) + "a copy row before any word row";
                return false;
            }
            if (f.size() != 4 && f.size() != 6) {
                error = at_line(n) + "a copy row has 4 fields, or 6 with a second address";
                return false;
            }
            CrossCopy c;
            if (!decimal(f[1], number) || number > 127) {
                error = at_line(n) + "the overlay \"" + f[1] + "\" is not 0..127";
                return false;
            }
            c.overlay = u32(number);
            if (!place(homes, f[2], f[3], 0, c.home, c.offset, why) ||
                (f.size() == 6 && !place(homes, f[4], f[5], 0, c.second_home, c.second_offset, why))) {
                error = at_line(n) + why;
                return false;
            }
            if (++copies > 0xFFFF || out.words.back().copies.size() == 0xFFFF) {
                error = at_line(n) + "more copies than a word's count can hold";
                return false;
            }
            out.words.back().copies.push_back(c);
        } else {
            error = at_line(n) + "a row is \"word\" or \"copy\", not \"" + f[0] + "\"";
            return false;
        }
    }
    if (out.words.size() > 0xFFFF) {
        error = "more words than the binding counts";
        return false;
    }
    return true;
}

namespace {

// Each named kind must have the game's count of rows.
bool kind_rows_match(const MountTables& t, const char* const* names, const unsigned* counts, std::size_t n,
                     std::string& error) {
    for (std::size_t k = 0; k < n; ++k) {
        const std::string name = names[k];
        std::size_t rows = 0;
        for (const MountKind& m : t.kinds)
            if (m.kind == name) rows = m.rows.size();
        if (rows != counts[k]) {
            error = std::string(kStateMountsName) + ": " + name + " has " + std::to_string(rows) +
                    " rows; the game's table has " + std::to_string(counts[k]);
            return false;
        }
    }
    return true;
}

}  // namespace

bool mount_tables_match_game(const MountTables& t, std::string& error) {
    if (!kind_rows_match(t, kStateMountKindNames, kStateMountKindRows, std::size(kStateMountKindNames), error) ||
        !kind_rows_match(t, kSeatRowKindNames, kSeatRowKindRows, std::size(kSeatRowKindNames), error) ||
        !kind_rows_match(t, kStateRecordKindNames, kStateRecordKindRows, std::size(kStateRecordKindNames), error))
        return false;
    std::size_t copies = 0, seconds = 0;
    for (const CrossWordRow& w : t.words) {
        copies += w.copies.size();
        for (const CrossCopy& c : w.copies) seconds += !c.second_home.empty();
    }
    if (t.words.size() != kCrossWordCount || copies != kCrossCopyCount || seconds != kCrossSecondCount) {
        error = std::string(kCrossWordsName) + ": " + std::to_string(t.words.size()) + " words with " +
                std::to_string(copies) + " copies (" + std::to_string(seconds) + " with a second address); the game has " +
                std::to_string(kCrossWordCount) + " with " + std::to_string(kCrossCopyCount) + " (" +
                std::to_string(kCrossSecondCount) + ")";
        return false;
    }
    return true;
}

std::string mount_tables_emit(const MountTables& t, const std::string& folder) {
    std::ostringstream c;
    c << "// Generated by vornax_tablegen from the build tables in " << folder << ". Do not edit.\n"
      << "// The state-table mount rows and the contested cross words of this set.\n"
      << "#include \"hosting/overlays/cross_word_rows.h\"\n#include \"hosting/states/state_mount_rows.h\"\n"
      << "#include \"module_symbols.h\"\n#include \"romdata_symbols.h\"\n\nnamespace {\n";
    for (std::size_t k = 0; k < t.kinds.size(); ++k) {
        c << "const StateMountBuildRow kRows" << k << "[] = {\n";
        for (const MountRow& r : t.kinds[k].rows) {
            c << "    {" << r.home << ", " << r.offset << "u, 0x" << std::hex;
            c.width(8);
            c.fill('0');
            c << r.rom_word << std::dec << "u, ";
            c << (r.label.empty() ? std::string("nullptr") : "\"" + r.label + "\"") << ", ";
            c << (r.value_home.empty() ? std::string("nullptr")
                                       : r.value_home + " + " + std::to_string(r.value_offset))
              << "},\n";
        }
        c << "};\n";
    }
    if (!t.kinds.empty()) {
        c << "const StateMountBuildKind kKinds[] = {\n";
        for (std::size_t k = 0; k < t.kinds.size(); ++k)
            c << "    {\"" << t.kinds[k].kind << "\", kRows" << k << ", " << t.kinds[k].rows.size() << "},\n";
        c << "};\n";
    }
    std::vector<const CrossCopy*> copies;
    if (!t.words.empty()) {
        c << "const CrossWordBuildRow kWords[] = {\n";
        for (const CrossWordRow& w : t.words) {
            c << "    {" << w.home << " + " << w.offset << ", 0x" << std::hex;
            c.width(8);
            c.fill('0');
            c << w.rom_value << std::dec << "u, " << w.owner << ", " << copies.size() << ", " << w.copies.size()
              << "},\n";
            for (const CrossCopy& k : w.copies) copies.push_back(&k);
        }
        c << "};\n";
    }
    if (!copies.empty()) {
        c << "const CrossCopyBuildRow kCopies[] = {\n";
        for (const CrossCopy* k : copies)
            c << "    {" << k->overlay << ", " << k->home << " + " << k->offset << ", "
              << (k->second_home.empty() ? std::string("nullptr")
                                         : k->second_home + " + " + std::to_string(k->second_offset))
              << "},\n";
        c << "};\n";
    }
    c << "}  // namespace\n\n";
    c << "StateMountBuildSet state_mount_build_rows() { return {"
      << (t.kinds.empty() ? std::string("nullptr, 0") : "kKinds, " + std::to_string(t.kinds.size())) << "}; }\n";
    c << "CrossWordBuildSet cross_word_build_rows() { return {"
      << (t.words.empty() ? std::string("nullptr, 0") : "kWords, " + std::to_string(t.words.size())) << ", "
      << (copies.empty() ? std::string("nullptr, 0") : "kCopies, " + std::to_string(copies.size())) << "}; }\n";
    return c.str();
}
