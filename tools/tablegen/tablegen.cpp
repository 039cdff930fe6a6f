// vornax_tablegen --game <game folder> --keys <key registry> [--pad SYMBOL=BYTES]... <build-tables folder> <output folder>
//
// Turns a folder of build tables into the code that carries them: the record of
// the blob this build is made for, the part table and the applier's straight run
// of handler calls, the host globals of part romdata with their fill, the
// camera-mode and object-message table sections, the manifest and recipe
// embedded byte for byte, the header that names the host globals for game code
// (romdata_symbols.h), and the code modules' data: their homes in .qvstate,
// fills, relinks and layout checks, and the level overlays' image buffers with
// their translators and fix-ups. Every table is read strictly; anything that
// does not hold stops the build with the reason.
//
// --game names the checked-in tables of what the game's data holds
// (tools/tablegen/game: the members of the module rule with their counts, the
// relink lists given in full), which every set's members follow and a set of
// the game's tables must match.
//
// --keys names the registry of the game-data keys (hosting/romdata/data_keys.tsv),
// which the folder's data_bindings.tsv is held to (tools/tablegen/data_bindings.h);
// the resolved bindings become data_bindings.cpp.
//
// --pad misplaces a pack symbol on purpose (a layout the checks must report):
// BYTES zero bytes before it, or taken from the filler before it when negative.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hosting/romdata/romdata_format.h"
#include "tools/tablegen/data_bindings.h"
#include "tools/tablegen/module_tables.h"
#include "tools/tablegen/mount_tables.h"

namespace {

struct TableRange {
    const char* section;
    u32 begin;  // console address of the first byte
    u32 end;    // exclusive
};
// The main program's two tables that must stay contiguous, in console addresses.
constexpr TableRange kCameraModes = {".cammod", 0x02086FCC, 0x020874F4};
constexpr TableRange kObjectMessages = {".objmsg", 0x0208EEEC, 0x0208F074};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vornax_tablegen: %s\n", message.c_str());
    std::exit(1);
}

bool file_exists(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("cannot write " + path);
}

