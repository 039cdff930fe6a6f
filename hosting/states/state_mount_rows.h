// The mount rows a build's tables give (state_mounts.tsv, generated into the
// table set by vornax_tablegen): for every mount kind, row by row, where in the
// image the pair (or, for the data-word form, the record) lies, the word the
// cartridge's own table holds there, and for the labelled form its label, for
// the data-word form the image address it gets. The host entries are not the
// tables': the classes give them (state_mount_entry, hosting/states/state_tables.h).
#pragma once

#include <cstring>
#include <iterator>

#include "hosting/types.h"

// The mount kinds by name, in the order of StateMountKind
// (hosting/states/state_tables.h); the names state_mounts.tsv uses.
inline constexpr const char* kStateMountKindNames[] = {
    "Bird",       "MushroomType",   "SignPost",         "CirropBro", "Rabbit",         "RabbitKey",
    "Sporr",      "PrincessAmarel", "Cannon",           "KeyModel",  "Butterfly",      "Fish",
    "UnchainedGnarl", "DoorCallback", "StarDoorCallback", "RollingIronBall", "Painting", "QuestionBlock",
    "QuestionBlockContent", "TarrakTheQuick", "KingFizZot",
};

// The rows each kind has in the game's tables, in the same order: what a set
// of the game's tables must give (a set made for the tests may give fewer).
inline constexpr unsigned kStateMountKindRows[] = {4, 14, 10, 22, 16, 4, 4, 10, 4, 6, 8, 7, 2, 15, 8, 5, 12, 6, 36, 6, 36};
static_assert(std::size(kStateMountKindRows) == std::size(kStateMountKindNames));
// The seat-row kinds: rows of one word each (4 bytes inside the home), the
// word a host entry replaces; each row is named by the host operation whose
// entry it takes (its label: lower-case letters, digits, '.', ':' and '_'),
// since the sites lie where the module's layout put them, in no order the
// host knows. The versus entry's seat rows are the one such kind.
inline constexpr const char* kSeatRowKindNames[] = {"VsEntry"};
inline constexpr unsigned kSeatRowKindRows[] = {79};
static_assert(std::size(kSeatRowKindRows) == std::size(kSeatRowKindNames));
// The record kinds: a class's own state records, one pair each (8 bytes inside
// the home) in record order, which the class's own seat checks against the
// cartridge's word and seats with its host entries: the trapdoor's five and
// the burrowing mole's six.
inline constexpr const char* kStateRecordKindNames[] = {"Trapdoor", "TunnoMole"};
inline constexpr unsigned kStateRecordKindRows[] = {5, 6};
static_assert(std::size(kStateRecordKindRows) == std::size(kStateRecordKindNames));
// The game's contested cross words: 72 words, 655 copies of their targets, 178
// of those with a second accepted address.
inline constexpr unsigned kCrossWordCount = 72, kCrossCopyCount = 655, kCrossSecondCount = 178;

// The kinds whose rows carry more, or must lie as one array: the labelled form
// (a label per row), the data-word form (a value per row) and the initialiser
// form (row i is pair i of one array the overlay's static initialisers fill).
inline constexpr const char* kStateMountLabelledKinds[] = {"CirropBro"};
inline constexpr const char* kStateMountDataWordKinds[] = {"KeyModel"};
inline constexpr const char* kStateMountArrayKinds[] = {"Bird", "MushroomType", "SignPost"};

struct StateMountBuildRow {
    u8* home;            // the symbol's home in the image
    u32 offset;          // the pair's (or the data word's) byte offset in it
    u32 rom_word;        // what the cartridge's table holds there
    const char* label;   // the labelled form's label or a seat row's operation, else null
    u8* value;           // the data-word form's image address, else null
};
struct StateMountBuildKind {
    const char* kind;    // one of kStateMountKindNames, kSeatRowKindNames or kStateRecordKindNames
    const StateMountBuildRow* rows;
    u32 count;
};
struct StateMountBuildSet {
    const StateMountBuildKind* kinds = nullptr;
    u32 count = 0;
};
// This build's rows; none without tables that give them.
StateMountBuildSet state_mount_build_rows();
// The rows of the kind named `name` in this build's rows, or null.
inline const StateMountBuildKind* state_mount_build_kind(const char* name) {
    const StateMountBuildSet set = state_mount_build_rows();
    for (u32 k = 0; k < set.count; ++k)
        if (std::strcmp(set.kinds[k].kind, name) == 0) return &set.kinds[k];
    return nullptr;
}
