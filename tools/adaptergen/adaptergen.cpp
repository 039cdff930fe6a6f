// vornax_adaptergen <member table> <output folder> [--build-table <table>]...
//
// Writes the C entries by which the game's code reaches the members of its
// classes by name, from one declarative member table: adapters.h declares
// them, adapters_0.cpp ... adapters_31.cpp define them (the rows of one header
// together; while there are no more headers than units each header has a
// unit of its own, so a program that reaches one class family links no
// other family's entries, and with it none of the bodies those reach).
//
// The table is text, one row a line, columns separated by tabs; blank lines
// and lines starting with '#' are skipped:
//
//   entry  class  method  signature  result  form  adjust  header
//
//   entry      the C entry's name (cshim_fBase_c_Dtor)
//   class      the class whose member is reached (nested names with ::)
//   method     the member function; "new" the class's C++ constructor run
//              on the memory the entry is given (the entry returns nothing or
//              that memory); "~" the class's complete destructor (the object
//              stays where it is), "::name" a static member or
//              free function that takes the object first (the game classes
//              that are written with static members, their constructors
//              among them); for a deleting row "~" runs the class's C++
//              destructor, a name its destructor method, "::name" a free
//              function that destroys the object
//   signature  the entry's C++ type, the object's pointer first: s32(Door*, u32)
//   result     pass (unchanged), bool8 (an 8-bit truth value: its low byte,
//              given back as 0 or 1) or s16
//              (a 16-bit signed value, sign-extended)
//   form       forward (the entry calls the member), deleting (destroys the
//              object, then returns its memory to the game heap) or reverse
//              (defines the member, whose body is the entry)
//   adjust     bytes added to the entry's object pointer to reach the class's
//              object (0 for most; negative for a base that is not the first)
//   header     the header that declares the class and the signature's types
//
// A build table (members.tsv of a build-tables folder) holds the rows that
// only the game's own symbol list can give. It has the same columns, held to
// that folder's rules: its first line is "# member-table v1", and no line
// after it is blank or a comment. Its rows join the member table's; an entry
// named in both is refused like one named twice in one table.
//
// A row that does not hold stops the generator with its table and line number,
// and nothing is written.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kShards = 32;  // cmake/Adapters.cmake lists as many units
constexpr int kMaxArgumentWords = 6;

struct Row {
    std::string table;
    int line;
    std::string entry, cls, method, result_type, result_kind, form, header;
    std::vector<std::string> params;  // the object's pointer first
    long adjust;
};

// The table being read, for the messages.
std::string g_table;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vornax_adaptergen: %s\n", message.c_str());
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

bool is_qualified_name(const std::string& s) {
    size_t start = 0;
    for (;;) {
        const size_t sep = s.find("::", start);
        if (!is_identifier(s.substr(start, sep == std::string::npos ? std::string::npos : sep - start))) return false;
        if (sep == std::string::npos) return true;
        start = sep + 2;
    }
}

// A type as the signature may spell it: names, ::, *, &, const, spaces and
// template arguments; nothing that could end the generated declaration.
bool is_type(const std::string& s) {
    if (s.empty()) return false;
    int depth = 0;
    for (char c : s) {
        if (c == '<') ++depth;
        if (c == '>' && --depth < 0) return false;
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '*' || c == '&' || c == ' ' ||
              c == '<' || c == '>' || c == ','))
            return false;
    }
    return depth == 0;
}

