// Stand-ins for the bitmap writers until they are built: nothing is written,
// and the callers say so on their own lines.

#include "render/window/layout_services.h"
#include "seams/weak.h"

WEAK bool bmp_write_file(const char*, const u32*, int, int) { return false; }
WEAK bool sub_screen_bmp_write(const char*, const u32*) { return false; }
