#!/usr/bin/env python3
# Writes the reference frame of the minigame menu's touch screen
# (tests/src/minigames/menu_render/mg_menu_frame_test.cpp) from the menu's
# drawing rules as written down. Every menu sprite n is one 8 x 8 tile
# centred on its place (drawn from x - 4, y - 4), tile 1 + n, solid in colour
# 1 + n % 15 of sprite palette 0; colour c is (r, g, b) = (c * 2 % 32,
# c * 3 % 32, 31 - c). Sprites: tabs selected 0-3, plain 4-7, badge frames 8
# and 9, digits 10-19, the colon 20, record icons 21-23 (score types 1, 2, 4),
# the left arrow 24, the right arrow 25, the back button 26, the captions 27
# (normal) and 28 (saving).
# The frame: group 0 on the first page, its tab hovered; blinkA 10, blinkB 40;
# rows 0 and 8 and group 1's rows 1 and 5 played; rows 8, 12, 16, 20 and 24
# unlocked (24 is position 6: the right arrow shows).
#   caption (128, 164); per tab k: a badge at (24, 40 + 48k) when the group
#   has an unlocked, unplayed row (groups 0, 2, 3), the tab at (24, 24 + 48k),
#   tab 0 selected; the right arrow at (224 + 5, 96); records at the record
#   places (icon x + 28, icon y + 56 of icons 48 x 72 from (64, 24)):
#     position 0 (row 0, type 1, 47): icon 21 at x - 16, digits from x - 4;
#     position 1 (row 4, type 2, 3): icon 22 at x - 16, 3 at x - 4;
#     position 2 (row 8, type 3, 1234): digits 1 2 3 4 from x - 20;
#     position 3 (row 12, type 4, 0): icon 23 at x - 16, 0 at x - 4;
#     position 4 (row 16, type 5, 1234 frames): 20 from x - 16, the colon at
#       (x, y - 8), 5 and 6 at x + 8 and x + 16;
#     position 5 (row 20, type 3, -5): nothing;
#   badges (frame 1) of the unplayed positions 1, 3, 4, 5 at the badge places
#   (icon x + 8, icon y + 8 - 48) plus 48 rows; the back button (232, 160).
# Everything else black. Run from this folder: python3 make_reference.py
import struct

def colour(c):
    r, g, b = c * 2 % 32, c * 3 % 32, 31 - c
    e = lambda v: (v << 3) | (v >> 2)
    return (e(r), e(g), e(b))

pixels = [(0, 0, 0)] * (256 * 192)
drawn = set()

def sprite(n, x, y):
    for j in range(8):
        for i in range(8):
            px, py = x - 4 + i, y - 4 + j
            if 0 <= px < 256 and 0 <= py < 192:
                assert (px, py) not in drawn, "sprites overlap at (%d, %d)" % (px, py)
                drawn.add((px, py))
                pixels[py * 256 + px] = colour(1 + (1 + n) % 15)

def number(x, y, value):
    digits = str(value)
    for k, d in enumerate(digits):
        sprite(10 + int(d), x + 8 * k, y)

def icon_box(p):
    return (64 + 48 * (p % 3), 24 + 72 * (p // 3))

sprite(27, 128, 164)
for k in range(4):
    if k != 1:
        sprite(9, 24, 40 + 48 * k)
    sprite(0 + k if k == 0 else 4 + k, 24, 24 + 48 * k)
sprite(25, 224 + 5, 96)
record = [icon_box(p) for p in range(6)]
rx = lambda p: record[p][0] + 28
ry = lambda p: record[p][1] + 56
sprite(21, rx(0) - 16, ry(0)); number(rx(0) - 4, ry(0), 47)
sprite(22, rx(1) - 16, ry(1)); number(rx(1) - 4, ry(1), 3)
number(rx(2) - 20, ry(2), 1234)
sprite(23, rx(3) - 16, ry(3)); number(rx(3) - 4, ry(3), 0)
number(rx(4) - 16, ry(4), 20); sprite(20, rx(4), ry(4) - 8)
sprite(15, rx(4) + 8, ry(4)); sprite(16, rx(4) + 16, ry(4))
for p in (1, 3, 4, 5):
    x, y = icon_box(p)
    sprite(9, x + 8, y + 8 - 48 + 48)
sprite(26, 232, 160)

with open("touch.ppm", "wb") as f:
    f.write(b"P6\n256 192\n255\n")
    for p in pixels:
        f.write(struct.pack("BBB", *p))
