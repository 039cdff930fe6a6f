// The frame loop's view of the host menus' hold (a unit of its own, so that a
// test of the frame loop may stand in its own).
#include "frontend/menu/menu_services.h"
#include "host/frame/frame_loop_services.h"

bool host_menu_flag() { return host_menu_hold(); }
