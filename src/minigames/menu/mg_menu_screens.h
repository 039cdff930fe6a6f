// The minigame menu's screens (the scene's InitResources and its group
// changes): both engines' banks and layers, the pictures of the top and the
// touch screen, a group's icons and the scroll of the icon layers. Game thread.
#pragma once

#include "hosting/types.h"

struct dScMiniGm_c;

// Banks, layers, both screens' files and the current group's pictures; the
// scrolled layers at scrollX.
void mg_menu_setup_screens(dScMiniGm_c* self);
// The current group's backgrounds and its nine positions: an unlocked row's
// icon into the next character slot and palette bank, a locked one blank.
void mg_menu_load_group(dScMiniGm_c* self);
// The second 16 colours of a chosen icon's palette file into its bank.
void mg_menu_selected_palette(const dScMiniGm_c* self, int position, int row);
// The icon layer's and the group's second background's scroll.
void mg_menu_scroll_layers(s32 x);
// The layer-enable bits of both engines.
void mg_menu_layers_on();
