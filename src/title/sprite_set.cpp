// The title engine's sprite set.
#include "src/title/sprite_set.h"

#include <cstdint>

#include "hal/memory/memory_helpers.h"
#include "src/title/cell_bank.h"
#include "src/title/engine.h"
#include "src/title/layers.h"

namespace title {

namespace {

// 1024 bytes are 128 entries of 8 bytes, and also the distance between the two addresses, so a
// longer copy to the main engine would run into the sub engine's sprites.
constexpr u32 kMainOam = 0x07000000, kSubOam = 0x07000400, kBufferBytes = 1024;

template <class T> bool make_array(P32<P32<T>>& array, u32& count, u32 n) {
    array = static_cast<P32<T>*>(Engine::AllocZeroed(4 * n));
    // A failed allocation leaves count at 0, so loops over the array stay in bounds; a request for
    // none succeeds either way. The old pointer is overwritten, so make each array once.
    count = array ? n : 0;
    return n == 0 || array;
}

template <class T, class Free> void free_array(P32<P32<T>>& array, u32& count, Free free_entry) {
    if (!array) return;
    // Empty slots are skipped, so a half-filled array can be freed too.
    for (u32 i = 0; i < count; ++i)
        if (array.get()[i]) free_entry(array.get()[i].get());
    Engine::Free(array.get());
    array = nullptr;
    count = 0;
}

}  // namespace

SpriteSet* SpriteSet::New(u32 main_layers, u32 sub_layers) {
    auto* s = static_cast<SpriteSet*>(Engine::AllocZeroed(sizeof(SpriteSet)));
    if (!s) return nullptr;
    s->main_layers = main_layers;
    s->sub_layers = sub_layers;
    bool ok = true;
    for (u32 i = 0; i < 2; ++i) {
        s->buffers[i] = static_cast<SpriteEntry*>(Engine::AllocZeroed(kBufferBytes));
        s->sprite_lists[i] = SpriteList::New();
        s->layer_lists[i] = BgLayerList::New(1u << i, 0xF);
        // The loop runs on after a failure; Delete then frees whatever was made.
        ok = ok && s->buffers[i] && s->sprite_lists[i] && s->layer_lists[i];
    }
    if (!ok) {
        Delete(s);
        return nullptr;
    }
    return s;
}

void SpriteSet::Delete(SpriteSet* s) {
    if (!s) return;
    free_array(s->chars, s->char_count, [](CharsRecord* r) { Engine::Free(r); });
    free_array(s->palettes, s->palette_count, [](PaletteRecord* r) { Engine::Free(r); });
    free_array(s->anims, s->anim_count, [](CellBank* b) { CellBank::Delete(b); });
    // A layer's map is its screen file's (or its widget's, freed with it).
    free_array(s->layers, s->layer_count, [](BgLayer* l) { Engine::Free(l); });
    // SpriteNode::Delete does not follow children, so a child is freed here only through a slot of
    // its own.
    free_array(s->nodes, s->node_count, [](SpriteNode* n) { SpriteNode::Delete(n); });
    for (u32 i = 0; i < 2; ++i) {
        Engine::Free(s->buffers[i].get());
        Engine::Free(s->sprite_lists[i].get());
        Engine::Free(s->layer_lists[i].get());
    }
    Engine::Free(s);
}

bool SpriteSet::SetCharsAndPalettes(u32 chars, u32 palettes) {
    // On failure, what was made stays in the set for Delete to free.
    bool ok = make_array(this->chars, char_count, chars) && make_array(this->palettes, palette_count, palettes);
    for (u32 i = 0; ok && i < chars; ++i) ok = (this->chars.get()[i] = CharsRecord::New()) != nullptr;
    for (u32 i = 0; ok && i < palettes; ++i) ok = (this->palettes.get()[i] = PaletteRecord::New()) != nullptr;
    return ok;
}

// Makes empty slots only; the count already covers them, so readers must expect null until they
// are filled.
bool SpriteSet::SetCellAnims(u32 anims) { return make_array(this->anims, anim_count, anims); }

bool SpriteSet::SetLayerNodes(u32 layers) { return make_array(this->layers, layer_count, layers); }

void SpriteSet::Upload(SpriteSet* s) {
    if (!s) return;
    const u32 oam[2] = {kMainOam, kSubOam};
    for (u32 i = 0; i < 2; ++i) {
        // The full buffer is copied, used or not, so entries left from an earlier frame go along
        // unless they were cleared beforehand.
        if (s->buffers[i])
            Memory::Copy(s->buffers[i].get(), reinterpret_cast<void*>(std::uintptr_t{oam[i]}), kBufferBytes);
        if (s->layer_lists[i]) s->layer_lists[i]->Apply();
    }
}

}  // namespace title
