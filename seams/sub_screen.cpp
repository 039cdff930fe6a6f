// Stand-in for the sub screen's scan-out until it is built: no sub-screen
// picture has been composed, so the stacked image is not built either.

#include "render/window/layout_services.h"
#include "seams/weak.h"

WEAK const u32* sub_screen_last_picture() { return nullptr; }
