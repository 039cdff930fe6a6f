// The title engine's file cache: the first byte says which slot the rest is
// the file of (by its value modulo 5: 0 a joint animation, 1 a pattern
// animation, 2 a model file, 3 a compressed slot, 4 the panel file), which the
// loader hands out on a word boundary right before an inaccessible page. The
// cache relocates or decodes it as that slot's kind; an accepted file is then
// used: an animation played on a model instance, a model made into one, a
// decoded block read to its end, the panels built and every bound panel's
// texels and palette read.
#include <cstdint>
#include <cstring>

#include "hosting/romdata/game_data.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/title/engine.h"
#include "src/title/layers.h"
#include "src/title/model_instance.h"
#include "src/title/resources.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/model_world.h"

using namespace title;

namespace {

using World = FuzzModelWorld<1 << 16>;
World* g_world = nullptr;
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;

// Textures stay out of video memory: the harness is about the files.
constexpr u8 kFlags = ModelInstance::kInBetween | ModelInstance::kCrossFade | ModelInstance::kUploaded;
constexpr u32 kSlotOfKind[5] = {4, 16, 1, 38, TitlePanels::kFileSlot};

void* loader(u32) {
    u8* file = g_world->place(g_data, g_size);
    file_extent_note(file, u32(g_size));
    return file;
}
void unloader(void* block) {
    // An empty file is placed at the room's very end.
    const u8* b = static_cast<const u8*>(block);
    if (b >= g_world->room && b <= g_world->room + World::kRoom) {
        model_file_forget(block);
        bca_forget(block);
        btp_forget(block);
        file_extent_forget(block);
        return;
    }
    Engine::Free(block);
}

volatile u32 g_sink;
void read_all(const u8* p, u32 n) {
    u32 sum = 0;
    for (u32 i = 0; i < n; ++i) sum += p[i];
    g_sink = sum;
}

void play(ModelInstance* m, int frames) {
    for (int k = 0; k < frames; ++k) ModelInstance::Update(m, nullptr);
}

}  // namespace

// The game data's slot table: every slot names file 0, which the loader
// makes of the input.
void mount_slot_ids() {
    static u16 ids[TitleFiles::kSlots] = {};
    static const GameDataObject object{"fuzz title slot ids", reinterpret_cast<u8*>(ids), sizeof ids};
    static const DataBindingRow binding{"title.files.slot_ids", nullptr, reinterpret_cast<u8*>(ids), sizeof ids};
    static const GameDataSet set{&object, 1, &binding, 1};
    game_data_mount(&set);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    static const bool mounted = (mount_slot_ids(), true);
    (void)mounted;
    g_world = &world;
    if (size < 1 || size - 1 > World::kRoom) return 0;
    const u32 kind = data[0] % 5;
    g_data = data + 1;
    g_size = size - 1;
    fuzz_run_low([&] {
        Engine::ResetHooks();
        TitleFiles::Init(loader, unloader);
        const u32 slot = kSlotOfKind[kind];
        if (kind == 4) {
            TitlePanels::Build();
            for (u32 i = 0; i < TitlePanels::kPanels; ++i) {
                const Texture* t = TitlePanels::Panel(i);
                if (!t) continue;
                if (t->flags & 1) read_all(t->texels.get(), t->texel_bytes);
                if (t->flags & 2) read_all(t->palette.get(), t->palette_bytes);
                Engine::Free(const_cast<Texture*>(t));
            }
        } else if (void* file = TitleFiles::Get(slot)) {
            static P32<u8> table[1];
            table[0] = static_cast<u8*>(file);
            if (kind == 0 || kind == 1) {
                ModelInstance* m = ModelInstance::New(world.model_file, kFlags);
                if (!m) fuzz_finding("no instance of the synthetic model");
                if (kind == 0) {
                    m->SetJointAnims(table, 1);
                    ModelInstance::StartJointAnim(m, 0, 0);
                } else {
                    m->SetPatternAnims(table, 1);
                    ModelInstance::StartPatternAnim(m, 0, 0);
                }
                play(m, 12);
                ModelInstance::Delete(m);
            } else if (kind == 2) {
                ModelInstance* m = ModelInstance::New(file, kFlags);
                if (!m) fuzz_finding("a model the cache accepted made no instance");
                play(m, 3);
                ModelInstance::Delete(m);
            } else {
                read_all(static_cast<const u8*>(file), file_extent(file));
            }
        }
        TitleFiles::ReleaseAll();
        if (TitleFiles::Peek(slot)) fuzz_finding("a slot outlived ReleaseAll");
    });
    return 0;
}
