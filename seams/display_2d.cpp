// Stand-ins for the 2D game code not built yet: the
// sprite tables, the level's 2D graphics set-up, the
// bouncing scene's corner sprite, the level screens' alternative loader and
// text layer, the HUD's stopwatch and the screen darkness: nothing is drawn
// or loaded.

#include "hal/boot/boot_services.h"
#include "hosting/message/message_services.h"
#include "qvo/io/io.h"
#include "host/frame/world/world_render_services.h"
#include "render/twod/stage_graphics_services.h"
#include "render/twod/twod_services.h"
#include "src/message/text_services.h"
#include "seams/weak.h"
#include "src/player/player_event_services.h"
#include "src/pause/pause_services.h"
#include "src/stage/stage_services.h"
#include "src/framework/scene_services.h"
#include "src/twod/twod_game_services.h"

#include <cstring>



// The level's 2D screens without the alternative loader: nothing is loaded.
WEAK bool level_screens_alt_second_flag() { return false; }

