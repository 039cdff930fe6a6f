// The KCL collision file: the check before relocation, then, for a file it
// accepts, ground, line and sphere queries over points spread through and
// around the octree, the copy placed in low memory exactly at its size.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/fixed_memory.h"
#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"
#include "src/collision/kcl.h"
#include "tests/fuzz/fuzz_support.h"

#include "platform/sanitizers.h"
#if VORNAX_ASAN
#define KCL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KCL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KCL_POISON(p, n) ((void)(p), (void)(n))
#define KCL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    const char* why = nullptr;
    if (!kcl_check(data, u32(size), &why)) return 0;
    constexpr std::size_t kRoom = (1u << 20) + 4096;
    static std::uint8_t* region = static_cast<std::uint8_t*>(low_map(kRoom));
    static dBgW_Kc* mesh = new (low_map(sizeof(dBgW_Kc))) dBgW_Kc();
    KCL_UNPOISON(region, kRoom);
    std::uint8_t* file = region + ((kRoom - size) & ~std::size_t(7));
    std::memcpy(file, data, size);
    KCL_POISON(region, std::size_t(file - region));
    KCL_POISON(file + size, std::size_t(region + kRoom - (file + size)));
    kcl_relocate(file);
    collision_world_reset_for_tests();
    dBgW_Kc::SetFile(mesh, reinterpret_cast<const KclFile*>(file), nullptr);
    dBgW::Register(mesh, nullptr);
    const KclFile* f = reinterpret_cast<const KclFile*>(file);
    fuzz_run_low([&] {
        for (int i = 0; i < 27; ++i) {
            // Points at the octree's origin, middle and far corner and beyond.
            const s32 pick[3] = {i % 3, (i / 3) % 3, i / 9};
            Vec3 p;
            fx32* c = &p.x;
            for (int a = 0; a < 3; ++a) {
                const s64 span = s64(u32(~f->mask[a])) << 12;
                c[a] = fx32((s64(f->origin[a]) << 6) + span * pick[a] / 2 - (pick[a] == 0 ? 4096 : 0));
            }
            auto wrap = [](s32 v, s32 d) { return s32(u32(v) + u32(d)); };
            const Vec3 q{wrap(p.x, 40960), wrap(p.y, -81920), wrap(p.z, -20480)};
            dBgCh_Gnd g;
            dBgCh_Gnd::SetPos(&g, &p, nullptr);
            dBgCh_Gnd::Check(&g);
            dBgCh_Lin l;
            dBgCh_Lin::SetLine(&l, &p, &q, nullptr);
            dBgCh_Lin::Check(&l);
            dBgCh_SphCrr s;
            BgCheck_InitForActor(&s, &p, 3 << 12, nullptr);
            dBgCh_SphCrr::Check(&s);
        }
    });
    collision_world_reset_for_tests();
    KCL_UNPOISON(region, kRoom);
    return 0;
}
