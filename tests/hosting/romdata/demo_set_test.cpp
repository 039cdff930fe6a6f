// The demo cartridge's main-program objects: the ones placed at the next free
// address go past every place the key registry names a table by, so that the
// demo file that puts the table there finds it free whatever the files'
// order, and past objects placed at their own address.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/demo_set.h"

namespace {

constexpr u64 kHeaders = 0x02092208 - 0x02000000, kHeadersEnd = kHeaders + 208;  // level.headers

TEST(DemoSetMain, ObjectsGoPastTheRegistrysNamedPlacesAndTheFixedObjects) {
    DemoSet set;
    // Objects of 1000 bytes from the first free place until well past the
    // level headers' place: none meets it.
    while (set.objects().empty() || set.objects().back().source_offset < kHeadersEnd + 4000)
        set.main(std::vector<u8>(1000, 1));
    for (const DemoObject& o : set.objects())
        EXPECT_TRUE(o.source_offset + o.bytes.size() <= kHeaders || o.source_offset >= kHeadersEnd) << o.name;
    EXPECT_EQ(set.main_at(0x02092208, std::vector<u8>(208, 2)), "data_02092208");

    // An object placed at its own address where the next free place would be:
    // the next object goes past it (and past any named place beyond it).
    DemoSet fixed;
    const std::string first = fixed.main(std::vector<u8>(16, 4));
    const unsigned next = static_cast<unsigned>(std::stoul(first.substr(5), nullptr, 16)) + 16;
    fixed.main_at(next, std::vector<u8>(8, 3));
    const std::string name = fixed.main(std::vector<u8>(16, 4));
    ASSERT_EQ(name.compare(0, 5, "data_"), 0) << name;
    EXPECT_GE(std::stoul(name.substr(5), nullptr, 16), next + 8) << "past the fixed object";
}

}  // namespace
