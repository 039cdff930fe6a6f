// What the dual-screen layout calls of services built elsewhere: the sub
// screen's last scan-out, the gap band's composition and the bitmap writer.
#pragma once

#include "hosting/types.h"
// sub_screen_last_picture (render/twod/screen_compose.h), ScreenLayout
// (render/twod/twod_services.h) and the bitmap writers bmp_write_file and
// sub_screen_bmp_write (render/capture/bitmap_writer.h) are declared by their
// owners below.
#include "render/capture/bitmap_writer.h"
#include "render/twod/screen_compose.h"
#include "render/twod/twod_services.h"

// Builds the stacked image (stride layout.image_width) from the host picture
// (stride 1368) and the sub-screen picture.
void gap_band_compose(u32* image, const ScreenLayout& layout, const u32* picture, const u32* sub_picture);