// The console address in a main-program name "data_hhhhhhhh", if it is one.
bool name_address(const std::string& name, u32& address) {
    if (name.size() != 13 || name.compare(0, 5, "data_") != 0) return false;
    u32 v = 0;
    for (std::size_t i = 5; i < 13; ++i) {
        char c = name[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | u32(d);
    }
    address = v;
    return true;
}

const char* alignment(u64 size) {
    if (size >= 16) return "alignas(16) ";
    if (size >= 8) return "alignas(8) ";
    if (size >= 4) return "alignas(4) ";
    if (size >= 2) return "alignas(2) ";
    return "";
}

struct HostSym {
    std::string name;
    u64 offset;  // in part romdata
    u64 size;
};

// The symbols of part romdata that form one table, in address order; they must
// cover the table's range exactly. Empty when the part has none of them.
std::vector<HostSym> table_members(const std::vector<HostSym>& syms, const TableRange& range) {
    std::vector<std::pair<u32, HostSym>> found;
    for (const HostSym& s : syms) {
        u32 a = 0;
        if (!name_address(s.name, a)) continue;
        bool starts_inside = a >= range.begin && a < range.end;
        bool reaches_in = a < range.begin && u64(a) + s.size > range.begin;
        if (reaches_in || (starts_inside && u64(a) + s.size > range.end))
            fail("symbol " + s.name + " straddles the bounds of table " + range.section);
        if (starts_inside) found.push_back({a, s});
    }
    std::sort(found.begin(), found.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<HostSym> members;
    u64 at = range.begin;
    for (auto& [a, s] : found) {
        if (a != at) fail("table " + std::string(range.section) + " has a hole or an overlap before " + s.name);
        at = a + s.size;
        members.push_back(s);
    }
    if (!members.empty() && at != range.end)
        fail("table " + std::string(range.section) + " ends before its last byte");
    return members;
}

void check_path(const std::string& path) {
    for (char c : path)
        if (c == '"' || c == '\\' || c < 0x20) fail("the output folder's path holds a character the assembler cannot take: " + path);
}

std::string table_asm(const TableRange& range, const std::vector<HostSym>& members) {
    std::ostringstream a;
    a << "asm(\".pushsection " << range.section << ",\\\"aw\\\",@progbits\\n\"\n"
      << "    \".balign 8\\n\"\n";
    for (const HostSym& s : members) {
        a << "    \".globl " << s.name << "\\n.type " << s.name << ", @object\\n.size " << s.name << ", " << s.size
          << "\\n" << s.name << ":\\n.zero " << s.size << "\\n\"\n";
    }
    a << "    \".popsection\\n\");\n";
    return a.str();
}

}  // namespace

int main(int argc, char** argv) {
    PackPads pads;
    std::vector<std::string> paths;
    std::string game, keys_path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--game" && i + 1 < argc) {
            game = argv[++i];
        } else if (a == "--keys" && i + 1 < argc) {
            keys_path = argv[++i];
        } else if (a == "--pad" && i + 1 < argc) {
            std::string p = argv[++i];
            std::size_t eq = p.find('=');
            char* end = nullptr;
            long long bytes = eq == std::string::npos ? 0 : std::strtoll(p.c_str() + eq + 1, &end, 10);
            if (eq == std::string::npos || eq == 0 || bytes == 0 || *end != '\0') fail("--pad takes SYMBOL=BYTES, BYTES not 0");
            pads[p.substr(0, eq)] = bytes;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2 || game.empty() || keys_path.empty())
        fail("usage: vornax_tablegen --game <game folder> --keys <key registry> [--pad SYMBOL=BYTES]... <build-tables folder> "
             "<output folder>");
    std::string folder = paths[0], out = paths[1];
    check_path(out);

    std::string manifest_text = read_file(folder + "/" + kRomdataManifestName);
    std::string recipe_text = read_file(folder + "/" + kRomdataRecipeName);
    RomdataManifest manifest;
    RomdataRecipe recipe;
    std::string error;
    if (!romdata_read_manifest(manifest_text, manifest, error)) fail(folder + "/romdata.manifest: " + error);
    if (!romdata_read_recipe(recipe_text, recipe, error)) fail(folder + "/romdata.recipe.tsv: " + error);
    if (!romdata_recipe_matches(manifest, recipe, error)) fail(folder + ": " + error);

    // The code modules' data and the level overlays. A set of the game's tables
    // carries its pointer words and fix-up lists and holds what the game's data
    // holds; only a set made for the tests, which says so, may leave them out.
    const bool synthetic = file_exists(folder + "/" + kSyntheticName);
    std::string pointers_path = folder + "/" + kPointersName, fixups_path = folder + "/" + kFixupsName;
    for (const std::string& path : {pointers_path, fixups_path})
        if (!synthetic && !file_exists(path))
            fail(path + " is missing: a set of the game's tables must have it (without it no word is relinked or "
                        "fixed up); a set made for the tests says so in " + kSyntheticName);
    std::string pointers_text = file_exists(pointers_path) ? read_file(pointers_path) : "";
    std::string fixups_text = file_exists(fixups_path) ? read_file(fixups_path) : "";
    ModuleTables modules;
    if (!module_tables_build(manifest, recipe, pointers_text, fixups_text, modules, error)) fail(folder + ": " + error);
    // The named bindings, held to the key registry and to this set's symbols
    // before anything else is held to the game's figures.
    std::vector<DataKeyRow> keys;
    if (!data_keys_read(read_file(keys_path), keys, error)) fail(keys_path + ": " + error);
    std::vector<DataSymbol> data_symbols;
    for (const CodeModule& m : modules.modules)
        for (const ModuleRow& r : m.rows) data_symbols.push_back({r.name, r.ident, r.size});
    for (const LevelImage& img : modules.images) {
        const std::string name = "port_" + img.tag + "_image";
        data_symbols.push_back({name, name, img.image_size});
    }
    for (std::size_t i = manifest.first_sym.back(); i < manifest.syms.size(); ++i)
        data_symbols.push_back({manifest.syms[i].name, manifest.syms[i].name, manifest.syms[i].size});
    const std::string bindings_path = folder + "/" + kDataBindingsName;
    std::vector<DataBindingOut> bindings;
    if (!data_bindings_resolve(file_exists(bindings_path) ? read_file(bindings_path) : "", keys, data_symbols, synthetic,
                               bindings, error))
        fail(folder + ": " + error);

    // The members of the module rule: their operations always exist; a set of
    // the game's tables must give every count and every relink list they state.
    ModuleMembers members;
    const std::string members_path = game + "/" + kMembersName, relinks_path = game + "/" + kMemberRelinksName;
    const std::string cross_path = game + "/" + kMemberCrossName;
    if (!module_members_read(read_file(members_path), read_file(relinks_path), read_file(cross_path), members, error))
        fail(game + ": " + error);
    module_members_apply(members, modules);
    if (!synthetic && !module_tables_match_game(modules, error))
        fail(folder + ": " + error + " (a set made for the tests says so in " + kSyntheticName + ")");
    if (!synthetic && !module_members_match(modules, members, true, error))
        fail(folder + ": " + error + " (a set made for the tests says so in " + kSyntheticName + ")");
    for (const std::string& w : modules.warnings) std::fprintf(stderr, "vornax_tablegen: warning: %s\n", w.c_str());
    std::string module_header, module_homes, module_tables_asm, module_code;
    if (!module_tables_emit(modules, pads, folder, module_header, module_homes, module_tables_asm, module_code, error))
        fail(folder + ": " + error);

    // The host tables of the last part.
    const RomdataPart& last = manifest.parts.back();
    std::vector<HostSym> host;
    for (std::size_t i = manifest.first_sym.back(); i < manifest.syms.size(); ++i) {
        const RomdataSym& s = manifest.syms[i];
        if (s.name[0] == '_') fail(std::string("host global ") + s.name + " would clash with the compiler's own names");
        host.push_back({s.name, s.offset - last.offset, s.size});
    }
    // The mount rows and cross words, when the set gives them, placed against
    // the set's homes: the code modules' rows and the main program's objects.
    MountHomes homes;
    for (const CodeModule& m : modules.modules)
        for (const ModuleRow& r : m.rows) homes[r.name] = {r.ident, r.size};
    for (const HostSym& s : host) homes[s.name] = {s.name, s.size};
    // A set of the game's tables must give every mount and cross word (without
    // them none is checked or seated); a set made for the tests may give some.
    MountTables mounts;
    for (const auto& [name, read] : {std::pair{kStateMountsName, &state_mounts_read}, std::pair{kCrossWordsName, &cross_words_read}}) {
        const std::string path = folder + "/" + name;
        if (!synthetic && !file_exists(path))
            fail(path + " is missing: a set of the game's tables must have it (without it no state table or cross "
                        "word is checked or seated); a set made for the tests says so in " + kSyntheticName);
        if (file_exists(path) && !read(read_file(path), homes, mounts, error)) fail(path + ": " + error);
    }
    if (!synthetic && !mount_tables_match_game(mounts, error))
        fail(folder + ": " + error + " (a set made for the tests says so in " + kSyntheticName + ")");
    if (!synthetic && !data_bindings_complete(keys, bindings, error))
        fail(folder + ": " + error + " (a set made for the tests says so in " + kSyntheticName + ")");

    std::vector<HostSym> cammod = table_members(host, kCameraModes);
    std::vector<HostSym> objmsg = table_members(host, kObjectMessages);
    auto in_table = [&](const std::string& name) {
        for (auto* t : {&cammod, &objmsg})
            for (const HostSym& s : *t)
                if (s.name == name) return true;
        return false;
    };

    write_file(out + "/" + kRomdataManifestName, manifest_text);
    write_file(out + "/" + kRomdataRecipeName, recipe_text);

    // The header that names the main program's objects for game code.
    std::ostringstream hs;
    hs << "// Generated by vornax_tablegen from the build tables in " << folder << ". Do not edit.\n"
       << "// The main program's objects of part romdata by name: host globals, and the\n"
          "// symbols of the camera-mode table (.cammod) and of the object-message table\n"
          "// (.objmsg), each table its symbols back to back. All are zero until\n"
          "// fill_romdata puts the cartridge's bytes in them at start-up.\n"
       << "#pragma once\n\n#include \"hosting/types.h\"\n\n";
    // A table's symbols lie back to back at any byte: their declarations must
    // not let the compiler take the alignment of a large array.
    for (const HostSym& s : host)
        hs << "extern u8 " << s.name << "[" << s.size << "]" << (in_table(s.name) ? " __attribute__((aligned(1)))" : "")
           << ";\n";
    if (!cammod.empty()) hs << "\n// The camera-mode table: " << cammod.size() << " symbols from " << cammod.front().name << ".\n";
    if (!objmsg.empty()) hs << "// The object-message table: " << objmsg.size() << " symbols from " << objmsg.front().name << ".\n";

    std::ostringstream c;
    c << "// Generated by vornax_tablegen from the build tables in " << folder << ". Do not edit.\n"
      << "#include <cstring>\n\n#include \"hosting/romdata/romdata_build.h\"\n#include \"module_symbols.h\"\n"
      << "#include \"romdata_symbols.h\"\n";

    c << "\n// The main program's objects of part romdata.\n";
    for (const HostSym& s : host)
        if (!in_table(s.name)) c << alignment(s.size) << "u8 " << s.name << "[" << s.size << "];\n";
    c << "\n// The camera-mode and object-message tables: their symbols back to back in\n"
         "// sections of their own, in console address order.\n";
    if (!cammod.empty()) c << table_asm(kCameraModes, cammod);
    if (!objmsg.empty()) c << table_asm(kObjectMessages, objmsg);

    c << "\nvoid fill_romdata(const u8* part) {\n";
    for (const HostSym& s : host)
        c << "    std::memcpy(" << s.name << ", part + " << s.offset << "u, " << s.size << "u);\n";
    c << "}\n\nvoid romdata_apply(const u8* blob) {\n";
    for (const RomdataPart& p : manifest.parts)
        c << "    " << romdata_part_handler(p.name) << "(blob + " << p.offset << "u);\n";
    c << "}\n\n";

    // The tables carried for the first run.
    c << "extern \"C\" const char vornax_build_manifest_text[];\nextern \"C\" const char vornax_build_recipe_text[];\n"
      << "asm(\".pushsection .rodata.vornax_build_tables,\\\"a\\\",@progbits\\n\"\n"
      << "    \".globl vornax_build_manifest_text\\nvornax_build_manifest_text:\\n.incbin \\\"" << out << "/"
      << kRomdataManifestName << "\\\"\\n.byte 0\\n\"\n"
      << "    \".globl vornax_build_recipe_text\\nvornax_build_recipe_text:\\n.incbin \\\"" << out << "/"
      << kRomdataRecipeName << "\\\"\\n.byte 0\\n\"\n"
      << "    \".popsection\\n\");\n\n";

    c << "namespace {\nconst RomdataBuildPart kParts[] = {\n";
    for (const RomdataPart& p : manifest.parts) {
        std::string h = romdata_part_handler(p.name);
        c << "    {\"" << p.name << "\", " << p.offset << "u, " << p.size << "u, " << h << ", \"" << h << "\"},\n";
    }
    c << "};\nconst RomdataHostSym kHostSyms[] = {\n";
    for (const HostSym& s : host)
        c << "    {\"" << s.name << "\", " << s.offset << "u, " << s.size << "u, " << s.name << "},\n";
    c << "};\n}  // namespace\n\n";

    auto table_field = [](const std::vector<HostSym>& t) {
        u64 size = 0;
        for (const HostSym& s : t) size += s.size;
        return t.empty() ? std::string("nullptr, 0") : t.front().name + ", " + std::to_string(size);
    };
    c << "const RomdataBuild& romdata_build() {\n"
      << "    static const RomdataBuild build = {\n"
      << "        true, " << manifest.size << "u, \"" << manifest.digest << "\",\n"
      << "        kParts, " << manifest.parts.size() << ", kHostSyms, " << host.size() << ",\n"
      << "        " << table_field(cammod) << ", " << table_field(objmsg) << ",\n"
      << "        vornax_build_manifest_text, " << manifest_text.size() << "u, vornax_build_recipe_text, "
      << recipe_text.size() << "u,\n"
      << "    };\n    return build;\n}\n";
    write_file(out + "/romdata_build.cpp", c.str());
    write_file(out + "/module_symbols.h", module_header);
    write_file(out + "/romdata_symbols.h", hs.str());
    write_file(out + "/module_homes.S", module_homes);
    write_file(out + "/mount_tables.cpp", mount_tables_emit(mounts, folder));
    write_file(out + "/data_bindings.cpp", data_bindings_emit(bindings, folder));
    write_file(out + "/module_tables.S", module_tables_asm);
    write_file(out + "/module_data.cpp", module_code);
    return 0;
}
