// vornax_stategen <state table> <output folder>
//
// Writes the Player's state hosting from one declarative table:
// player_state_table.h (the state numbering, the counts, the cartridge's
// cell table, the body declarations) and player_state_table.cpp (the state
// names, one state wrapper per distinct cell address in a map sorted by
// address, the sub-step address lists and the dispatcher from an address to
// its host body).
//
// The table is text, one row a line, columns separated by tabs; blank lines
// and lines starting with '#' are skipped:
//
//   index  state  cell  address  body
//
//   index    the state object's number 0..N-1 (the numbering other peers read
//            from the state sync: never renumber), or '-' for a sub-step row
//   state    the state object's name (ST_WALK); for a sub-step row the name
//            of the table that holds the address (entry, special, airborne)
//   cell     init, main or cleanup; 'substep' for a sub-step row
//   address  the cartridge address of the function, 0x followed by hex digits
//   body     the host body, a function s32 player_states::<body>(Player*), or
//            '-' while it is not built (the dispatcher then treats the address
//            as unhosted)
//
// Every index from 0 to the highest one has a name (one name per index, one
// index per name), an init and a main; a cell is given once; rows with the
// same address name the same body; a sub-step address is no state cell's and
// is given once. A row that does not hold stops the generator with its table
// and line number, and nothing is written.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    int line;
    int index;  // -1 for a sub-step row
    std::string state, cell, body;
    unsigned long address;
};

