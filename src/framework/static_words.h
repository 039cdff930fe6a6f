// The game's small static globals that only the cartridge's static
// initialisers write: flag words set to 1, list and table words, and the words
// they clear, each entered on the game's global-object chain as the
// initialiser registers it. No code of this build reads them yet; they live
// in the image, as the game's own words do.
#pragma once

#include "hosting/types.h"
#include "src/files/shared_file.h"

struct StaticWords {
    // __sinit_02074dc4: a flag word set to 1 and an object made empty.
    u32 flag_02074dc4;
    u32 object_02074dc4[2];
    GlobalDestructorNode exit_02074dc4;
    // __sinit_02074e44: a flag word set to 1.
    u32 flag_02074e44;
    GlobalDestructorNode exit_02074e44;
    // __sinit_02074fb8: a table pointer word (to its four-word table) and the
    // word it clears.
    u32 table_02074fb8;
    u32 cleared_02074fb8;
    u32 rows_02074fb8[4];
    // __sinit_02074fe4: an object made empty.
    u32 object_02074fe4[2];
    GlobalDestructorNode exit_02074fe4;
    // __sinit_02075054: two words, 0 and 0x00010001.
    u32 pair_02075054[2];
    GlobalDestructorNode exits_02075054[2];
    // __sinit_020750b8, __sinit_020750ec, __sinit_0207511c: two words each,
    // cleared.
    u32 cleared_020750b8[2];
    GlobalDestructorNode exits_020750b8[2];
    u32 cleared_020750ec[2];
    GlobalDestructorNode exits_020750ec[2];
    u32 cleared_0207511c[2];
    GlobalDestructorNode exits_0207511c[2];
};
StaticWords& static_words();
// How many global objects the initialisers of this unit enter on the chain.
inline constexpr int kStaticWordsRegistered = 11;
