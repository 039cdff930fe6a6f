// The level boot's reset of the three characters' cap-icon lists: each list
// is emptied (head, state, show and choice bytes), and a character whose
// unlock bit is set in the active save record starts with state 0x10.
#include <gtest/gtest.h>

#include "hal/level/level_services.h"
#include "qvo/backup/backup_services.h"
#include "qvo/io/io.h"
#include "src/save/save_data.h"
#include "src/stage/cap_icons.h"
#include "src/stage/stage_words.h"

namespace {

void set_unlocked(u32 bits) { reinterpret_cast<SaveFileRecord*>(data_0209caa0())->unlockWord = bits; }

void dirty_lists() {
    static CapIcon icon{};
    for (CapIconList& list : stage_words().capIcons) {
        list.head = &icon;
        list.state = 0xC3;
        list.show = 5;
        list.choice = 2;
    }
}

TEST(CapIconReset, TheLevelBootEmptiesTheListsAndMarksTheUnlockedCharacters) {
    ASSERT_TRUE(io_init());
    const struct {
        u32 unlock;
        u8 states[3];
    } cases[] = {
        {0x0, {0, 0, 0}},
        {0x1, {0x10, 0, 0}},
        {0x6, {0, 0x10, 0x10}},
        {0xF, {0x10, 0x10, 0x10}},
        {0x8, {0, 0, 0}},  // bit 3 is no character of the three lists
    };
    for (const auto& c : cases) {
        set_unlocked(c.unlock);
        dirty_lists();
        level_part_records_reset();
        for (int i = 0; i < kCapIconLists; ++i) {
            const CapIconList& list = stage_words().capIcons[i];
            EXPECT_EQ(list.head.get(), nullptr) << c.unlock << " list " << i;
            EXPECT_EQ(list.state, c.states[i]) << c.unlock << " list " << i;
            EXPECT_EQ(list.show, 0) << c.unlock << " list " << i;
            EXPECT_EQ(list.choice, 0) << c.unlock << " list " << i;
        }
    }
}

}  // namespace
