// A texture-transform animation that lies in the game's data: bounded by the
// bytes bound for it, as a loaded file is by its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "src/files/shared_file.h"
#include "src/models/animation.h"
#include "tests/support/synthetic_model.h"

namespace {

// The game's data lies low, as the image does.
alignas(4) u8 g_bound_bytes[512];

TEST(TextureAnimationTable, TheBoundBytesStandForTheFilesExtent) {
    const std::vector<u8> bta = synthetic_model::bta(12, "direct");
    ASSERT_LE(bta.size(), sizeof g_bound_bytes);
    std::copy(bta.begin(), bta.end(), g_bound_bytes);
    TextureTransformer unbounded{};
    TextureTransformer_Construct(&unbounded);
    unbounded.SetAnim(g_bound_bytes, 0, 0x1000, 0);
    EXPECT_EQ(unbounded.anim.GetFrameCount(), 0) << "bytes of unknown extent are not read";

    void* anim = texture_animation_in(g_bound_bytes, u32(bta.size()));
    ASSERT_EQ(anim, static_cast<void*>(g_bound_bytes));
    EXPECT_EQ(file_extent(anim), bta.size());
    TextureTransformer bounded{};
    TextureTransformer_Construct(&bounded);
    bounded.SetAnim(anim, 0, 0x1000, 0);
    EXPECT_EQ(bounded.anim.GetFrameCount(), 12);
    file_extent_forget(g_bound_bytes);
}

TEST(TextureAnimationTable, NoBytesNoAnimation) {
    u8 byte = 0;
    EXPECT_EQ(texture_animation_in(nullptr, 24), nullptr);
    EXPECT_EQ(texture_animation_in(&byte, 0), nullptr);
}

}  // namespace
