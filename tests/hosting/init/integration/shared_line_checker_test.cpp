// The shared line checker is the moving-collider scratch block: the block the
// moving mesh's seat checks is the checker itself, its polygon information at
// +16 and its hit point at +84.
#include <gtest/gtest.h>

#include "hosting/framework/framework_services.h"
#include "src/collision/bg_check.h"

namespace {

TEST(SharedLineChecker, IsTheMovingColliderScratchBlock) {
    const MovingColliderScratch s = moving_collider_scratch();
    const dBgCh_Lin& line = shared_line_checker();
    EXPECT_EQ(s.start, &line);
    EXPECT_EQ(s.first, &line.info);
    EXPECT_EQ(s.second, &line.hitPoint);
    const auto* start = static_cast<const unsigned char*>(s.start);
    EXPECT_EQ(static_cast<const unsigned char*>(s.first) - start, 16);
    EXPECT_EQ(static_cast<const unsigned char*>(s.second) - start, 84);
}

}  // namespace
