// The Player's cartridge files as the game's data reaches them: shared file
// records (reference counted, loaded on first use) in fixed lists and single
// records, and the per-character animation and texture-sequence tables. Which
// file is which comes from the game's data; a record that is not there (null)
// is skipped, so nothing is taken that is not given back.
//
// Start: nothing. Stop: none. State: the records are the game's data.
#pragma once

#include "hal/cartridge/load_file.h"
#include "hosting/p32.h"
#include "hosting/types.h"

// The groups of files LoadResources takes, in the order it takes them.
inline constexpr int kPlayerSharedAnims = 7, kPlayerTextureLists = 26, kPlayerAdventureTextureLists = 44,
                     kPlayerCapModels = 3;

struct PlayerFileTables {
    P32<SharedFilePtr> sharedAnims[kPlayerSharedAnims];
    P32<SharedFilePtr> capModels[kPlayerCapModels];  // the extra cap models of characters 0-2
    P32<SharedFilePtr> textureLists[kPlayerTextureLists];
    // Outside versus mode: one animation file, two models, one more animation
    // file and 44 more texture files.
    P32<SharedFilePtr> adventureAnim;
    P32<SharedFilePtr> adventureModels[2];
    P32<SharedFilePtr> adventureAnim2;
    P32<SharedFilePtr> adventureTextureLists[kPlayerAdventureTextureLists];
    P32<SharedFilePtr> bodyModels[4];
    P32<SharedFilePtr> headModels[4];
    P32<SharedFilePtr> dinnetHeadAnim;  // the animation of Dinnet's animated head
    P32<SharedFilePtr> extraModels[4];
    P32<SharedFilePtr> sleepModel;
    P32<SharedFilePtr> extraBody;
    P32<SharedFilePtr> altBody;
    P32<SharedFilePtr> altBodyAnim;
    P32<SharedFilePtr> wingModel;
    P32<SharedFilePtr> wingAnim;
    P32<SharedFilePtr> garroSeqs[2];  // Garro's body and second-part sequences
};

// Builds a file reference to `file_id` through the framework's handle
// constructor (no reference taken, no data; a handle of the first overlay's
// table becomes its file id) and returns it.
namespace FileRef {
SharedFilePtr* Make(SharedFilePtr* ref, u32 file_id);
}

// ---- The game's data (hosting/romdata/data_keys.tsv, the player.* rows) ----

// The Player's file records into *out (null for a group the game's data does
// not hold); false when it holds none of them.
bool player_file_tables(PlayerFileTables* out);
// The animation file table: entry row + character, row = animation number x 4
// (null past its end or for a hole).
SharedFilePtr* player_anim_file(u32 entry);
// The texture-sequence table: row 0..24, character 0..3 (null past its end or
// for a hole).
SharedFilePtr* player_texseq_file(u32 row, u32 character);
