// Model and bone-animation files: the first byte says which (even: a BMD
// model, odd: a BCA animation for the synthetic model), the rest is the file.
// The file lies on a word boundary right before an inaccessible page, with the
// bytes in between poisoned, so a read past its end shows. An accepted model
// is set up and drawn; an accepted animation is applied at frames inside and
// past its own.

#include <cstdint>
#include <cstring>

#include "platform/sanitizers.h"
#define FUZZ_POISON VORNAX_ASAN

#include "hosting/static_init.h"
#include "platform/fixed_memory.h"
#include "render/gx/gx_engine.h"
#include "src/files/shared_file.h"
#include "src/framework/heap.h"
#include "src/g3d/g3.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/synthetic_model.h"

namespace {

constexpr std::size_t kRoom = 1 << 20;

struct World {
    u8* room = nullptr;  // kRoom bytes, then an inaccessible page
    void* model_file = nullptr;
    World() {
        fuzz_console_up();
        const std::size_t page = page_size();
        room = static_cast<u8*>(low_map(kRoom + page));
        if (!room || !mem_protect(room + kRoom, page, MemProt::None)) fuzz_finding("no guarded room");
        void* heap_block = low_map(8u << 20);
        Heap* heap = ExpandingHeap::CreateInPlace(heap_block, 8u << 20);
        if (!heap) fuzz_finding("no heap");
        heap->MakeCurrent();
        model_seats_install();
        model_dispatch_tables_install();
        const synthetic_model::Bytes bmd = synthetic_model::bmd();
        model_file = Memory::AllocFromHeap(u32(bmd.size()), 4, nullptr);
        std::memcpy(model_file, bmd.data(), bmd.size());
        if (!bmd_relocate_checked(model_file, u32(bmd.size()), "the synthetic model")) fuzz_finding("seed model");
    }
    u8* place(const std::uint8_t* data, std::size_t size) {
        u8* at = room + kRoom - ((size + 3) & ~std::size_t{3});
#if FUZZ_POISON
        ASAN_UNPOISON_MEMORY_REGION(room, kRoom);
#endif
        std::memcpy(at, data, size);
#if FUZZ_POISON
        ASAN_POISON_MEMORY_REGION(room, std::size_t(at - room));
        ASAN_POISON_MEMORY_REGION(at + size, std::size_t(room + kRoom - (at + size)));
#endif
        return at;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 1 || size - 1 > kRoom) return 0;
    const bool animation = data[0] & 1;
    const std::size_t n = size - 1;
    u8* file = world.place(data + 1, n);
    fuzz_run_low([&] {
        ReleaseSceneFileList();
        InitTexVramAllocators(0x80000, 0x18000);
        // A new 3D frame: the textures the last input's draw decoded go.
        gx_reset();
        if (!animation) {
            if (bmd_relocate_checked(file, u32(n), "input")) {
                static Model model;
                Model::Construct(&model);
                if (Model::DoSetFile(&model, file, 1, 3)) {
                    G3::InitDefaultState(31);
                    Model::Render(&model, nullptr);
                }
                Model::Destroy(&model);
            }
        } else if (bca_relocate_checked(file, u32(n), "input")) {
            static ModelAnim m;
            ModelAnim::Construct(&m);
            if (Model::DoSetFile(&m, world.model_file, 0, -1)) {
                ModelAnim::SetAnim(&m, file, 0, 4096, 0);
                for (int f = 0; f < 4; ++f) {
                    ModelAnim::ApplyFrame(&m);
                    Animation::Advance(&m.anim);
                }
                m.anim.frame = 0x7FFFF000;
                ModelAnim::ApplyFrame(&m);
            }
            ModelAnim::Destroy(&m);
        }
        model_file_forget(file);
        bca_forget(file);
        ReleaseSceneFileList();
    });
    return 0;
}
