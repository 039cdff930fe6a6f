// Both sprite lists emptied with every entry hidden at y 192 (a unit of its
// own: a test's double of it leaves the latch's unit in place).
#include <cstring>

#include "src/twod/twod_game.h"

namespace {

// Attribute 0 of a hidden entry: y 192, below the screen's last row.
constexpr u16 kHiddenY = 0xC0;

void hide(u16 (&entry)[4]) {
    entry[0] = kHiddenY;
    entry[1] = 0;
    entry[2] = 0;
}

}  // namespace

void OAM::HideAll() {
    OamList& first = oam_list(0);
    if (oam_single_list_flag()) {
        // Both engines draw from the first list: only it is emptied.
        for (auto& entry : first.entries) hide(entry);
        first.count = 0;
        first.affineCount = 0;
        return;
    }
    // Entry 0 hidden and copied over the rest, its fourth halfword with it;
    // then the whole first list over the second.
    hide(first.entries[0]);
    for (u32 i = 1; i < 128; ++i) std::memcpy(first.entries[i], first.entries[0], sizeof first.entries[0]);
    OamList& second = oam_list(1);
    std::memcpy(second.entries, first.entries, sizeof first.entries);
    first.count = first.affineCount = 0;
    second.count = second.affineCount = 0;
}
