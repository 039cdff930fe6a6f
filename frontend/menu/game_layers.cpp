// The front end's layers over the game picture, once a frame after the
// picture is composed: the chat box and the mods' HUD lines. (The notice at
// the foot is drawn with the status toast; the pause menu is the menu layer.)
#include "frontend/menu/menu_services.h"
#include "frontend/menu/waiting_screen.h"
#include "host/frame/world/world_render_services.h"
#include "render/picture/picture_geometry.h"

void frontend_game_layers_draw(u32* picture, int stride) {
    // The chat box is laid out on the host picture only.
    if (stride == PICTURE_STRIDE) chat_overlay_draw(picture);
    mods_hud_draw(picture, frame_loop_player(), stride);
}
