// The Stage's level data: a level's header, its area table, the collision
// parameters and the texture-animation pointers the Stage takes, and the fog
// list the level's set-up objects leave (the input's last 20 bytes). The header
// is checked as the boot takes it; then the fog records, the area records and
// the skybox id are read as the boot reads them. The data ends at a guard page
// of main memory (a read past it faults); its pointers are absolute, so the
// seeds are built for where their data lands (stage_level_layout.h).
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "src/cutscene/cutscene_services.h"
#include "src/stage/stage.h"
#include "src/stage/stage_words.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stage_level_layout.h"

namespace {

using namespace stage_level_layout;

std::uint8_t* span() {
    static std::uint8_t* s = [] {
        fuzz_console_up();
        auto* guard = reinterpret_cast<std::uint8_t*>(std::uintptr_t{kEnd});
        if (mprotect(guard, 0x1000, PROT_NONE) != 0) fuzz_finding("the guard page could not be set");
        return reinterpret_cast<std::uint8_t*>(std::uintptr_t{kEnd - kSpan});
    }();
    return s;
}

// The fog records a boot sets, in a record of the Stage's own shape.
alignas(16) std::uint8_t g_stage[sizeof(Stage)];
volatile std::uint32_t g_sink;

}  // namespace

namespace {
// A skybox file table of two entries.
const u16 kSkyboxFiles[2] = {0, 1};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size &= ~std::size_t{3};
    if (size < sizeof(LevelHeader) + kFogListBytes || size > kSpan) return 0;
    span();
    static const bool skies = (fuzz_data_bind("level.skybox_files", kSkyboxFiles, sizeof kSkyboxFiles), true);
    (void)skies;
    const std::size_t level_bytes = size - kFogListBytes;
    auto* at = reinterpret_cast<std::uint8_t*>(std::uintptr_t{base_for(std::uint32_t(level_bytes))});
    std::memcpy(at, data, level_bytes);
    fuzz_level_data_set(at, at + level_bytes);
    fuzz_run_low([&] {
        stage_words_reset_for_tests();
        std::memcpy(&stage_words().fogList, data + level_bytes, sizeof(FogList));
        stage_level_header_take(reinterpret_cast<const LevelHeader*>(at));
        auto* stage = reinterpret_cast<Stage*>(g_stage);
        stage->InitFog();
        std::uint32_t sum = static_cast<std::uint32_t>(GetLevelSkyboxId());
        for (std::uint32_t a = 0; a < stage_level_areas(); ++a) {
            const LevelArea* area = stage_level_area(a);
            sum += area->objects + area->unread;
            if (const auto* anim = static_cast<const std::uint8_t*>(stage_area_texture_anim(a))) sum += anim[0];
        }
        if (const LevelHeader* header = stage_level_header()) {
            if (header->collisionParams) {
                const auto* clps = reinterpret_cast<const std::uint8_t*>(std::uintptr_t{header->collisionParams});
                std::uint16_t entry_size, n;
                std::memcpy(&entry_size, clps + 4, 2);
                std::memcpy(&n, clps + 6, 2);
                if (entry_size && n) sum += clps[8 + std::uint32_t(entry_size) * n - 1];
            }
        }
        for (const FogRecord& r : stage->mFog) sum += r.table[31] + r.enabled;
        g_sink = sum;
    });
    stage_level_header_take(nullptr);
    return 0;
}
