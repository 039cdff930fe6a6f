// Model and bone-animation files: the first byte says which (even: a BMD
// model, odd: a BCA animation for the synthetic model), the rest is the file.
// The file lies on a word boundary right before an inaccessible page, with the
// bytes in between poisoned, so a read past its end shows. An accepted model
// is set up and drawn; an accepted animation is applied at frames inside and
// past its own.

#include <cstdint>
#include <cstring>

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
#include "tests/fuzz/model_world.h"
#include "tests/support/synthetic_model.h"

using World = FuzzModelWorld<1 << 20>;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 1 || size - 1 > World::kRoom) return 0;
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
                model.Model::Construct();
                if (model.Model::DoSetFile(file, 1, 3)) {
                    G3::InitDefaultState(31);
                    Model::Render(&model, nullptr);
                }
                model.Model::Destroy();
            }
        } else if (bca_relocate_checked(file, u32(n), "input")) {
            static ModelAnim m;
            m.ModelAnim::Construct();
            if (m.Model::DoSetFile(world.model_file, 0, -1)) {
                m.ModelAnim::SetAnim(file, 0, 4096, 0);
                for (int f = 0; f < 4; ++f) {
                    m.ApplyFrame();
                    m.anim.Advance();
                }
                m.anim.frame = 0x7FFFF000;
                m.ApplyFrame();
            }
            m.ModelAnim::Destroy();
        }
        model_file_forget(file);
        bca_forget(file);
        ReleaseSceneFileList();
    });
    return 0;
}
