// The title engine's file cache, particle set and background panels.
#include "src/title/resources.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hosting/image_band.h"
#include "hosting/romdata/game_data.h"
#include "src/files/shared_file.h"
#include "src/models/bmd.h"
#include "src/particle/particle_engine.h"
#include "src/title/camera.h"
#include "src/title/engine.h"
#include "src/title/layers.h"
#include "src/title/model_instance.h"

namespace title {
namespace {

// ---- File cache ----

struct FileCacheWords {
    // A null entry means not loaded. Slot 0 stays null for good, as Get answers it before reaching
    // this array.
    P32<void> slots[TitleFiles::kSlots];
};
VX_IMAGE_BAND_OBJECT(FileCacheWords, vornax_band_title_files, 192);

// Both hooks are set by TitleFiles::Init and cleared by ReleaseAll. Get refuses to load while the
// loader is null, and unload does nothing while the unloader is null.
TitleFiles::Loader* g_loader = nullptr;
TitleFiles::Unloader* g_unloader = nullptr;

enum class SlotKind { kPlain, kModel, kJointAnim, kPatternAnim, kCompressed };

// The slot number alone decides how a loaded file is treated; its content is not looked at. Slot
// 22, the panel file, is a model, while slot 23, the particle resource, falls through to plain. A
// new slot that needs relocating or decoding has to be added here, or its file is kept just as
// loaded.
SlotKind slot_kind(u32 slot) {
    if ((slot >= 1 && slot <= 3) || slot == 22 || (slot >= 32 && slot <= 36)) return SlotKind::kModel;
    if (slot >= 4 && slot <= 15) return SlotKind::kJointAnim;
    if (slot >= 16 && slot <= 21) return SlotKind::kPatternAnim;
    if ((slot >= 38 && slot <= 42) || slot == 44) return SlotKind::kCompressed;
    return SlotKind::kPlain;
}

void unload(void* block) {
    if (g_unloader) g_unloader(block);
}

// The decoded block of a compressed file, which is unloaded either way; null
// with a line when the header's size cannot be had or the stream is damaged.
void* decompress(void* file, u32 size, const char* label) {
    const u8* stream = static_cast<const u8*>(file);
    // Stays null on every refusal. A header of zero decoded bytes still asks for a four-byte
    // block, so null never stands for an empty file.
    void* out = nullptr;
    // The four header bytes must be there before lz77_stream_size reads them, and the check below
    // subtracts them from the size.
    if (size < 4) {
        std::fprintf(stderr, "[title] %s: %u bytes hold no compressed header; the file is refused\n", label, size);
    } else {
        // This count comes from the file, so it is held against the stream's length before
        // anything is allocated. A 20-byte file leaves 16 bytes of stream: a claim of 144 bytes
        // passes, 145 is refused.
        const u32 decoded = lz77_stream_size(stream);
        // A flag byte and up to eight two-byte references of 18 bytes each: a
        // stream never grows nine times past its own length.
        if (static_cast<u64>(decoded) > static_cast<u64>(size - 4) * 9) {
            std::fprintf(stderr, "[title] %s: its header's %u decoded bytes cannot come from a %u-byte stream; refused\n",
                         label, decoded, size);
        } else if (!(out = Engine::Alloc(decoded ? decoded : 4))) {
            std::fprintf(stderr, "[title] %s: no room for its %u decoded bytes; the file is refused\n", label,
                         decoded);
        } else {
            const char* error = nullptr;
            const std::size_t n = lz77_decode(stream, size, static_cast<u8*>(out), decoded, &error);
            if (error) {
                std::fprintf(stderr, "[title] %s: damaged compressed stream (%s, %zu of %u bytes); refused\n", label,
                             error, n, decoded);
                // A partly decoded block is never handed on, whatever the decoder had already
                // written.
                Engine::Free(out);
                out = nullptr;
            } else {
                // The new block did not come from the loader, so its length is recorded here,
                // where the block is made.
                file_extent_note(out, decoded);
            }
        }
    }
    // The caller has to replace its pointer with the result, since the compressed file is gone
    // from here on.
    unload(file);
    return out;
}

}  // namespace

// Slots are nulled without unloading, so a filled cache has to go through ReleaseAll first. The
// unloader receives the loader's blocks and, for compressed slots, blocks made by Engine::Alloc.
void TitleFiles::Init(Loader* loader, Unloader* unloader) {
    for (auto& s : vornax_band_title_files.slots) s = nullptr;
    g_loader = loader;
    g_unloader = unloader;
}

void* TitleFiles::Peek(u32 slot) { return slot < kSlots ? vornax_band_title_files.slots[slot].get() : nullptr; }

// A filled slot answers at once. Otherwise the slot's id is looked up, the file loaded and then
// relocated or decoded by kind, and the pointer stored only after all of that succeeded. A refused
// slot stays null, so the next call tries the load again.
void* TitleFiles::Get(u32 slot) {
    if (slot == 0) return nullptr;
    if (slot >= kSlots) {
        std::fprintf(stderr, "[title] file slot %u is past the cache's %u slots; nothing is loaded\n", slot, kSlots);
        return nullptr;
    }
    P32<void>& kept = vornax_band_title_files.slots[slot];
    if (kept.get()) return kept.get();
    const u16* ids = data_binding<const u16>("title.files.slot_ids");
    if (!ids || !g_loader) {
        std::fprintf(stderr, "[title] file slot %u: %s; nothing is loaded\n", slot,
                     ids ? "the cache has no loader" : "the game data holds no slot table");
        return nullptr;
    }
    const u32 id = ids[slot];
    // As slot 0 names none, an id of 0 names no file: the loader, which stops
    // the program on a file it cannot open, is not asked.
    if (id == 0) {
        std::fprintf(stderr, "[title] file slot %u names no file; nothing is loaded\n", slot);
        return nullptr;
    }
    char label[64];
    std::snprintf(label, sizeof label, "title file slot %u (file id %#x)", slot, id);
    void* file = g_loader(id);
    if (!file) {
        std::fprintf(stderr, "[title] %s could not be loaded\n", label);
        return nullptr;
    }
    // Taken before any relocation, because the checkers and the decoder use it as the bound for
    // their reads.
    const u32 size = file_extent(file);
    bool sound = true;
    switch (slot_kind(slot)) {
    case SlotKind::kPlain: break;
    case SlotKind::kModel: sound = bmd_relocate_checked(file, size, label); break;
    case SlotKind::kJointAnim: sound = AnimFile::Relocate(file, size, label); break;
    case SlotKind::kPatternAnim: sound = PatternFile::Relocate(file, size, label); break;
    case SlotKind::kCompressed:
        // The loaded file is already unloaded inside decompress, so `file` becomes the decoded
        // block or null, and the cleanup below cannot unload it twice.
        file = decompress(file, size, label);
        sound = file != nullptr;
        break;
    }
    // A model or animation that failed its check is still held here and must be given back; a
    // failed decode left null.
    if (!sound) {
        if (file) unload(file);
        return nullptr;
    }
    kept = file;
    return file;
}

// The slot is cleared after the unload, so a second release does nothing and a later Get loads the
// file afresh. Pointers handed out earlier by Get die with the block.
void TitleFiles::Release(u32 slot) {
    if (slot >= kSlots) {
        std::fprintf(stderr, "[title] file slot %u is past the cache's %u slots; nothing is released\n", slot, kSlots);
        return;
    }
    P32<void>& kept = vornax_band_title_files.slots[slot];
    if (!kept.get()) return;
    unload(kept.get());
    kept = nullptr;
}

void TitleFiles::ReleaseAll() {
    // The slots go first because unloading needs the hook that is cleared below. Get then loads
    // nothing until Init runs again.
    for (u32 s = 0; s < kSlots; ++s) Release(s);
    g_loader = nullptr;
    g_unloader = nullptr;
}

// ---- Particles ----

namespace {

// The free range runs from `low` up to but not including `high`, and shrinks from both ends.
struct ImageCursors {
    u32 low, high;
};
struct ParticleWords {
    P32<u8> pool;
    u32 cursor;
    P32<ParticleEngine> engine;
    P32<ParticleEmitter> emitters[TitleParticles::kEmitterSlots];
    ImageCursors texels, palettes;
};
VX_IMAGE_BAND_OBJECT(ParticleWords, vornax_band_title_particles, 48);
ParticleWords& pw() { return vornax_band_title_particles; }

// Allocates from the low end (returns the cursor, moves it up) or the high end
// (moves the cursor down, returns it); the two ends meeting stop the game as
// the texture uploads do.
u32 take(ImageCursors& c, u32 size, bool low, const char* what) {
    // Summed in 64 bits so that a huge size cannot wrap past the test. A request that exactly
    // fills the gap is allowed and leaves low equal to high.
    if (static_cast<u64>(c.low) + size > c.high) {
        std::fprintf(stderr, "[particles] %s memory cannot hold %u more bytes (%#x..%#x free)\n", what, size, c.low,
                     c.high);
        Crash();
    }
    // With 0x100..0x400 free and 0x80 wanted, the low end returns 0x100 and moves low to 0x180;
    // the high end returns 0x380 and moves high there.
    if (low) {
        const u32 at = c.low;
        c.low += size;
        return at;
    }
    c.high -= size;
    return c.high;
}
// Passed to the particle engine as its allocators. The image format picks the end: texels of
// format 5 and palettes of format 2 are taken from the low end, the rest from the high end.
u32 texel_alloc(u32 size, u32 format) { return take(pw().texels, size, format == 5, "texture"); }
u32 palette_alloc(u32 size, u32 format) { return take(pw().palettes, size, format == 2, "palette"); }

}  // namespace

// Nothing is freed singly; the whole pool goes at once in Delete. A refused request leaves the
// cursor where it was, so a smaller one may still fit.
void* TitleParticles::PoolAlloc(u32 n) {
    ParticleWords& w = pw();
    const u64 end = static_cast<u64>(w.cursor) + n;
    if (!w.pool.get() || end > kPoolBytes) {
        std::fprintf(stderr, "[particles] the title's particle pool of %u bytes cannot hold %u more bytes at %u\n",
                     kPoolBytes, n, w.cursor);
        return nullptr;
    }
    void* p = w.pool.get() + w.cursor;
    w.cursor += n + (n % 4);
    // The added n % 4 can step past the end although the block itself fits: 6 bytes at 15354 would
    // leave 15362, which is held at 15360.
    if (w.cursor > kPoolBytes) w.cursor = kPoolBytes;
    return p;
}

u32 TitleParticles::PoolCursor() { return pw().cursor; }
ParticleEngine* TitleParticles::Manager() { return pw().engine.get(); }

// TitleFiles::Init has to come first, as the resource is read through the cache. The words are
// zeroed without freeing, so an earlier set needs Delete before this runs again. Without a pool or
// an engine the manager stays null, and Start, Draw and SetVram do nothing.
void TitleParticles::Init() {
    ParticleWords& w = pw();
    w = ParticleWords{};
    w.pool = static_cast<u8*>(Engine::Alloc(kPoolBytes));
    if (!w.pool.get()) {
        std::fprintf(stderr, "[particles] no room for the title's particle pool of %u bytes\n", kPoolBytes);
        return;
    }
    // PoolAlloc serves this call, so the pool pointer must already be set and the cursor at zero.
    ParticleEngine* engine = ParticleEngine::Create(PoolAlloc, kEmitterSlots, 200, 35, 37);
    w.engine = engine;
    if (!engine) return;
    const u8* archive = static_cast<const u8*>(TitleFiles::Get(kResourceSlot));
    if (!archive || !ParticleEngine::LoadArchive(engine, archive, file_extent(archive))) {
        std::fprintf(stderr, "[particles] the title's particle resource (slot %u) is not loaded; effects are off\n",
                     kResourceSlot);
        // The engine itself stays, but with both counts at zero it offers nothing from a resource
        // that failed to load.
        engine->effectCount = 0;
        engine->textureCount = 0;
    }
}

// Both ranges are copied from the texture memory's state as it is now, so textures uploaded
// earlier keep their space. The cursors moved here are the copies; this function does not advance
// the state itself.
void TitleParticles::SetVram() {
    ParticleWords& w = pw();
    const TexMemoryState& m = tex_memory();
    w.texels = {m.next_texel, m.texel_limit};
    w.palettes = {m.next_palette, m.palette_limit};
    if (ParticleEngine* engine = w.engine.get()) {
        ParticleEngine::LoadTextures(engine, texel_alloc);
        ParticleEngine::LoadPalettes(engine, palette_alloc);
    }
}

// An occupied slot is left alone, so a repeated Start neither restarts nor moves the effect;
// StopAll empties the slot for a new one.
void TitleParticles::Start(u32 slot, const Vec3* position) {
    ParticleWords& w = pw();
    if (slot >= kEmitterSlots || w.emitters[slot].get() || !w.engine.get()) return;
    ParticleEmitter* e = ParticleEngine::CreateEmitter(w.engine.get(), 0, position);
    if (!e) return;
    e->state |= 2;
    w.emitters[slot] = e;
}

void TitleParticles::StopAll() {
    ParticleWords& w = pw();
    for (auto& e : w.emitters) {
        if (e.get() && w.engine.get()) ParticleEngine::KillEmitter(w.engine.get(), e.get());
        e = nullptr;
    }
}

// With `step` false the particles are drawn again where they stand.
void TitleParticles::Draw(const TitleCamera* camera, bool step) {
    ParticleEngine* engine = pw().engine.get();
    if (!engine) return;
    if (step) ParticleEngine::UpdateAll(engine);
    ParticleEngine::DrawAll(engine, &camera->view);
}

ParticleEmitter* TitleParticles::Emitter(u32 slot) {
    return slot < kEmitterSlots ? pw().emitters[slot].get() : nullptr;
}

// The engine was made from the pool, so freeing the pool takes it along. Zeroing the words
// afterwards leaves no pointer into the freed block.
void TitleParticles::Delete() {
    ParticleWords& w = pw();
    TitleFiles::Release(kResourceSlot);
    if (w.pool.get()) Engine::Free(w.pool.get());
    w = ParticleWords{};
}

// ---- Panels ----

namespace {

struct PanelWords {
    P32<Texture> panels[TitlePanels::kPanels];
};
VX_IMAGE_BAND_OBJECT(PanelWords, vornax_band_title_panels, 48);

// Entry `entry` of a checked model file's texture and palette tables, when
// both lie inside it.
struct PanelEntry {
    const BmdTexture* texture;
    const BmdPalette* palette;
};
// One index serves both tables, so it must lie below both counts. `out` is written only when the
// result is true.
bool panel_entry(void* file, u32 entry, PanelEntry* out, const char* what) {
    if (!file || !bmd_is_relocated(file)) {
        std::fprintf(stderr, "[title] %s: the panel file is not a checked model file; nothing is bound\n", what);
        return false;
    }
    const auto* h = static_cast<const BmdHeader*>(file);
    if (entry >= h->texture_count || entry >= h->palette_count) {
        std::fprintf(stderr, "[title] %s: panel file entry %u is past its %u textures and %u palettes\n", what, entry,
                     h->texture_count, h->palette_count);
        return false;
    }
    out->texture = bmd_ptr<const BmdTexture>(h->textures) + entry;
    out->palette = bmd_ptr<const BmdPalette>(h->palettes) + entry;
    return true;
}

// Whether `bytes` from `p` lie inside the file.
bool inside(const void* file, const void* p, u32 bytes) {
    // Testing the order first keeps the difference from going negative, and the 64-bit sum cannot
    // wrap. In a 100-byte file, 10 bytes from offset 90 fit and 11 do not.
    const u32 size = file_extent(file);
    const auto* f = static_cast<const u8*>(file);
    const auto* b = static_cast<const u8*>(p);
    return b >= f && static_cast<u64>(b - f) + bytes <= size;
}

}  // namespace

Texture* TitlePanels::Panel(u32 panel) {
    return panel < kPanels ? vornax_band_title_panels.panels[panel].get() : nullptr;
}

// Old pointers are dropped without deleting their textures. The first missing entry or failed
// allocation ends the build, leaving earlier panels in place and the rest null.
void TitlePanels::Build() {
    for (auto& p : vornax_band_title_panels.panels) p = nullptr;
    void* file = TitleFiles::Get(kFileSlot);
    for (u32 i = 0; i < kPanels; ++i) {
        PanelEntry e;
        if (!panel_entry(file, i, &e, "title panels")) return;
        const u32 param = e.texture->teximage_param;
        // The parameter word is packed as the geometry hardware takes it: format in bits 26-28,
        // width and height codes in bits 20-22 and 23-25. The palette's byte size is halved
        // because a colour takes two bytes, so 512 bytes are 256 colours.
        Texture* t = Texture::New((param >> 26) & 7, bmd_ptr<const u8>(e.texture->data), (param >> 20) & 7,
                                  (param >> 23) & 7, bmd_ptr<const u8>(e.palette->data), e.palette->size / 2);
        if (!t) return;
        vornax_band_title_panels.panels[i] = t;
        // Bind finds the texture through the array, so the pointer is stored first. It also makes
        // the bounds check that this loop leaves out, and strips the panel's pointers if a block
        // runs past the file.
        Bind(i, file, i);
    }
}

bool TitlePanels::Bind(u32 panel, void* file, u32 entry) {
    Texture* t = Panel(panel);
    if (!t) return false;
    PanelEntry e;
    bool sound = panel_entry(file, entry, &e, "title panel");
    // The lengths are the panel's own, fixed when it was built, not those of the new entry; an
    // entry with a smaller image is still measured at the panel's size.
    if (sound && (!inside(file, bmd_ptr<const u8>(e.texture->data), t->texel_bytes) ||
                  !inside(file, bmd_ptr<const u8>(e.palette->data), t->palette_bytes))) {
        std::fprintf(stderr, "[title] panel %u: entry %u's texels or palette run past the panel file; not bound\n",
                     panel, entry);
        sound = false;
    }
    if (!sound) {
        // The blocks it held may be gone with an earlier file: it uploads nothing.
        t->texels = nullptr;
        t->palette = nullptr;
        t->flags = 0;
        return false;
    }
    const u8* texels = bmd_ptr<const u8>(e.texture->data);
    const u8* palette = bmd_ptr<const u8>(e.palette->data);
    t->texels = texels;
    t->palette = palette;
    // Bit 0 marks texels and bit 1 a palette.
    t->flags = (texels ? 1u : 0u) | (palette ? 2u : 0u);
    return true;
}

}  // namespace title