// Splits "R(A, B<C, D>, E)" into R and the parameters; false when malformed.
bool parse_signature(const std::string& text, std::string& result, std::vector<std::string>& params) {
    const size_t open = text.find('(');
    if (open == std::string::npos || text.back() != ')') return false;
    result = trim(text.substr(0, open));
    if (!is_type(result)) return false;
    const std::string inner = text.substr(open + 1, text.size() - open - 2);
    params.clear();
    if (trim(inner).empty()) return true;
    int depth = 0;
    std::string current;
    for (char c : inner) {
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == ',' && depth == 0) {
            params.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    params.push_back(trim(current));
    for (const std::string& p : params)
        if (!is_type(p) || p == "void") return false;
    return true;
}

Row parse_row(int line, const std::string& text) {
    std::vector<std::string> cols;
    std::stringstream in(text);
    std::string col;
    while (std::getline(in, col, '\t')) cols.push_back(trim(col));
    if (cols.size() != 8)
        fail_row(line, "expected 8 tab-separated columns (entry, class, method, signature, result, form, adjust, header), found " +
                           std::to_string(cols.size()));
    Row r;
    r.table = g_table;
    r.line = line;
    r.entry = cols[0];
    r.cls = cols[1];
    r.method = cols[2];
    r.result_kind = cols[4];
    r.form = cols[5];
    r.header = cols[7];
    if (!is_identifier(r.entry)) fail_row(line, "entry '" + r.entry + "' is not a C identifier");
    if (!is_qualified_name(r.cls)) fail_row(line, "class '" + r.cls + "' is not a class name");
    if (!parse_signature(cols[3], r.result_type, r.params))
        fail_row(line, "signature '" + cols[3] + "' is not of the form result(object*, arguments...)");
    if (r.params.empty() || r.params[0].back() != '*')
        fail_row(line, "signature '" + cols[3] + "' does not take the object's pointer first");
    const int words = static_cast<int>(r.params.size()) - 1;
    if (r.result_kind != "pass" && r.result_kind != "bool8" && r.result_kind != "s16")
        fail_row(line, "result '" + r.result_kind + "' is not pass, bool8 or s16");
    if (r.result_kind != "pass" && r.result_type == "void")
        fail_row(line, "result '" + r.result_kind + "' needs a result type, the signature returns void");
    if (r.result_kind != "pass" && (r.result_type.find('*') != std::string::npos || r.result_type.find('&') != std::string::npos))
        fail_row(line, "result '" + r.result_kind + "' widens a number, the signature returns '" + r.result_type + "'");
    const bool by_function = r.method.rfind("::", 0) == 0 && is_qualified_name(r.method.substr(2));
    if (r.form == "forward" || r.form == "reverse") {
        if (r.form == "forward" && r.method == "new") {
            if (words != 0) fail_row(line, "a constructor entry takes the object only");
            if (r.result_kind != "pass" || (r.result_type != "void" && r.result_type != r.params[0]))
                fail_row(line, "a constructor entry returns nothing or its object");
        } else if (r.form == "forward" && r.method == "~") {
            if (words != 0) fail_row(line, "a destructor entry takes the object only");
            if (r.result_type != "void" || r.result_kind != "pass") fail_row(line, "a destructor entry returns nothing");
        } else if (!(is_identifier(r.method) || (r.form == "forward" && by_function))) {
            fail_row(line, "method '" + r.method + "' is not a member name" +
                               (r.form == "forward" ? ", ~ or ::function" : ""));
        }
        if (words > kMaxArgumentWords)
            fail_row(line, std::to_string(words) + " argument words; an adapter takes at most 6");
        if (r.form == "reverse" && words > 1)
            fail_row(line, std::to_string(words) + " argument words; a reverse member takes at most 1");
    } else if (r.form == "deleting") {
        const bool ok = r.method == "~" || is_identifier(r.method) || by_function;
        if (!ok) fail_row(line, "deleting method '" + r.method + "' is not ~, a member name or ::function");
        if (words != 0) fail_row(line, "a deleting adapter takes the object only");
        if (r.result_type != "void" || r.result_kind != "pass") fail_row(line, "a deleting adapter returns nothing");
    } else {
        fail_row(line, "form '" + r.form + "' is not forward, deleting or reverse");
    }
    char* end = nullptr;
    r.adjust = std::strtol(cols[6].c_str(), &end, 0);
    if (cols[6].empty() || *end != '\0' || r.adjust < -0x100000 || r.adjust > 0x100000)
        fail_row(line, "adjust '" + cols[6] + "' is not a byte count");
    if (r.header.empty() || r.header.find_first_of("\"<> \\") != std::string::npos || r.header.find("..") != std::string::npos)
        fail_row(line, "header '" + r.header + "' is not a project header path");
    return r;
}

std::string declaration(const Row& r) {
    std::string s = r.result_type + " " + r.entry + "(";
    for (size_t i = 0; i < r.params.size(); ++i) {
        if (i) s += ", ";
        s += r.params[i] + (i == 0 ? " self" : " a" + std::to_string(i));
    }
    return s + ")";
}

std::string arguments(const Row& r, size_t from) {
    std::string s;
    for (size_t i = from; i < r.params.size(); ++i) {
        if (i > from) s += ", ";
        s += "a" + std::to_string(i);
    }
    return s;
}

std::string wrap_result(const Row& r, const std::string& call) {
    if (r.result_type == "void") return "    " + call + ";\n";
    // An 8-bit truth value: only the low byte is the method's answer.
    if (r.result_kind == "bool8")
        return "    return static_cast<" + r.result_type + ">(static_cast<bool>(static_cast<u8>(" + call + ")));\n";
    if (r.result_kind == "s16") return "    return static_cast<" + r.result_type + ">(static_cast<s16>(" + call + "));\n";
    return "    return " + call + ";\n";
}

// The class's object from the entry's object pointer.
std::string object(const Row& r) {
    return "reinterpret_cast<" + r.cls + "*>(reinterpret_cast<std::uintptr_t>(self) + (" + std::to_string(r.adjust) + "))";
}

std::string definition(const Row& r) {
    std::string s;
    if (r.form == "forward") {
        if (r.method == "new") {
            s = declaration(r) + " {\n    ::new (static_cast<void*>(" + object(r) + ")) " + r.cls + "();\n";
            if (r.result_type != "void") s += "    return self;\n";
            s += "}\n";
        } else if (r.method == "~") {
            s = declaration(r) + " {\n    std::destroy_at(" + object(r) + ");\n}\n";
        } else if (r.method.rfind("::", 0) == 0) {
            std::string call = r.method + "(" + object(r);
            if (r.params.size() > 1) call += ", " + arguments(r, 1);
            s = declaration(r) + " {\n" + wrap_result(r, call + ")") + "}\n";
        } else {
            s = declaration(r) + " {\n" + wrap_result(r, object(r) + "->" + r.method + "(" + arguments(r, 1) + ")") + "}\n";
        }
    } else if (r.form == "deleting") {
        s = declaration(r) + " {\n    " + r.cls + "* object = " + object(r) + ";\n";
        if (r.method == "~")
            s += "    std::destroy_at(object);\n";
        else if (r.method.rfind("::", 0) == 0)
            s += "    " + r.method + "(object);\n";
        else
            s += "    object->" + r.method + "();\n";
        s += "    Memory::FreeToHeap(object, static_cast<Heap*>(Memory::game_heap()));\n}\n";
    } else {
        // The member whose body is the entry: the receiver goes back to the
        // entry's object pointer.
        std::string head = r.result_type + " " + r.cls + "::" + r.method + "(";
        for (size_t i = 1; i < r.params.size(); ++i) head += r.params[i] + " a" + std::to_string(i);
        head += ")";
        const std::string self = "reinterpret_cast<" + r.params[0] + ">(reinterpret_cast<std::uintptr_t>(this) - (" +
                                 std::to_string(r.adjust) + "))";
        std::string call = r.entry + "(" + self;
        if (r.params.size() > 1) call += ", " + arguments(r, 1);
        call += ")";
        s = head + " {\n" + wrap_result(r, call) + "}\n";
    }
    return s;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("cannot write " + path);
}

// Writes only when the text changed, so an unchanged table rebuilds nothing.
void update_file(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == text) return;
    }
    write_file(path, text);
}

