// Stand-in for the gap band's composition until it is built. It is reached only
// once a sub-screen picture exists; until then nothing calls it.

#include "render/window/dual_screen_layout.h"
#include "render/window/layout_services.h"
#include "seams/weak.h"

WEAK void gap_band_compose(u32*, const ScreenLayout&, const u32*, const u32*) {}
