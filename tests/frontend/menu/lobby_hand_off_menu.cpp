/*
 * Carries the hand-off tests' plain values into the shared menu state and gives its status line
 * back as a string.
 */
#include "tests/frontend/menu/lobby_hand_off_menu.h"

#include "frontend/menu/menu_state.h"

void hand_off_menu_reset() { menu_state_reset(menu_state()); }

void hand_off_menu_choose(int save_slot, int character) {
    menu_state().save_slot = save_slot;
    menu_state().character = character;
}

void hand_off_menu_open_lobby() { menu_open_page(kPageLobby); }

std::string hand_off_menu_status() { return menu_state().status; }