// Reads one table's rows into `rows`; a build table is held to the build
// folder's rules.
void read_table(const std::string& path, bool build_table, std::vector<Row>& rows, std::set<std::string>& entries) {
    g_table = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (build_table && line == 1) {
            if (text != "# member-table v1") fail_row(line, "a build table begins with the line '# member-table v1'");
            continue;
        }
        const bool skipped = trim(text).empty() || trim(text)[0] == '#';
        if (build_table && skipped) fail_row(line, "a build table has no blank or comment lines");
        if (skipped) continue;
        Row r = parse_row(line, text);
        // A reverse row names a member, not an entry: the entry is its body.
        const std::string key = r.form == "reverse" ? r.cls + "::" + r.method : r.entry;
        if (!entries.insert(key).second) fail_row(line, "'" + key + "' is defined twice");
        rows.push_back(std::move(r));
    }
    if (build_table && line == 0) fail_row(1, "a build table begins with the line '# member-table v1'");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0)
        fail("usage: vornax_adaptergen <member table> <output folder> [--build-table <table>]...");
    std::vector<Row> rows;
    std::set<std::string> entries;
    std::vector<std::string> tables = {argv[1]};
    read_table(argv[1], false, rows, entries);
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) != "--build-table")
            fail("usage: vornax_adaptergen <member table> <output folder> [--build-table <table>]...");
        tables.push_back(argv[i + 1]);
        read_table(argv[i + 1], true, rows, entries);
    }
    const std::string out = argv[2];
    std::string sources;
    for (const std::string& t : tables) sources += (sources.empty() ? "" : ", ") + t;

    std::set<std::string> all_headers;
    for (const Row& r : rows) all_headers.insert(r.header);
    std::string header =
        "// The C entries of the game's members (generated by vornax_adaptergen from " + sources + ").\n#pragma once\n\n";
    for (const std::string& h : all_headers) header += "#include \"" + h + "\"\n";
    header += "\n";
    for (const Row& r : rows)
        if (r.form != "reverse") header += declaration(r) + ";\n";
    update_file(out + "/adapters.h", header);

    // The rows of one header (one class family) stay in one unit, so a
    // program links the entries of the classes it reaches and no others; the
    // families go, in the order they first appear, to the unit with the
    // fewest rows so far.
    std::vector<std::string> families;
    std::vector<std::vector<const Row*>> family_rows;
    for (const Row& r : rows) {
        const auto at = std::find(families.begin(), families.end(), r.header);
        if (at == families.end()) {
            families.push_back(r.header);
            family_rows.push_back({&r});
        } else {
            family_rows[static_cast<size_t>(at - families.begin())].push_back(&r);
        }
    }
    std::vector<std::vector<const Row*>> units(kShards);
    for (const auto& family : family_rows) {
        size_t target = 0;
        for (size_t k = 1; k < units.size(); ++k)
            if (units[k].size() < units[target].size()) target = k;
        units[target].insert(units[target].end(), family.begin(), family.end());
    }
    for (int k = 0; k < kShards; ++k) {
        std::string unit = "// C entries of the game's members, part " + std::to_string(k) + " (generated).\n";
        const auto& members = units[static_cast<size_t>(k)];
        if (!members.empty()) {
            unit += "#include <cstdint>\n#include <memory>\n#include <new>\n\n#include \"adapters.h\"\n#include \"hosting/seats/seat_services.h\"\n\n";
            for (const Row* r : members) unit += "// " + r->table + ":" + std::to_string(r->line) + "\n" + definition(*r);
        }
        update_file(out + "/adapters_" + std::to_string(k) + ".cpp", unit);
    }
    return 0;
}
