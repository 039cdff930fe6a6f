// The menu picture the program carries: the PNG the build draws
// (tools/menu_picture), embedded byte for byte.
#include "frontend/menu/menu_theme.h"

#ifndef VORNAX_MENU_PICTURE_PNG
#error "the build names the menu picture's PNG file (VORNAX_MENU_PICTURE_PNG)"
#endif

extern "C" const unsigned char vornax_menu_picture_png[];
extern "C" const unsigned char vornax_menu_picture_png_end[];

asm(".section .rodata\n"
    ".balign 16\n"
    ".globl vornax_menu_picture_png\n"
    "vornax_menu_picture_png:\n"
    ".incbin \"" VORNAX_MENU_PICTURE_PNG "\"\n"
    ".globl vornax_menu_picture_png_end\n"
    "vornax_menu_picture_png_end:\n"
    ".previous\n");

std::string_view menu_picture_resource() {
    return {reinterpret_cast<const char*>(vornax_menu_picture_png),
            static_cast<std::size_t>(vornax_menu_picture_png_end - vornax_menu_picture_png)};
}
