// The synthetic members set: a made-up cartridge with every module of the
// module rule at the game's own sizes and counts: overlay 0 (its 2,058-entry
// path table and the path-name block), the title module ov007 (716 symbols, one
// 8-byte hole, 667 relinked fields in the shapes the game's have), the seven
// small level overlays ov017, ov023, ov024, ov039, ov043, ov055 and ov058 with
// their image parts and every symbol as the game has it (ov043's unnamed data
// objects made up at the game's spacing); the minigame framework ov004 (its
// pointer table, records, language tables, graphics blocks and zero tail at
// their console places), the menu ov005 and the bodies ov006 (2,906 symbols
// with its six holes, its scene profiles at their offsets, its 55 classes'
// typeinfo records, names and method tables, 209 pointer tables and 40 records
// with pointer members); the nine course modules with their image parts, gap
// symbols and the telling shapes of ov029, ov033, ov034 and ov047; the seven
// actor and versus-entry modules with their holes at the console's offsets and
// the relink lists of ov074 and ov077 as the game has them. Symbols whose place
// the game's figures do not fix are spread over the free stretches, and the
// made-up fields fill each relink to its count. Around them lie the 256 words
// that point from one module into another, in the holders and with the targets
// the game's have (the icon table and its copy in ov002, the tables of ov004 and
// ov006, ov075's texts, the base words of 25 level images, 14 level parts and
// 16 object modules, the level images' and object modules' other words), the
// modules of no member made up small. The relinks of ov017 and ov043 are those
// of tools/tablegen/game/relinks.tsv. The checked-in build tables under
// tests/data/module_data/members-tables are this set's tables;
// test_hosting_modules_members and bench_module_data are built from them.
#pragma once

#include <string>
#include <vector>

#include "tests/hosting/modules/synthetic_modules.h"

// One pointer field of the set as its maker meant it: the field (symbol and
// byte offset) and its target (symbol and offset). `cross` fields are written by
// the cross-module relink, the others by their module's relink; a field of a
// level overlay's image is named by the image buffer's symbol.
struct MemberField {
    int module;
    std::string field;
    u32 offset;
    std::string target;
    u32 addend;
    bool cross;
    u32 console;  // the console address the field holds on the cartridge
};

struct MembersSet {
    ModuleSet set;
    std::vector<MemberField> fields;
    std::vector<std::string> paths;  // overlay 0's path of handle n
};

const MembersSet& members_set();
