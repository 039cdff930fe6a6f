// The cap icons: registering links an icon at the head of its character's
// list and counts it, and only a fixed icon or one of kind 3 requests a
// redraw; unlinking mends the list, clears a table entry that still points at
// the owner (one redraw) and leaves the icon unregistered; a character of 3
// or more is never listed.
#include <gtest/gtest.h>

#include <cstring>

#include "src/actors/common/cap_icon.h"
#include "src/framework/actor.h"
#include "src/stage/stage_words.h"

namespace {

struct CapIcons : ::testing::Test {
    alignas(16) static inline u8 owners[3][sizeof(dActor_c)];
    alignas(16) static inline dCapIcon_c icons[3];
    void SetUp() override {
        stage_words_reset_for_tests();
        std::memset(owners, 0, sizeof owners);
        for (int i = 0; i < 3; ++i) {
            owner(i)->serialId = 100 + u32(i);
            icons[i].Construct();
        }
    }
    static dActor_c* owner(int i) { return reinterpret_cast<dActor_c*>(owners[i]); }
    static CapIconList& list(int c) { return stage_words().capIcons[c]; }
};

TEST_F(CapIcons, OnlyAFixedIconOrOneOfKind3RequestsARedraw) {
    struct Case {
        u8 kind, flag;
        bool redraw, mark3;
    };
    const Case cases[] = {{0, 0, false, false}, {1, 0, false, false}, {0, 1, true, false}, {3, 0, true, true},
                          {4, 0, false, false}};
    for (const Case& c : cases) {
        SetUp();
        list(1).state = 0x03;
        icons[0].Register(owner(0), 1, c.kind, c.flag);
        EXPECT_EQ((list(1).state & 3) == 0, c.redraw) << int(c.kind) << "/" << int(c.flag);
        EXPECT_EQ((list(1).state & 8) != 0, c.mark3) << int(c.kind);
        EXPECT_EQ(list(1).head.get(), &icons[0].view);
        EXPECT_EQ(list(1).show, 1) << "counted";
        EXPECT_EQ(icons[0].view.actorId, 100u);
        EXPECT_EQ(icons[0].view.slot, -1);
        EXPECT_EQ(icons[0].view.flags, c.flag & 1) << "registered";
    }
}

TEST_F(CapIcons, ACharacterOf3OrMoreIsNeverListed) {
    for (u8 character : {u8(3), u8(6), u8(255)}) {
        icons[0].Register(owner(0), character, 0, 1);
        EXPECT_TRUE(icons[0].view.flags & kCapIconUnregistered) << int(character);
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(list(c).head.get(), nullptr);
        EXPECT_EQ(list(c).show, 0);
    }
}

TEST_F(CapIcons, UnlinkingMendsTheListAndClearsTheOwnersTableEntryOnce) {
    for (int i = 0; i < 3; ++i) icons[i].Register(owner(i), 2, 0, 0);
    // The list is 2, 1, 0 from the head.
    ASSERT_EQ(list(2).head.get(), &icons[2].view);
    StageWords& s = stage_words();
    icons[1].view.slot = 4;
    s.capIconSlots[4].actor = owner(1);
    s.capIconSlots[4].visible = 1;
    list(2).state = 0x03;
    icons[1].Unlink();
    EXPECT_EQ(s.capIconSlots[4].actor.get(), nullptr);
    EXPECT_EQ(s.capIconSlots[4].visible, 0);
    EXPECT_EQ(list(2).state & 3, 0) << "a redraw";
    EXPECT_EQ(icons[2].view.next.get(), &icons[0].view) << "the middle one is out";
    EXPECT_EQ(icons[0].prev.get(), &icons[2].view);
    EXPECT_EQ(list(2).show, 2);
    EXPECT_TRUE(icons[1].view.flags & kCapIconUnregistered);
    EXPECT_EQ(icons[1].view.kind, 3) << "character slot 3";
    // An entry that points at someone else stays, and asks no redraw.
    icons[2].view.slot = 5;
    s.capIconSlots[5].actor = owner(0);
    list(2).state = 0x03;
    icons[2].Unlink();
    EXPECT_EQ(s.capIconSlots[5].actor.get(), owner(0));
    EXPECT_EQ(list(2).state & 3, 3);
    EXPECT_EQ(list(2).head.get(), &icons[0].view) << "the head moved on";
    icons[0].Unlink();
    EXPECT_EQ(list(2).head.get(), nullptr);
    EXPECT_EQ(list(2).show, 0);
    icons[0].Unlink();
    EXPECT_EQ(list(2).show, 0) << "a second unlink does nothing";
}

TEST_F(CapIcons, ATableIndexPastTheNineSlotsIsNeverWritten) {
    icons[0].Register(owner(0), 0, 0, 0);
    icons[0].view.slot = 9;
    StageWords& s = stage_words();
    const CapIconList after_list = list(0);
    u32 word_before = s.capIconWord;
    icons[0].Unlink();
    EXPECT_EQ(s.capIconWord, word_before);
    EXPECT_EQ(list(0).head.get(), nullptr);
    (void)after_list;
}

}  // namespace
