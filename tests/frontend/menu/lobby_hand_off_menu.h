// The menu's side of the hand-off tests, in a unit of its own: the menu's
// records and the boot code's records share names, so no unit sees both.
#pragma once

#include <string>

void hand_off_menu_reset();
void hand_off_menu_choose(int save_slot, int character);
void hand_off_menu_open_lobby();
std::string hand_off_menu_status();
