#include "tools/tablegen/data_bindings.h"

#include <map>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

bool decimal(const std::string& s, u64& v) {
    if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + u64(c - '0');
    }
    return true;
}

bool key_name(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
    return true;
}

bool identifier(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

bool data_keys_read(const std::string& text, std::vector<DataKeyRow>& keys, std::string& error) {
    keys.clear();
    std::set<std::string> seen;
    int n = 0;
    for (const std::string& line : split_lines(text)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = split_tabs(line);
        DataKeyRow row;
        if (f.size() != 5 || !key_name(f[0]) || f[1].empty() || !decimal(f[2], row.least) || row.least == 0 ||
            (f[3] != "-" && !identifier(f[3])) || f[4].empty()) {
            error = "line " + std::to_string(n) + ": not a row of key, type, least bytes, symbol or -, what it is";
            return false;
        }
        if (!seen.insert(f[0]).second) {
            error = "line " + std::to_string(n) + ": key " + f[0] + " is listed twice";
            return false;
        }
        row.key = f[0];
        row.type = f[1];
        row.symbol = f[3] == "-" ? "" : f[3];
        keys.push_back(row);
    }
    return true;
}

bool data_bindings_resolve(const std::string& text, const std::vector<DataKeyRow>& keys,
                           const std::vector<DataSymbol>& symbols, bool synthetic,
                           std::vector<DataBindingOut>& out, std::string& error) {
    out.clear();
    std::map<std::string, const DataKeyRow*> by_key;
    for (const DataKeyRow& k : keys) by_key[k.key] = &k;
    std::map<std::string, const DataSymbol*> by_name;
    for (const DataSymbol& s : symbols) by_name.emplace(s.name, &s);
    const std::string where = std::string(kDataBindingsName) + " ";

    std::map<std::string, DataBindingOut> bound;
    std::vector<std::string> lines = split_lines(text);
    if (!lines.empty() && lines[0] != kDataBindingsHeader) {
        error = where + "line 1: the header is not \"" + kDataBindingsHeader + "\"";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string at = where + "line " + std::to_string(i + 1) + ": ";
        std::vector<std::string> f = split_tabs(lines[i]);
        u64 offset = 0;
        if ((f.size() != 2 && f.size() != 3) || (f.size() == 3 && !decimal(f[2], offset))) {
            error = at + "not a row of key, symbol and offset";
            return false;
        }
        auto key = by_key.find(f[0]);
        if (key == by_key.end()) {
            error = at + "key " + f[0] + " is not in the key registry";
            return false;
        }
        if (!key->second->symbol.empty()) {
            error = at + "key " + f[0] + " is the game's own symbol " + key->second->symbol + " and takes no row";
            return false;
        }
        auto sym = by_name.find(f[1]);
        if (sym == by_name.end()) {
            error = at + "key " + f[0] + " names " + f[1] + ", which the manifest does not hold";
            return false;
        }
        if (offset >= sym->second->size) {
            error = at + "key " + f[0] + ": offset " + std::to_string(offset) + " lies past the end of " + f[1] +
                    " (" + std::to_string(sym->second->size) + " bytes)";
            return false;
        }
        if (bound.count(f[0])) {
            error = at + "key " + f[0] + " is bound twice";
            return false;
        }
        bound[f[0]] = {f[0], f[1], sym->second->home, offset, sym->second->size - offset};
    }
    for (const DataKeyRow& k : keys) {
        if (!k.symbol.empty()) {
            auto sym = by_name.find(k.symbol);
            if (sym != by_name.end()) bound[k.key] = {k.key, k.symbol, sym->second->home, 0, sym->second->size};
        }
        auto b = bound.find(k.key);
        if (b == bound.end()) continue;
        if (!synthetic && b->second.size < k.least) {
            error = where + "key " + k.key + ": " + b->second.symbol + " holds " + std::to_string(b->second.size) +
                    " bytes from its offset, under the key's least " + std::to_string(k.least);
            return false;
        }
        out.push_back(b->second);
    }
    return true;
}

bool data_bindings_complete(const std::vector<DataKeyRow>& keys, const std::vector<DataBindingOut>& bound,
                            std::string& error) {
    std::set<std::string> have;
    for (const DataBindingOut& b : bound) have.insert(b.key);
    for (const DataKeyRow& k : keys)
        if (!have.count(k.key)) {
            error = "key " + k.key + " is not bound: a set of the game's tables binds every key" +
                    (k.symbol.empty() ? " in " + std::string(kDataBindingsName) : " (its symbol " + k.symbol + ")");
            return false;
        }
    return true;
}

std::string data_bindings_emit(const std::vector<DataBindingOut>& bindings, const std::string& folder) {
    std::ostringstream c;
    c << "// Generated by vornax_tablegen from the build tables in " << folder << ". Do not edit.\n"
      << "// The named bindings of this set: each key's home and the bytes from there.\n"
      << "#include \"hosting/romdata/game_data.h\"\n#include \"module_symbols.h\"\n#include \"romdata_symbols.h\"\n\n";
    if (bindings.empty()) {
        c << "DataBindingRows data_binding_rows() { return {nullptr, 0}; }\n";
        return c.str();
    }
    c << "namespace {\nconst DataBindingRow kRows[] = {\n";
    for (const DataBindingOut& b : bindings)
        c << "    {\"" << b.key << "\", \"" << b.symbol << "\", " << b.home << " + " << b.offset << "u, " << b.size
          << "u},\n";
    c << "};\n}  // namespace\n\nDataBindingRows data_binding_rows() { return {kRows, " << bindings.size() << "}; }\n";
    return c.str();
}
