// Texture animations: the first byte says which (0: a BTP texture sequence, 1:
// a BTA texture transform, 2: a BMA material-colour animation, by its value
// modulo 3), the rest is the file, on a word boundary right before an
// inaccessible page, with the bytes in between poisoned. It is
// checked, bound by name to the synthetic model's file and applied to the
// model's materials at frames inside and past its own.
#include <cstdint>
#include <cstring>

#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/models/model.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/model_world.h"
#include "tests/support/synthetic_model.h"

namespace {

using World = FuzzModelWorld<1 << 16>;

u16 rd16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 1 || size - 1 > World::kRoom) return 0;
    const int kind = data[0] % 3;
    const std::size_t n = size - 1;
    // On a word boundary, as files are loaded.
    u8* file = world.place(data + 1, n);
    file_extent_note(file, u32(n));
    fuzz_run_low([&] {
        ReleaseSceneFileList();
        InitTexVramAllocators(0x80000, 0x18000);
        static Model model;
        model.Model::Construct();
        if (!model.Model::DoSetFile(world.model_file, 0, -1)) fuzz_finding("the synthetic model does not set");
        const u32 frames = n >= 2 ? rd16(file) : 0;
        if (kind == 0) {
            if (btp_relocate_checked(file, u32(n), "input")) {
                BTP::BindToModel(world.model_file, file);
                static TextureSequence s;
                TextureSequence_Construct(&s);
                s.file = file;
                s.anim.Start(frames, 0, 4096, 0);
                for (u32 f = 0; f < 8; ++f) {
                    TextureSequenceOps::Update(&s, &model.data);
                    s.anim.Advance();
                }
            }
        } else if (kind == 1) {
            TextureTransformer::BindMaterials(world.model_file, file);
            static TextureTransformer t;
            TextureTransformer_Construct(&t);
            t.SetAnim(file, 0, 4096, 0);
            for (int f = 0; f < 8; ++f) {
                t.ApplyFrame(&model.data);
                t.anim.Advance();
            }
            t.anim.frame = 0x7FFFF000;
            t.ApplyFrame(&model.data);
        } else {
            static MaterialChanger c;
            MaterialChanger_Construct(&c);
            c.file = file;
            c.anim.Start(16, 0, 4096, 0);
            for (int f = 0; f < 8; ++f) {
                c.Apply(&model.data);
                c.anim.Advance();
            }
            c.anim.frame = 0x7FFFF000;
            c.Apply(&model.data);
        }
        model.Model::Destroy();
        btp_forget(file);
        file_extent_forget(file);
    });
    return 0;
}
