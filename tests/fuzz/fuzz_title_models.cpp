// The title engine's model and animation files: the first byte says which (0:
// a joint animation, 1: a pattern animation, 2: a model file, by its value
// modulo 3), the rest is the file, on a word boundary right before an
// inaccessible page, with the bytes in between poisoned. It is relocated as
// the engine's file cache relocates it and, when accepted, played on a model
// instance (half rate with in-betweens and cross-fades) of the synthetic
// model, or made into one, for frames inside and past its own.
#include <cstdint>
#include <cstring>

#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"
#include "src/title/engine.h"
#include "src/title/model_instance.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/model_world.h"

using namespace title;

namespace {

using World = FuzzModelWorld<1 << 16>;

constexpr u8 kFlags = ModelInstance::kInBetween | ModelInstance::kCrossFade | ModelInstance::kUploaded;

void play(ModelInstance* m, int frames) {
    for (int k = 0; k < frames; ++k) {
        ModelInstance::Update(m, nullptr);
        if (k == frames / 2) m->StartJointAnimBlended(0, 1, 3);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size < 1 || size - 1 > World::kRoom) return 0;
    const int kind = data[0] % 3;
    const std::size_t n = size - 1;
    u8* file = world.place(data + 1, n);
    file_extent_note(file, u32(n));
    fuzz_run_low([&] {
        Engine::ResetHooks();
        static P32<u8> table[1];
        table[0] = file;
        if (kind == 0) {
            if (AnimFile::Relocate(file, u32(n), "input")) {
                ModelInstance* m = ModelInstance::New(world.model_file, kFlags);
                if (!m) fuzz_finding("no instance of the synthetic model");
                m->SetJointAnims(table, 1);
                ModelInstance::StartJointAnim(m, 0, 0);
                play(m, 16);
                ModelInstance::StartJointAnim(m, 0, 0x7FFF);
                play(m, 2);
                ModelInstance::Delete(m);
            }
            bca_forget(file);
        } else if (kind == 1) {
            if (PatternFile::Relocate(file, u32(n), "input")) {
                ModelInstance* m = ModelInstance::New(world.model_file, kFlags);
                if (!m) fuzz_finding("no instance of the synthetic model");
                m->SetPatternAnims(table, 1);
                ModelInstance::StartPatternAnim(m, 0, 0);
                play(m, 8);
                ModelInstance::Delete(m);
            }
            btp_forget(file);
        } else {
            if (bmd_relocate_checked(file, u32(n), "input")) {
                ModelInstance* m = ModelInstance::New(file, kFlags);
                if (!m) fuzz_finding("a checked model file made no instance");
                m->Reset();
                play(m, 3);
                ModelInstance::Delete(m);
            }
            model_file_forget(file);
        }
        file_extent_forget(file);
    });
    return 0;
}