std::string g_table;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vornax_stategen: %s\n", message.c_str());
    std::exit(1);
}
[[noreturn]] void fail_row(int line, const std::string& message) {
    fail(g_table + ":" + std::to_string(line) + ": " + message);
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool is_identifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::string hex(unsigned long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lx", v);
    return buf;
}

Row parse_row(int line, const std::string& text) {
    std::vector<std::string> cols;
    std::stringstream in(text);
    std::string col;
    while (std::getline(in, col, '\t')) cols.push_back(trim(col));
    if (cols.size() != 5)
        fail_row(line, "expected 5 tab-separated columns (index, state, cell, address, body), found " +
                           std::to_string(cols.size()));
    Row r;
    r.line = line;
    r.state = cols[1];
    r.cell = cols[2];
    r.body = cols[4];
    if (cols[0] == "-") {
        r.index = -1;
    } else {
        char* end = nullptr;
        const long v = std::strtol(cols[0].c_str(), &end, 10);
        if (cols[0].empty() || *end != '\0' || v < 0 || v > 255) fail_row(line, "index '" + cols[0] + "' is not 0..255 or -");
        r.index = static_cast<int>(v);
    }
    if (!is_identifier(r.state)) fail_row(line, "state '" + r.state + "' is not a C identifier");
    if (r.index >= 0 && r.cell != "init" && r.cell != "main" && r.cell != "cleanup")
        fail_row(line, "cell '" + r.cell + "' is not init, main or cleanup");
    if (r.index < 0 && r.cell != "substep") fail_row(line, "a row without an index is a 'substep' row, not '" + r.cell + "'");
    const std::string& a = cols[3];
    char* end = nullptr;
    r.address = a.size() > 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X') ? std::strtoul(a.c_str() + 2, &end, 16) : 0;
    if (a.size() < 3 || a.size() > 10 || !end || *end != '\0' || r.address == 0)
        fail_row(line, "address '" + a + "' is not a non-zero 32-bit hex word (0x...)");
    if (r.body != "-" && !is_identifier(r.body)) fail_row(line, "body '" + r.body + "' is not - or a C identifier");
    return r;
}

void write_file(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text) return;  // unchanged: nothing rebuilds
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: vornax_stategen <state table> <output folder>");
    g_table = argv[1];
    std::ifstream in(g_table, std::ios::binary);
    if (!in) fail("cannot read " + g_table);

    std::vector<Row> rows;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (trim(text).empty() || trim(text)[0] == '#') continue;
        rows.push_back(parse_row(line, text));
    }

    // The states: names, cells, and the bodies by address.
    std::map<int, std::string> names;
    std::map<std::string, int> index_of;
    std::map<int, std::map<std::string, unsigned long>> cells;
    std::map<unsigned long, std::string> body_of;
    std::map<unsigned long, int> first_line;
    std::set<unsigned long> cell_addresses, substep_addresses;
    std::map<std::string, std::vector<unsigned long>> substeps;
    std::vector<std::string> substep_tables;
    int cell_count = 0;
    for (const Row& r : rows) {
        if (auto it = body_of.find(r.address); it != body_of.end() && it->second != r.body)
            fail_row(r.line, "address " + hex(r.address) + " has body '" + r.body + "' here and '" + it->second +
                                 "' on line " + std::to_string(first_line[r.address]));
        if (!body_of.count(r.address)) first_line[r.address] = r.line;
        body_of[r.address] = r.body;
        if (r.index < 0) {
            if (cell_addresses.count(r.address) || substep_addresses.count(r.address))
                fail_row(r.line, "sub-step address " + hex(r.address) + " is given on line " +
                                     std::to_string(first_line[r.address]) + " already");
            substep_addresses.insert(r.address);
            if (!substeps.count(r.state)) substep_tables.push_back(r.state);
            substeps[r.state].push_back(r.address);
            continue;
        }
        if (auto it = names.find(r.index); it != names.end() && it->second != r.state)
            fail_row(r.line, "state " + std::to_string(r.index) + " is named " + it->second + " already");
        if (auto it = index_of.find(r.state); it != index_of.end() && it->second != r.index)
            fail_row(r.line, r.state + " is state " + std::to_string(it->second) + " already");
        names[r.index] = r.state;
        index_of[r.state] = r.index;
        if (cells[r.index].count(r.cell)) fail_row(r.line, r.state + " has its " + r.cell + " cell twice");
        cells[r.index][r.cell] = r.address;
        if (substep_addresses.count(r.address))
            fail_row(r.line, "address " + hex(r.address) + " is a sub-step address on line " +
                                 std::to_string(first_line[r.address]));
        cell_addresses.insert(r.address);
        ++cell_count;
    }
    if (names.empty()) fail(g_table + ": no state rows");
    const int objects = names.rbegin()->first + 1;
    for (int i = 0; i < objects; ++i) {
        if (!names.count(i)) fail(g_table + ": state " + std::to_string(i) + " has no rows");
        if (!cells[i].count("init") || !cells[i].count("main"))
            fail(g_table + ": " + names[i] + " needs an init and a main cell");
    }

    std::set<std::string> bodies;
    for (const auto& [address, body] : body_of)
        if (body != "-") bodies.insert(body);

    const std::string out = argv[2];
    std::string h = "// The Player's state numbering and state hosting (generated by vornax_stategen from " + g_table +
                    ").\n#pragma once\n\n#include \"hosting/types.h\"\n\nstruct Player;\n\n";
    h += "inline constexpr u32 kPlayerStateObjects = " + std::to_string(objects) + ";\n";
    h += "inline constexpr int kPlayerStateCells = " + std::to_string(cell_count) + ";  // non-empty cells\n";
    h += "inline constexpr int kPlayerStateFunctions = " + std::to_string(cell_addresses.size()) +
         ";  // distinct cell addresses\n";
    int substep_count = 0;
    for (const auto& [table, list] : substeps) substep_count += static_cast<int>(list.size());
    h += "inline constexpr int kPlayerSubSteps = " + std::to_string(substep_count) + ";\n\n";
    h += "// The state objects' numbers.\nenum PlayerStateId : u8 {\n";
    for (const auto& [i, n] : names) h += "    " + n + " = " + std::to_string(i) + ",\n";
    h += "};\n\n";
    h += "// The cartridge's cell table: Init, Main, Cleanup of each state object (0 an\n// empty cell). The demo ";
    h += "cartridge's state objects are written from it.\n";
    h += "inline constexpr u32 kPlayerStateRomCells[kPlayerStateObjects][3] = {\n";
    for (int i = 0; i < objects; ++i) {
        auto word = [&](const char* cell) { return cells[i].count(cell) ? hex(cells[i][cell]) : std::string("0"); };
        h += "    {" + word("init") + ", " + word("main") + ", " + word("cleanup") + "},  // " + std::to_string(i) + " " +
             names[i] + "\n";
    }
    h += "};\n";
    h += "// The state objects' names by number.\nextern const char* const kPlayerStateNames[kPlayerStateObjects];\n";
    h += "// The distinct cell addresses, ascending.\nextern const u32 kPlayerStateFunctionAddresses[kPlayerStateFunctions];\n";
    h += "// The sub-step addresses of each table, in the table's order.\n";
    for (const std::string& t : substep_tables) {
        h += "inline constexpr int kPlayerSubStepCount_" + t + " = " + std::to_string(substeps[t].size()) + ";\n";
        h += "extern const u32 kPlayerSubSteps_" + t + "[" + std::to_string(substeps[t].size()) + "];\n";
    }
    h += "\n// The host bodies named by the table.\nnamespace player_states {\n";
    for (const std::string& b : bodies) h += "s32 " + b + "(Player* player);\n";
    h += "}  // namespace player_states\n\n";
    h += "using PlayerStateBody = s32(Player* player);\n";
    h += "// The host body of a cartridge address; null for an address without one.\n";
    h += "PlayerStateBody* player_state_body(u32 address);\n";
    write_file(out + "/player_state_table.h", h);

    std::string c = "// The Player's state hosting (generated by vornax_stategen from " + g_table + ").\n";
    c += "#include \"player_state_table.h\"\n\n#include \"src/player/player_state_hosting.h\"\n\n";
    c += "const char* const kPlayerStateNames[kPlayerStateObjects] = {\n";
    for (int i = 0; i < objects; ++i) c += "    \"" + names[i] + "\",\n";
    c += "};\n\nconst u32 kPlayerStateFunctionAddresses[kPlayerStateFunctions] = {\n";
    for (unsigned long a : cell_addresses) c += "    " + hex(a) + ",\n";
    c += "};\n\n";
    for (const std::string& t : substep_tables) {
        c += "const u32 kPlayerSubSteps_" + t + "[" + std::to_string(substeps[t].size()) + "] = {";
        for (size_t k = 0; k < substeps[t].size(); ++k) c += (k ? ", " : "") + hex(substeps[t][k]);
        c += "};\n";
    }
    c += "\nnamespace {\n// One wrapper per distinct cell address, sorted by address.\n";
    c += "const PlayerStateWrapper kMap[kPlayerStateFunctions] = {\n";
    for (unsigned long a : cell_addresses) c += "    {" + hex(a) + ", &player_state_wrapper<" + hex(a) + ">},\n";
    c += "};\n}  // namespace\n\n";
    c += "std::span<const PlayerStateWrapper> player_state_wrapper_map() { return kMap; }\n\n";
    c += "PlayerStateBody* player_state_body(u32 address) {\n    switch (address) {\n";
    for (const auto& [address, body] : body_of)
        if (body != "-") c += "        case " + hex(address) + ": return &player_states::" + body + ";\n";
    c += "        default: return nullptr;\n    }\n}\n";
    write_file(out + "/player_state_table.cpp", c);
    return 0;
}
