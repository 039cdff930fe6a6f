// The checkers' C entries from the member table: each reaches its own bit of
// the checker it is given, and leaves every other bit alone.
#include <gtest/gtest.h>

#include <cstring>

#include "src/collision/bg_check.h"
#include "src/collision/bgw.h"

namespace {

alignas(8) u8 g_storage[sizeof(dBgCh_Actr)];  // static storage: below 4 GiB, as game objects are

dBgCh_Actr* blank_checker(u8 fill) {
    std::memset(g_storage, fill, sizeof g_storage);
    return reinterpret_cast<dBgCh_Actr*>(g_storage);
}

TEST(CheckerEntries, FlagEntriesTouchOnlyTheirBit) {
    for (u8 fill : {u8{0x00}, u8{0xFF}}) {
        dBgCh_Actr* c = blank_checker(fill);
        const u32 state = c->state;
        cshim_dBgCh_Actr_SetFlag80(c);
        EXPECT_EQ(c->state, state | 0x80u);
        cshim_BgCh_ClearFlag80(c);
        EXPECT_EQ(c->state, state & ~0x80u);

        const u8 flags = c->flags;
        cshim_dBgCh_SetFlag2(c);
        EXPECT_EQ(c->flags, flags | 0x02);
        cshim_BgCh_ClearFlag2(c);
        EXPECT_EQ(c->flags, flags & ~0x02);

        const u8 sphere = c->sphere.flags, line = c->line.flags;
        cshim_dBgCh_Actr_SetSubFlag2(c);
        EXPECT_EQ(c->sphere.flags, sphere | 0x02);
        EXPECT_EQ(c->line.flags, line | 0x02);
    }
}

TEST(CheckerEntries, GroundCheckerFlags) {
    dBgCh_Gnd* g = reinterpret_cast<dBgCh_Gnd*>(blank_checker(0x00));
    cshim_dBgCh_Gnd_SetFlag8(g);
    EXPECT_EQ(g->flags, 0x08);
    g->flags = 0xFF;
    cshim_dBgCh_Gnd_ClearFlag1(g);
    EXPECT_EQ(g->flags, 0xFE);
}

TEST(CheckerEntries, ContactFlag8ReadsTheSpheresWallBit) {
    dBgCh_Actr* c = blank_checker(0x00);
    EXPECT_FALSE(cshim_dBgCh_Actr_HasContactFlag8(c));
    c->sphere.query = 0x08;
    EXPECT_TRUE(cshim_dBgCh_Actr_HasContactFlag8(c));
    c->sphere.query = 0xF7;
    EXPECT_FALSE(cshim_dBgCh_Actr_HasContactFlag8(c));
}

TEST(CheckerEntries, PolygonInfoEntriesBuildCopyAndRead) {
    alignas(8) static u8 memory[sizeof(dBgPi)];
    std::memset(memory, 0xA5, sizeof memory);
    dBgPi* info = cshim_dBgPi_ctor(reinterpret_cast<dBgPi*>(memory));
    EXPECT_EQ(static_cast<void*>(info), static_cast<void*>(memory));
    static dBgPi fresh;  // built by the class's own constructor
    EXPECT_EQ(std::memcmp(info, &fresh, sizeof fresh), 0) << "the entry ran the constructor";
    EXPECT_FALSE(info->IsValid());

    static dBgPi source;
    source.ownerId = 0x1234;
    source.normal = {1, -2, 4096};
    cshim_dBgPi_Copy(info, &source);
    EXPECT_EQ(cshim_dBgPi_GetOwnerId(info), 0x1234u);
    EXPECT_EQ(cshim_dBgPi_GetNormal(info), &info->normal);
    EXPECT_EQ(cshim_dBgPi_GetNormal(info)->y, -2);
    cshim_dBgPi_Dtor(info);
}

}  // namespace
