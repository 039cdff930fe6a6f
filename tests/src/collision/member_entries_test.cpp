// The checkers' flag members: each reaches its own bit of the checker it is
// given, and leaves every other bit alone; and the polygon info's members.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"

namespace {

// Views one shared byte buffer as a checker without running a constructor, then calls a flag
// member and compares the field with the value read beforehand. Each blank_checker call refills
// the whole buffer, so a pointer from an earlier call sees the new contents. The polygon info test
// uses storage of its own, because there construction itself is under test.
alignas(8) u8 g_storage[sizeof(dBgCh_Actr)];  // static storage: below 4 GiB, as game objects are

dBgCh_Actr* blank_checker(u8 fill) {
    std::memset(g_storage, fill, sizeof g_storage);
    return reinterpret_cast<dBgCh_Actr*>(g_storage);
}

TEST(CheckerEntries, FlagMembersTouchOnlyTheirBit) {
    // Zeros reveal a setter that sets too much, ones a clearer that clears too much: flags go
    // 0x00, 0x02, 0x00 in the first pass and 0xFF, 0xFF, 0xFD in the second.
    for (u8 fill : {u8{0x00}, u8{0xFF}}) {
        dBgCh_Actr* c = blank_checker(fill);
        const u32 state = c->state;
        c->SetFlag80();
        EXPECT_EQ(c->state, state | 0x80u);
        c->ClearFlag80();
        EXPECT_EQ(c->state, state & ~0x80u);

        const u8 flags = c->flags;
        c->SetFlag2();
        EXPECT_EQ(c->flags, flags | 0x02);
        c->ClearFlag2();
        EXPECT_EQ(c->flags, flags & ~0x02);

        const u8 sphere = c->sphere.flags, line = c->line.flags;
        // One call must reach the flags of both embedded checkers, sphere and line.
        c->SetSubFlag2();
        EXPECT_EQ(c->sphere.flags, sphere | 0x02);
        EXPECT_EQ(c->line.flags, line | 0x02);
    }
}

TEST(CheckerEntries, GroundCheckerFlags) {
    dBgCh_Gnd* g = reinterpret_cast<dBgCh_Gnd*>(blank_checker(0x00));
    g->SetFlag8();
    EXPECT_EQ(g->flags, 0x08);
    // Starting from all ones shows that only bit 0 is lost.
    g->flags = 0xFF;
    g->ClearFlag1();
    EXPECT_EQ(g->flags, 0xFE);
}

TEST(CheckerEntries, ContactFlag8ReadsTheSpheresWallBit) {
    dBgCh_Actr* c = blank_checker(0x00);
    EXPECT_FALSE(c->HasContactFlag8());
    c->sphere.query = 0x08;
    EXPECT_TRUE(c->HasContactFlag8());
    // 0xF7 is every bit except 0x08, so no other contact bit may count.
    c->sphere.query = 0xF7;
    EXPECT_FALSE(c->HasContactFlag8());
}

TEST(CheckerEntries, PolygonInfoBuildsCopiesAndReads) {
    alignas(8) static u8 memory[sizeof(dBgPi)];
    // The pattern exposes any byte that construction leaves unwritten: it would stay 0xA5 here but
    // be zero in the static object compared below.
    std::memset(memory, 0xA5, sizeof memory);
    dBgPi* info = ::new (static_cast<void*>(memory)) dBgPi();
    EXPECT_EQ(static_cast<void*>(info), static_cast<void*>(memory));
    static dBgPi fresh;  // built by the class's own constructor
    EXPECT_EQ(std::memcmp(info, &fresh, sizeof fresh), 0) << "built where it was placed as a static one is";
    EXPECT_FALSE(info->IsValid());

    static dBgPi source;
    source.ownerId = 0x1234;
    source.normal = {1, -2, 4096};
    dBgPi::Copy(info, &source);
    EXPECT_EQ(info->GetOwnerId(), 0x1234u);
    // The getter returns the address of the field itself, not of a copy.
    EXPECT_EQ(info->GetNormal(), &info->normal);
    EXPECT_EQ(info->GetNormal()->y, -2);
    std::destroy_at(info);
}

}  // namespace
