// What the dual-screen layout calls of services built elsewhere: the sub
// screen's last scan-out, the gap band's composition and the bitmap writer.
#pragma once

#include "hosting/types.h"

struct ScreenLayout;

// The last 256 x 192 sub-screen picture (0xAARRGGBB, stride 256), or null until
// one has been composed.
const u32* sub_screen_last_picture();
// Builds the stacked image (stride layout.image_width) from the host picture
// (stride 1368) and the sub-screen picture.
void gap_band_compose(u32* image, const ScreenLayout& layout, const u32* picture, const u32* sub_picture);
// The bitmap writers: a picture stored without gaps (stride = width), and the
// 256 x 192 sub-screen picture; true on success.
bool bmp_write_file(const char* path, const u32* pixels, int width, int height);
bool sub_screen_bmp_write(const char* path, const u32* sub_picture);
