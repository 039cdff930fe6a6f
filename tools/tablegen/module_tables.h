// The module-data side of the build tables: every code module's rows with their
// cartridge addresses and homes, the module packs, the pointer words that the
// relinks rewrite and the level overlays with their fix-up lists. Read from the
// manifest, the recipe and the tables pointers.tsv and fixups.tsv (format in
// tests/data/romdata/build-tables/README.md); everything that does not hold stops
// the build with the reason. A set of the game's tables must have both and must
// hold what the game's data holds (module_tables_match_game); a set made for the
// tests says so with a file synthetic.txt and is held to the rules alone.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "hosting/modules/level_overlay.h"
#include "hosting/romdata/romdata_format.h"

inline constexpr const char* kSyntheticName = "synthetic.txt";
inline constexpr const char* kPointersName = "pointers.tsv";
inline constexpr const char* kFixupsName = "fixups.tsv";
// Overlay 0's two symbols: its path-pointer table and its path-name block.
inline constexpr const char* kOv0PathTableName = "data_ov000_020bd4b8";
inline constexpr const char* kOv0PathBlockName = "port_ov000_gap_020aa4e0";
inline constexpr const char* kPointersHeader = "# module-pointers v1";
inline constexpr const char* kFixupsHeader = "# overlay-fixups v1";

struct ModuleRow {
    std::string name;    // as the manifest gives it (messages keep it)
    std::string ident;   // the C++ name of its home
    std::string symbol;  // the home's assembler symbol
    u64 part_offset = 0;
    u64 size = 0;
    u64 source_offset = 0;
    u32 address = 0;  // cartridge address, when the module's load address is known
    bool gap = false;
};

// One member of a module pack: a pack symbol or a filler.
struct PackMember {
    int row = -1;  // index into the module's rows; -1 for a filler
    u64 size = 0;
};

// One 32-bit store of a relink. A destination row of -1 is the word of a level
// overlay's image buffer at `offset`.
struct RelinkEntry {
    int dest_module = 0;
    int dest_row = 0;
    u64 offset = 0;
    int target_module = 0;
    int target_row = 0;
    u64 addend = 0;
};

struct CodeModule {
    int number = 0;
    std::string tag;   // "ov009"
    std::string part;  // "ov009_syms", or "ov002"
    bool common = false;
    bool has_address = false;
    u32 load = 0;
    std::vector<ModuleRow> rows;  // part order
    std::vector<PackMember> pack;  // base first; empty: no pack
    bool has_check = false;
    bool has_relink = false;
    std::vector<RelinkEntry> relink;  // destination row order, then offset
};

struct LevelImage {
    int module = 0;
    std::string tag;
    u64 image_size = 0;
    const LevelOverlayShape* shape = nullptr;
    std::vector<OverlayFixupPair> pairs;
};

struct ModuleTables {
    std::vector<CodeModule> modules;  // ascending module number
    std::vector<LevelImage> images;   // ascending module number
    std::vector<RelinkEntry> cross;   // the cross-module relink
    std::vector<std::string> warnings;  // tables the build can use, but not as the cartridge has them
    const CodeModule* module(int number) const;
    CodeModule* module(int number);
};

// The C++ name and the assembler symbol of a row's home. Names the compiler uses
// itself (_ZTV, _ZTI, _ZTS and every other special name) get host names
// ("port" + name); a mangled qualified name (_ZN...E) keeps its symbol, which is
// the name the compiler gives that object, and is declared under its host name.
std::string module_home_ident(const std::string& name);
std::string module_home_symbol(const std::string& name);

// Lays out one module pack from its rows: gap symbols dropped, the rest in
// ascending source offset, a filler for every hole. Empty when no row remains.
// Pack symbols never overlap on the cartridge; one that does follows the symbol
// before it (its distance is then wrong, which its layout check reports) and is
// named in `warnings`.
void lay_out_pack(const std::vector<ModuleRow>& rows, std::vector<PackMember>& pack, std::vector<std::string>& warnings);

// The row a pointer to `value` goes to: the named row that begins exactly there;
// else, of the gap symbols that cover it, the one that reaches furthest past it;
// else, of the named rows that cover it, the one that reaches furthest. Ties go to
// the earlier row. -1 when no row covers it.
int choose_target(const std::vector<ModuleRow>& rows, u32 value);

// What the game's data holds, for a set of the game's tables: every level
// overlay with its image size and fix-up pair count (kLevelOverlayShapes), and
// the relinks below with their store counts and the distinct words they write
// (ov046's stores nothing; ov044 has none).
struct GameRelinkCount {
    int module;
    u32 entries;
    u32 words;
};
inline constexpr GameRelinkCount kGameRelinkCounts[] = {
    {1, 97, 78},   {2, 1814, 1139}, {3, 69, 69},   {9, 38, 32},  {10, 43, 43},  {12, 51, 51}, {13, 38, 38},
    {14, 44, 44},  {15, 55, 55},    {16, 12, 11},  {18, 4, 4},   {19, 10, 10},  {20, 6, 5},   {21, 10, 9},
    {22, 64, 64},  {25, 3, 3},      {31, 4, 4},    {35, 10, 10}, {45, 37, 37},  {46, 0, 0},   {52, 8, 8},
    {56, 3, 3},    {60, 67, 67},    {62, 16, 16},  {63, 25, 25}, {64, 60, 54},  {65, 45, 45}, {70, 20, 19},
    {71, 7, 7},    {72, 13, 13},    {73, 10, 10},  {78, 1, 1},   {79, 24, 24},  {80, 28, 28}, {81, 14, 14},
    {84, 23, 23},  {85, 16, 16},    {89, 10, 10},  {91, 36, 36}, {94, 2, 2},    {95, 22, 22}, {98, 10, 10},
    {100, 45, 45}, {102, 17, 17},
};
// False, with the first difference in `error`, when the tables do not hold it.
bool module_tables_match_game(const ModuleTables& tables, std::string& error);

