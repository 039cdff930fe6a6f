#!/usr/bin/env python3
# Writes the reference frames of the minigame screens' test
# (tests/src/minigames/framework/mg_screens_frame_test.cpp) from the placement
# rules as written down: after the screens' set-up both engines show sprites
# only, the framework's tiles sit from tile 512 on (file tile k solid in colour
# 1 + k % 15), its palettes are the sprite palettes 8 to 15 of both engines.
#   top:    the score label (set sprite 8, tile 608) at (32, 12); the score
#           1234, left-aligned at 72 with digit set 10, 8 pixels apart
#           (digit d of set 10 is entry 10 + d, tile 513 + 10 + d); the
#           plane sprite (tile 520, palette 9) at (200, -100 + 0 + 192).
#   bottom: 56 with the six-digit writer, first digit at (100, 100), set 10.
# Everything else black. Run from this folder: python3 make_reference.py
import struct

def colour(palette, c):
    p = palette - 8
    r, g, b = c * 2 % 32, (c * 3 + p) % 32, 31 - c
    e = lambda v: (v << 3) | (v >> 2)
    return (e(r), e(g), e(b))

def tile_colour(tile):
    return 1 + (tile - 512) % 15

def square(pixels, x, y, tile, palette):
    for j in range(8):
        for i in range(8):
            if 0 <= x + i < 256 and 0 <= y + j < 192:
                pixels[(y + j) * 256 + x + i] = colour(palette, tile_colour(tile))

def write(name, pixels):
    with open(name, "wb") as f:
        f.write(b"P6\n256 192\n255\n")
        for p in pixels:
            f.write(struct.pack("BBB", *p))

top = [(0, 0, 0)] * (256 * 192)
square(top, 32, 12, 608, 8)
for k, d in enumerate([1, 2, 3, 4]):
    square(top, 72 + 8 * k, 12, 513 + 10 + d, 8)
square(top, 200, 92, 520, 9)
write("top.ppm", top)

bottom = [(0, 0, 0)] * (256 * 192)
for k, d in enumerate([5, 6]):
    square(bottom, 100 + 8 * k, 100, 513 + 10 + d, 8)
write("bottom.ppm", bottom)
