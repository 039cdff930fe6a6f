// The title's sprite cell banks: a sprite-animation file turned into the form
// the sprite trees draw from, a bank of cells (each a list of ready sprite
// attribute triples) and a bank of sequences (the cell animations: a cell and a
// duration per frame). The sprite set keeps six of them.
//
// Start: CellBank::Build from a cached file at the sprite set's build. Stop:
// CellBank::Delete with the sprite set. Every part lives in the engine's heap.
// Game thread.
#pragma once

#include "hosting/p32.h"
#include "hosting/types.h"
#include "src/title/sprite_tree.h"

namespace title {

struct TitleFile;

struct CellBank {
    u32 cell_count;
    P32<SpriteCell> cells;      // 8-byte cells
    u32 sequence_count;
    P32<CellAnim> sequences;    // 16-byte sequences

    // The bank of a sprite-animation file: cells from block 0, sequences from
    // block 3. Null, with one line naming the file, for a damaged file (fewer
    // than four blocks, a count or entry past its block, a frame naming a cell
    // the bank lacks) or when memory runs out.
    static CellBank* Build(const TitleFile& file);
    // Frees each cell's triples, the cell array, both arrays of each sequence,
    // the sequence array and the bank.
    static void Delete(CellBank* bank);
    // Sequence n, or null past the bank.
    static const CellAnim* Sequence(const CellBank* bank, u32 n);
};
static_assert(sizeof(CellBank) == 16);

// The attribute triple of one 20-byte cell entry of a sprite-animation file.
void cell_entry_triple(const u8* entry, u16 out[3]);

}  // namespace title
