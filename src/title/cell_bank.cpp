// The title's sprite cell banks.
#include "src/title/cell_bank.h"

#include <cstdio>
#include <cstring>

#include "src/title/engine.h"
#include "src/title/files2d.h"

namespace title {

namespace {

// Turns a cached sprite-animation file into a bank of cells, each holding ready attribute triples,
// and sequences whose frames point at those cells. Build checks both blocks from end to end before
// it allocates, so its conversion loops walk the bytes with no bounds checks of their own. Cells
// come first in both passes: the sequence check needs their count and the frames need their array.
// A heap failure part-way goes through Delete, which finds null pointers for whatever was not
// reached because the arrays start zeroed.
constexpr u32 kCellBlock = 0, kSequenceBlock = 3;
constexpr u32 kEntryBytes = 20, kCellHeader = 4, kSequenceHeader = 12, kFrameBytes = 24;

// Copies the bytes out, so a field needs no particular alignment in the file.
u16 half(const u8* p) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}
u32 word(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Returns false in every case, so a check can report and fail in one statement.
bool refuse(const TitleFile& file, const char* what) {
    std::fprintf(stderr, "[title] %s: %s; no cell bank is made\n", file.name ? file.name : "sprite-animation file", what);
    return false;
}

// Checks the cell block and counts its entries.
bool scan_cells(const TitleFile& file, const u8* d, u32 bytes, u32* count) {
    if (bytes < 4) return refuse(file, "the cell block is too short for its count");
    const u32 cells = word(d);
    u64 at = 4;
    for (u32 i = 0; i < cells; ++i) {
        // The header has to fit before its first byte, the entry count, is read.
        if (at + kCellHeader > bytes) return refuse(file, "a cell lies past the cell block");
        // A count byte of 3 puts the next cell 4 + 3 * 20 = 64 bytes on. The offset is 64-bit, so
        // the sum cannot wrap past the test below.
        at += kCellHeader + u64{d[at]} * kEntryBytes;
        if (at > bytes) return refuse(file, "a cell's entries run past the cell block");
    }
    *count = cells;
    return true;
}

// Needs the count from scan_cells, since each frame's first halfword is a cell index that Build
// later turns into a pointer unchecked. A sequence of 2 frames takes 12 + 2 * 24 = 60 bytes.
bool scan_sequences(const TitleFile& file, const u8* d, u32 bytes, u32 cells, u32* count) {
    if (bytes < 4) return refuse(file, "the sequence block is too short for its count");
    const u32 sequences = word(d);
    u64 at = 4;
    for (u32 i = 0; i < sequences; ++i) {
        if (at + kSequenceHeader > bytes) return refuse(file, "a sequence lies past the sequence block");
        const u32 frames = d[at + 8];
        at += kSequenceHeader;
        if (at + u64{frames} * kFrameBytes > bytes) return refuse(file, "a sequence's frames run past the sequence block");
        for (u32 j = 0; j < frames; ++j, at += kFrameBytes)
            if (half(d + at) >= cells) return refuse(file, "a frame names a cell the bank does not have");
    }
    *count = sequences;
    return true;
}

}  // namespace

// Packs the first two attributes into one 32-bit word, low half first, and the third apart. With y
// 0x10, x 0x20, shape 1, size 2 and the rest zero, w is 0x80204010, which gives 0x4010 and 0x8020.
void cell_entry_triple(const u8* e, u16 out[3]) {
    const u32 x = half(e + 0) & 0x1FF, y = half(e + 2) & 0xFF;
    const u32 affine_index = e[5] & 0x1F, hflip = e[6] & 1, vflip = e[7] & 1, affine = e[8] & 3;
    const u32 mode = e[9] & 3, shape = e[12] & 3, size = e[13] & 3;
    // An affine entry with a flip is kept as a plain entry, without its index.
    const bool is_affine = (affine == 1 || affine == 3) && hflip == 0 && vflip == 0;
    // The affine index fills bits 9 to 13 of the second attribute and the flips use bits 12 and 13
    // of the same halfword, so an entry carries one or the other.
    const u32 xp = is_affine ? x | affine_index << 9 : x;
    u32 w = y | mode << 10 | xp << 16 | hflip << 28 | vflip << 29 | shape << 14 | size << 30;
    if (is_affine) w |= affine << 8;
    w |= mode == 3 ? u32{e[10] & 0xFu} << 12 : u32{e[10] & 1u} << 12 | u32{e[11] & 1u} << 13;
    const u32 attr2 = (half(e + 16) & 0x3FF) | u32{e[14] & 3u} << 10 | u32{e[15] & 0xFu} << 12;
    out[0] = static_cast<u16>(w);
    out[1] = static_cast<u16>(w >> 16);
    out[2] = static_cast<u16>(attr2);
}

CellBank* CellBank::Build(const TitleFile& file) {
    File2DChunks blocks{};
    if (!File2D::Chunks(file, &blocks)) return nullptr;
    if (blocks.count <= kSequenceBlock) {
        refuse(file, "the file has fewer than four blocks");
        return nullptr;
    }
    const u8* cd = blocks.data[kCellBlock];
    const u8* sd = blocks.data[kSequenceBlock];
    u32 cells = 0, sequences = 0;
    if (!scan_cells(file, cd, blocks.data_bytes[kCellBlock], &cells) ||
        !scan_sequences(file, sd, blocks.data_bytes[kSequenceBlock], cells, &sequences))
        return nullptr;

    auto* bank = static_cast<CellBank*>(Engine::AllocZeroed(sizeof(CellBank)));
    if (!bank) return nullptr;
    bank->cells = static_cast<SpriteCell*>(Engine::AllocZeroed(cells * sizeof(SpriteCell)));
    bank->sequences = static_cast<CellAnim*>(Engine::AllocZeroed(sequences * sizeof(CellAnim)));
    bank->cell_count = cells;
    bank->sequence_count = sequences;
    // An empty array may be null without counting as a failure.
    bool ok = (cells == 0 || bank->cells) && (sequences == 0 || bank->sequences);
    const u8* at = cd + 4;
    for (u32 i = 0; ok && i < cells; ++i) {
        const u32 n = at[0];
        at += kCellHeader;
        SpriteCell& cell = bank->cells.get()[i];
        auto* triples = static_cast<u16*>(Engine::Alloc(n * 6));
        if (n > 0 && !triples) {
            ok = false;
            break;
        }
        for (u32 k = 0; k < n; ++k, at += kEntryBytes) cell_entry_triple(at, triples + 3 * k);
        cell.entries = triples;
        cell.count = n;
    }
    at = sd + 4;
    for (u32 i = 0; ok && i < sequences; ++i) {
        const u32 frames = at[8];
        at += kSequenceHeader;
        CellAnim& seq = bank->sequences.get()[i];
        auto* list = static_cast<P32<const SpriteCell>*>(Engine::AllocZeroed(frames * 4));
        auto* durations = static_cast<u16*>(Engine::AllocZeroed(frames * 2));
        // Stored before the null test, so that Delete can free the one that was allocated when the
        // other was not.
        seq.frames = list;
        seq.durations = durations;
        seq.x = seq.y = 0;
        seq.frame_count = frames;
        if (frames > 0 && (!list || !durations)) {
            ok = false;
            break;
        }
        for (u32 j = 0; j < frames; ++j, at += kFrameBytes) {
            // Points into the bank's own cell array, so a sequence is usable only while its bank
            // lives.
            list[j] = bank->cells.get() + half(at);
            durations[j] = half(at + 2);
        }
    }
    if (!ok) {
        std::fprintf(stderr, "[title] %s: the engine's heap has no room for its cell bank\n",
                     file.name ? file.name : "sprite-animation file");
        Delete(bank);
        return nullptr;
    }
    return bank;
}

// Inner arrays go before the array that holds their pointers. Frames refer to cells without owning
// them and are not followed here, so the cells can go first.
void CellBank::Delete(CellBank* bank) {
    if (!bank) return;
    if (SpriteCell* cells = bank->cells.get()) {
        for (u32 i = 0; i < bank->cell_count; ++i) Engine::Free(const_cast<u16*>(cells[i].entries.get()));
        Engine::Free(cells);
    }
    if (CellAnim* sequences = bank->sequences.get()) {
        for (u32 i = 0; i < bank->sequence_count; ++i) {
            Engine::Free(const_cast<P32<const SpriteCell>*>(sequences[i].frames.get()));
            Engine::Free(const_cast<u16*>(sequences[i].durations.get()));
        }
        Engine::Free(sequences);
    }
    Engine::Free(bank);
}

// A null bank or one without sequences also gives null, so a caller needs to test only the result.
const CellAnim* CellBank::Sequence(const CellBank* bank, u32 n) {
    return bank && bank->sequences && n < bank->sequence_count ? bank->sequences.get() + n : nullptr;
}

}  // namespace title
