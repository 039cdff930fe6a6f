// One row of the game-data key registry (hosting/romdata/data_keys.tsv, turned
// into generated/data_keys.h): the key game code reads a table or word by, the
// bytes its readers need at least, and the symbol of the game's data that the
// key stands for when the game names it itself (null: a build-tables folder
// binds it in its data_bindings.tsv).
#pragma once

#include "hosting/types.h"

struct DataKeyDef {
    const char* key;
    u32 least;
    const char* symbol;
};