// The members of the module rule, as the game's data has them: the modules whose
// three operations (fill, layout check, relink) always exist, empty or not, with
// the counts their data must show, the relink lists given in full, and the size
// of the cross-module relink. Read from the checked-in tables
// tools/tablegen/game/members.tsv, relinks.tsv and cross.tsv (format in
// tests/data/romdata/build-tables/README.md).
inline constexpr const char* kMembersName = "members.tsv";
inline constexpr const char* kMemberRelinksName = "relinks.tsv";
inline constexpr const char* kMemberCrossName = "cross.tsv";
inline constexpr const char* kMembersHeader = "# module-members v1";
inline constexpr const char* kMemberRelinksHeader = "# module-relinks v1";
inline constexpr const char* kMemberCrossHeader = "# cross-relinks v1";

struct ModuleMember {
    int module = 0;
    u64 symbols = 0;
    u64 gaps = 0;
    u64 part_bytes = 0;
    u64 image_span = 0;
    bool has_check = true;  // false: the module has no layout check at all
    u64 compares = 0;
    u64 relink_fields = 0;
    bool has_holes = false;  // the members give the image's holes
    u64 holes = 0;           // fillers
    u64 hole_bytes = 0;
    // Console ranges [first, second) where no field and no target of the
    // module's relink lies (no_fields: no field), and whether every target is a
    // symbol's first byte.
    std::vector<std::pair<u32, u32>> keep_out, no_fields;
    bool whole_targets = false;
    // The relink's fields and targets below and from a console address on.
    bool has_split = false;
    u32 split = 0;
    u64 fields_below = 0, fields_above = 0, targets_below = 0, targets_above = 0;
};

// One store of a relink given in full: field symbol plus offset, target symbol
// plus offset.
struct MemberStore {
    int module = 0;
    std::string field;
    u64 offset = 0;
    std::string target;
    u64 addend = 0;
    bool operator<(const MemberStore& o) const {
        return std::tie(module, field, offset, target, addend) < std::tie(o.module, o.field, o.offset, o.target, o.addend);
    }
};

// The cross-module relink's fields by where they lie: "all", "ov002", "ov004",
// "ov006", "ov075", "level-images" (a level overlay's image buffer),
// "level-parts" (a level overlay's module part) and "object-modules" (ov060 to
// ov102); and the number of distinct targets.
std::string cross_holder(const RelinkEntry& entry);
inline constexpr const char* kCrossHolders[] = {"all",  "ov002",        "ov004",       "ov006",
                                                "ov075", "level-images", "level-parts", "object-modules"};

struct ModuleMembers {
    std::vector<ModuleMember> modules;  // ascending module number
    bool has_cross = false;
    u64 cross_fields = 0;                 // the "all" row
    std::map<std::string, u64> cross_by;  // every cross row, "all" included
    // Base words (word 2 of a typeinfo record) among them, by holder.
    std::map<std::string, u64> cross_base_by;
    bool has_cross_targets = false;
    u64 cross_targets = 0;
    std::map<std::string, u64> cross_target_fields;  // fields that point at a named target
    std::map<u64, u64> cross_fan;  // among the other targets: fields per target -> targets
    // Fields per holding module: (true: its level image, false: its module part) -> fields.
    std::map<std::pair<bool, int>, u64> cross_in;
    std::vector<MemberStore> stores;  // ascending module number
    // Stores of the cross-module relink the game's list names in full (`module`
    // the field's; a field of a level overlay's image is named port_ovNNN_image).
    std::vector<MemberStore> cross_stores;
    const ModuleMember* find(int module) const;
};

// `cross` may be empty (no cross store named).
bool module_members_read(std::string_view members, std::string_view relinks, std::string_view cross,
                         ModuleMembers& out, std::string& error);

// Gives every member module of `tables` its operations: a relink always, a
// layout check unless the member has none (empty ones where there is nothing
// to compare or store).
void module_members_apply(const ModuleMembers& members, ModuleTables& tables);

// False, with the module and the two numbers in `error`, when a member's counts,
// a relink given in full or the cross-module relink's size differ from what the
// tables give. With `require_all` every member module must be in the tables;
// without it absent members are passed over. The cross-module relink's counts
// are compared whenever the members give them.
bool module_members_match(const ModuleTables& tables, const ModuleMembers& members, bool require_all,
                          std::string& error);

// The counts of one module as the tables give them, in the members' terms.
ModuleMember module_member_counts(const CodeModule& module);

// Builds every module, pack, relink entry and fix-up list.
bool module_tables_build(const RomdataManifest& manifest, const RomdataRecipe& recipe, std::string_view pointers,
                         std::string_view fixups, ModuleTables& out, std::string& error);

// Extra bytes before pack symbols, for a deliberately misplaced layout (the tests
// of the layout checks): a positive count adds zero bytes before the symbol, a
// negative one takes them from the filler before it.
using PackPads = std::map<std::string, long long>;

// The generated sources: the home declarations, the homes themselves (assembler),
// the modules' tables (assembler, module_tables.S) and the routines that walk
// them with the tables of modules and overlays (module_data.cpp).
bool module_tables_emit(const ModuleTables& tables, const PackPads& pads, const std::string& folder,
                        std::string& header, std::string& homes, std::string& tables_asm, std::string& code,
                        std::string& error);
