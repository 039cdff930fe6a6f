// The title engine's 2D files and message file: every input is read as a 2D
// file (the chunk walk, the palette, characters and map of its first chunk,
// each loaded into video memory or shifted through a map window), as a
// sprite-animation file (its cell bank, every frame's cell and entries read)
// and as a message file (the first 64 messages, each string read to its end). The
// input lies in main memory right before a guard page, so a read past the file
// faults.
#include <cstdint>
#include <cstring>

#include "src/title/cell_bank.h"
#include "src/title/engine.h"
#include "src/title/files2d.h"
#include "src/title/layers.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/title_pool.h"

using namespace title;

namespace {

constexpr std::uint32_t kSpan = 0x10000;
constexpr std::uint32_t kEnd = 0x02380000 + kSpan;  // the guard page starts here

std::uint8_t* span() {
    static std::uint8_t* const s = fuzz_guarded_span(kEnd, kSpan);
    return s;
}

using Pool = TitleBumpPool<1 << 16>;
alignas(4) u16 g_window[64 * 64];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kSpan) return 0;
    std::uint8_t* at = span() + (kSpan - size);
    std::memcpy(at, data, size);
    Pool::install();
    const TitleFile file{at, static_cast<u32>(size), "fuzz.2d"};

    File2DChunks chunks;
    if (File2D::Chunks(file, &chunks)) {
        for (u32 i = 0; i < chunks.count; ++i)
            if (chunks.data[i] + chunks.data_bytes[i] > at + size) fuzz_finding("a chunk's data runs past the file");
    }
    PaletteRecord palette{};
    if (File2D::Palette(&file, &palette)) PaletteRecord::Load(&palette, 0, 0, 0);
    CharsRecord chars{};
    if (File2D::Chars(&file, &chars)) CharsRecord::Load(&chars, 0, 0);
    if (BgLayer* layer = File2D::Layer(&file, 0, 0)) {
        // The map read whole, through a window of its own size (when it fits).
        if (static_cast<u32>(layer->width) * layer->height <= sizeof g_window / 2) {
            layer->source = layer->map.get();
            layer->map = g_window;
            BgLayer::ShiftWindow(layer, -9, 17, 0);
        }
    }

    if (CellBank* bank = CellBank::Build(file)) {
        u32 sum = 0;
        for (u32 i = 0; i < bank->sequence_count; ++i) {
            const CellAnim& seq = bank->sequences.get()[i];
            for (u32 j = 0; j < seq.frame_count; ++j) {
                const SpriteCell* cell = seq.frames[j].get();
                if (cell < bank->cells.get() || cell >= bank->cells.get() + bank->cell_count)
                    fuzz_finding("a frame's cell lies outside its bank");
                for (u32 k = 0; k < 3 * cell->count; ++k) sum += cell->entries[k];
                sum += seq.durations[j];
            }
        }
        static volatile u32 sink;
        sink = sum;
        CellBank::Delete(bank);
    }

    if (Messages::Open(TitleFile{at, static_cast<u32>(size), "fuzz.msg"})) {
        for (u32 n = 0; n < 64; ++n) {
            const u16* s = Messages::Get(n);
            while (s && *s) ++s;
        }
        Messages::Get(0xFFFFFFFFu);
    }
    Messages::Close();
    return 0;
}
