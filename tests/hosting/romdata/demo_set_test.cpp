// The demo cartridge's main-program objects: the ones placed at the next free
// address go past every place the key registry names a table by, so that the
// demo file that puts the table there finds it free whatever the files'
// order, and past objects placed at their own address.
#include <gtest/gtest.h>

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

    DemoSet fixed;
    fixed.main_at(0x0208F104, std::vector<u8>(8, 3));
    const std::string name = fixed.main(std::vector<u8>(16, 4));
    EXPECT_EQ(name, "data_0208f10c") << "past the fixed object";
}

}  // namespace
