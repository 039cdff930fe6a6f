// Cost of the title engine's sprite walk: a synthetic tree of 32 animated
// nodes under one root, each showing a cell of four entries (flipped, mosaic
// and affine on some), emitted into the two screens' 128-entry buffers, as
// once a frame.
#include <benchmark/benchmark.h>

#include "src/title/engine.h"
#include "src/title/sprite_tree.h"
#include "tests/support/title_pool.h"

using namespace title;

namespace {

using Pool = TitleBumpPool<1 << 20>;

// Frames holds addresses of cells, and cells of entries, so this block must stay in place while a
// tree uses it. Each entry is three u16 words.
struct Cartridge {
    u16 entries[2][4 * 3];
    SpriteCell cells[2];
    P32<const SpriteCell> frames[2];
    u16 durations[2];
    CellAnim anim;
};

SpriteNode* build_tree(Cartridge* c) {
    for (int f = 0; f < 2; ++f) {
        for (int e = 0; e < 4; ++e) {
            // The shift binds before the OR, so only odd entries get bit 14: e = 1 gives 8 |
            // 0x4000 = 0x4008, e = 2 gives 16.
            c->entries[f][3 * e] = static_cast<u16>((e * 8) | (e & 1) << 14);
            c->entries[f][3 * e + 1] = static_cast<u16>((e * 16) | 1u << 14);
            c->entries[f][3 * e + 2] = static_cast<u16>(f * 4 + e);
        }
        c->cells[f] = {c->entries[f], 4};
        c->frames[f] = &c->cells[f];
        c->durations[f] = 3;
    }
    c->anim = {c->frames, c->durations, 2, -3, 2};
    SpriteNode* root = SpriteNode::New(0);
    root->priority = SpriteNode::kInherit;
    // The first sixteen nodes go under the root itself, so root->child is there to follow from i =
    // 16 on, where the eight even i hang one level deeper.
    for (int i = 0; i < 32; ++i) {
        SpriteNode* n = SpriteNode::New(1);
        n->anims[0] = &c->anim;
        n->x = (i % 8) * 30 * 4096;
        n->y = (i / 8) * 44 * 4096;
        n->priority = static_cast<u8>(i & 3);
        n->flip = (i % 3) ? 0 : SpriteNode::kFlipH;
        n->mosaic = i % 5 == 0;
        n->affine = static_cast<s8>(i % 7 == 0 ? i % 32 : -1);
        (i < 16 || i % 2 ? root : root->child.get())->AddChild(n);
    }
    return root;
}

void emit_two_screens(benchmark::State& state) {
    Pool::install();
    auto* cart = static_cast<Cartridge*>(Engine::AllocZeroed(sizeof(Cartridge)));
    SpriteNode* main_tree = build_tree(cart);
    // This second call writes the same values into cart again; the trees share its cells.
    SpriteNode* sub_tree = build_tree(cart);
    static SpriteEntry main_buffer[kSpriteBufferEntries], sub_buffer[kSpriteBufferEntries];
    u32 written = 0;
    for (auto _ : state) {
        written = SpriteTree::Emit(main_buffer, main_tree, 0);
        written += SpriteTree::Emit(sub_buffer, sub_tree, 0);
        benchmark::ClobberMemory();
    }
    // 32 nodes of 4 entries make 128 a screen, so the last iteration must total 256.
    if (written != 2 * kSpriteBufferEntries) state.SkipWithError("the buffers were not filled");
}
BENCHMARK(emit_two_screens);

}  // namespace
