// Where a loaded model's textures and palettes lie in video memory: the spans
// the wipe trace hashes. The file's records were bounded when it was
// relocated; each span is bounded again against texture and palette memory.
#include "src/fader/fader_services.h"
#include "src/models/bmd.h"
#include "src/models/model.h"

namespace {

constexpr u32 kTexImage = 0x06800000, kTexImageBytes = 0x80000;
constexpr u32 kTexPalette = 0x06880000, kTexPaletteBytes = 0x18000;

bool inside(u32 offset, u32 size, u32 limit) { return size != 0 && offset <= limit && size <= limit - offset; }

}  // namespace

int model_vram_spans(const Model* model, u32* addresses, u32* sizes, int max) {
    if (!model || !addresses || !sizes || max <= 0) return 0;
    void* file = model->data.file.get();
    if (!file || !bmd_is_relocated(file)) return 0;
    const BmdHeader* h = bmd_header(file);
    int n = 0;
    auto add = [&](u32 base, u32 offset, u32 size, u32 limit) {
        if (n >= max || !inside(offset, size, limit)) return;
        addresses[n] = base + offset;
        sizes[n] = size;
        ++n;
    };
    if (const BmdTexture* t = bmd_ptr<const BmdTexture>(h->textures))
        for (u32 i = 0; i < h->texture_count; ++i) add(kTexImage, (t[i].teximage_param & 0xFFFF) << 3, t[i].size, kTexImageBytes);
    if (const BmdPalette* p = bmd_ptr<const BmdPalette>(h->palettes))
        for (u32 i = 0; i < h->palette_count; ++i) add(kTexPalette, p[i].vram_offset, p[i].size, kTexPaletteBytes);
    return n;
}
