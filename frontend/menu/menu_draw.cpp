/*
 * Lays out and paints a menu page from the menu state. menu_draw_frame wraps the host picture in a
 * canvas and calls menu_draw_page, which paints from back to front: backdrop, panel, title, then
 * either a wait message or the items, then the hint, music and status lines. menu_item_rect places
 * an item from the canvas size, page and index alone, and the text scale s sizes borders and gaps.
 * Only g_glide lasts between frames: it holds the height of the moving selection bar.
 */
#include "frontend/menu/menu_draw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_services.h"
#include "frontend/menu/menu_state.h"
#include "frontend/menu/menu_theme.h"
#include "render/picture/picture_geometry.h"

namespace {

constexpr u32 kGold = 0xFFFFDF60u;
constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kItemText = 0xFFCED9EAu;
constexpr u32 kRowName = 0xFFE7ECF4u;
constexpr u32 kHint = 0xFFDDDDDDu;
constexpr u32 kStatus = 0xFFFFAD8Eu;
constexpr u32 kShadow = 0xFF101020u;
// These box colours carry no alpha, since menu_canvas_panel takes the opacity on its own.
constexpr u32 kItemSelected = 0x345171u;
constexpr u32 kItemOther = 0x1B273Bu;
constexpr u32 kBar = 0x5AE1C1u;
const u32 kTitleColours[4] = {0xFFF34B46u, 0xFF62CAFFu, 0xFFFFDC47u, 0xFF70DF6Bu};

// The -1 values match no drawn page or height, so the first draw puts the bar straight on its
// target. y is a double so that steps smaller than a pixel are not lost.
struct Glide {
    int page = -1;
    int height = -1;
    double y = 0;
} g_glide;

// Must give the same panel as panel_page_left and panel_page_width in menu_canvas.cpp, or centred
// text would leave its box.
int panel_x(int w, int page) { return page == 0 ? w / 30 : (w - w * 90 / 100) / 2; }
int panel_w(int w, int page) { return page == 0 ? w * 46 / 100 : w * 90 / 100; }

// Text with the shadow when no theme is active.
void shadowed(const MenuCanvas& c, int x, int y, const char* text, u32 colour, int scale) {
    if (!c.theme) menu_canvas_text(c, x + scale, y + scale, text, kShadow, scale);
    menu_canvas_text(c, x, y, text, colour, scale);
}

// Centred on the whole canvas.
void canvas_centred(const MenuCanvas& c, int y, const char* text, u32 colour, int scale) {
    int x = (c.width - menu_canvas_text_width(c, text, scale)) / 2;
    shadowed(c, x, y, text, colour, scale);
}

void item_box(const MenuCanvas& c, const MenuRect& r, bool selected, int radius) {
    if (c.theme) {
        const MenuPicture& p = selected ? c.theme->selected : c.theme->button;
        menu_canvas_frame(c, p.pixels.data(), p.width, p.height, r.x, r.y, r.w, r.h);
    } else {
        menu_canvas_panel(c, r.x, r.y, r.w, r.h, radius, selected ? kItemSelected : kItemOther, selected ? 235 : 160);
    }
}

// Follows the cell each font draws: 10 x scale for a theme, otherwise the atlas cell of 9 x scale
// + 2, so scale 3 gives 30 or 29. Callers centre text vertically with it.
int glyph_height(const MenuCanvas& c, int scale) {
    return c.theme ? 10 * scale : 9 * scale + 2;
}

void draw_backdrop(const MenuCanvas& c, const u32* backdrop, int bw, int bh, int bstride) {
    const int W = c.width, H = c.height;
    if (backdrop && bw > 0 && bh > 0) {
        // A stride of 0 or less means rows without a gap.
        int row = bstride > 0 ? bstride : bw;
        for (int y = 0; y < H; ++y) {
            const u32* src = backdrop + static_cast<std::size_t>(y * bh / H) * row;
            u32* dst = c.pixels + static_cast<std::size_t>(y) * c.stride;
            for (int x = 0; x < W; ++x) dst[x] = src[x * bw / W];
        }
        return;
    }
    for (int y = 0; y < H; ++y) {
        // Without a backdrop a gradient fills the canvas, from (50,110,190) at the top to
        // (65,127,190) halfway down.
        u32 r = static_cast<u32>(50 + 30 * y / H), g = static_cast<u32>(110 + 35 * y / H), b = 190;
        u32 v = 0xFF000000u | (r << 16) | (g << 8) | b;
        std::fill(c.pixels + static_cast<std::size_t>(y) * c.stride, c.pixels + static_cast<std::size_t>(y) * c.stride + W,
                  v);
    }
}

void draw_logo(const MenuCanvas& c, int px, int pw) {
    const int H = c.height;
    int box_h = H * 27 / 100, box_w = pw * 90 / 100;
    // Fits the picture into the box in its own proportions: full width first, and if that is too
    // tall, full height. A 400 x 200 picture in a 529 x 194 box would be 264 high, so it becomes
    // 388 x 194.
    int w = box_w, h = box_w * c.picture_height / std::max(1, c.picture_width);
    if (h > box_h) {
        h = box_h;
        w = box_h * c.picture_width / std::max(1, c.picture_height);
    }
    int x0 = px + (pw - w) / 2, y0 = H * 9 / 100;
    for (int y = 0; y < h; ++y) {
        int dy = y0 + y;
        if (dy < 0 || dy >= c.height) continue;
        const u32* src = c.picture + static_cast<std::size_t>(y * c.picture_height / std::max(1, h)) * c.picture_width;
        for (int x = 0; x < w; ++x) {
            int dx = x0 + x;
            if (dx < 0 || dx >= c.width) continue;
            u32& d = c.pixels[static_cast<std::size_t>(dy) * c.stride + dx];
            d = menu_blend(src[x * c.picture_width / std::max(1, w)], d);
        }
    }
}

void draw_title(const MenuCanvas& c, const MenuState& st, int s) {
    const int W = c.width, H = c.height;
    if (st.page == kPageMain) {
        int px = panel_x(W, 0), pw = panel_w(W, 0);
        if (c.picture && c.picture_width > 0 && c.picture_height > 0) {
            draw_logo(c, px, pw);
            return;
        }
        const char* title = "PELLO QUEST";
        // Eleven characters, 12 x s apart, make 132 x s. They are drawn one by one because the
        // colour changes with each; the space uses up a colour too.
        int x = px + (pw - 132 * s) / 2;
        for (int i = 0; title[i]; ++i) {
            char letter[2] = {title[i], 0};
            shadowed(c, x + i * 12 * s, H * 16 / 100, letter, kTitleColours[i % 4], 2 * s);
        }
        menu_canvas_centred(c, 0, H * 24 / 100, "VORNAX CO-OP", kWhite, 2 * s);
        menu_canvas_centred(c, 0, H * 32 / 100, "MAIN MENU", kGold, s);
        return;
    }
    menu_canvas_centred(c, st.page, H * 16 / 100, menu_page_title(st.page), kGold, 2 * s);
}

// The largest scale from `from` down to 1 at which the text fits `room`.
int fitting_scale(const MenuCanvas& c, const char* text, int from, int room) {
    // Text too wide even at scale 1 still gets 1 and overruns the room.
    int scale = std::max(1, from);
    while (scale > 1 && menu_canvas_text_width(c, text, scale) > room) --scale;
    return scale;
}

void draw_binding_row(const MenuCanvas& c, const MenuState& st, int i, const MenuRect& r, int s) {
    (void)s;
    const bool row_selected = st.item == i;
    // The scale follows the row's height: 26 pixels give 24 / 11 = 2.
    int m = std::max(1, (r.h - 2) / 11);
    char name[80];
    menu_item_label(i, name, sizeof name);
    shadowed(c, r.x + 4, r.y + (r.h - glyph_height(c, m)) / 2, name, kRowName, m);
    const int n = r.w;
    // The name takes 31 percent and three cells share the rest: a row 1000 wide has cells at
    // offsets 310, 540 and 770, each 228 wide with a gap of 2.
    const int cw = (n - n * 31 / 100) / 3;
    for (int slot = 0; slot < 3; ++slot) {
        MenuRect cell{r.x + n * 31 / 100 + slot * cw, r.y, cw - 2, r.h};
        bool selected = row_selected && st.binding_slot == slot;
        item_box(c, cell, selected, 2);
        if (selected)
            for (int x = cell.x; x < cell.x + cell.w; ++x)
                if (x >= 0 && x < c.width && cell.y >= 0 && cell.y < c.height)
                    c.pixels[static_cast<std::size_t>(cell.y) * c.stride + x] = 0xFF5AE1C1u;
        const char* text = st.binding_texts[i][slot];
        // With a theme the prefix is skipped, which leaves more room for the rest; the stored text
        // is not changed.
        if (c.theme && (std::strncmp(text, "KEY ", 4) == 0 || std::strncmp(text, "PAD ", 4) == 0)) text += 4;
        int scale = fitting_scale(c, text, m, cell.w - 6);
        int tw = menu_canvas_text_width(c, text, scale);
        shadowed(c, cell.x + (cell.w - tw) / 2, cell.y + (cell.h - glyph_height(c, scale)) / 2, text,
                 selected ? kWhite : kItemText, scale);
    }
}

// The highlighted card (st.item) and the chosen file (st.save_slot) are separate: the first sets
// the fill and the title colour, the second the border colour and the SELECTED line.
void draw_slot_card(const MenuCanvas& c, const MenuState& st, int i, const MenuRect& r, int s) {
    const bool selected = st.item == i;
    if (c.theme) {
        const MenuPicture& p = selected ? c.theme->selected : c.theme->button;
        menu_canvas_frame(c, p.pixels.data(), p.width, p.height, r.x, r.y, r.w, r.h);
    } else {
        menu_canvas_dim(c, r.x, r.y, r.w, r.h, selected ? 95 : 60);
    }
    u32 border = st.save_slot == i ? 0xFFFFD84Du : 0xFFBBBBC9u;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            bool edge = x < r.x + s || x >= r.x + r.w - s || y < r.y + s || y >= r.y + r.h - s;
            if (edge && x >= 0 && y >= 0 && x < c.width && y < c.height)
                c.pixels[static_cast<std::size_t>(y) * c.stride + x] = border;
        }
    char text[32];
    std::snprintf(text, sizeof text, "FILE %c", 'A' + i);
    shadowed(c, r.x + 8 * s, r.y + 8 * s, text, selected ? kGold : kWhite, s);
    const SaveSlotSummary& slot = st.slots[i];
    u32 colour = kWhite;
    // Tested before exists, so a damaged file shows the warning whether or not exists is set.
    if (slot.damaged) {
        std::snprintf(text, sizeof text, "CHECK SAVE");
        colour = 0xFFFF8585u;
    } else if (slot.exists) {
        std::snprintf(text, sizeof text, "%d STARS", slot.stars);
    } else {
        std::snprintf(text, sizeof text, "NEW GAME");
    }
    shadowed(c, r.x + 8 * s, r.y + r.h / 2, text, colour, s);
    if (st.save_slot == i) shadowed(c, r.x + 8 * s, r.y + r.h - 12 * s, "SELECTED", kGold, s);
}

// i must be 3..5, as draw_item ensures: it picks the colour byte and indexes both tables.
void draw_slider(const MenuCanvas& c, const MenuState& st, int i, const MenuRect& r, int s) {
    static const char* const names[3] = {"Red", "Green", "Blue"};
    static const u32 fills[3] = {0xFFFF6F7Du, 0xFF58DBA5u, 0xFF65B9FFu};
    unsigned v = 0xFFFFFF;
    // An empty field counts as white. A half-typed value is read as it stands: FF gives 0x0000FF,
    // so red and green show 0 and blue 255.
    if (st.hex_color[0]) v = static_cast<unsigned>(std::strtoul(st.hex_color, nullptr, 16));
    int ch = i - 3;
    int value = static_cast<int>((v >> (16 - 8 * ch)) & 0xFF);
    shadowed(c, r.x + 8 * s, r.y + (r.h - glyph_height(c, s)) / 2, names[ch], kRowName, s);
    int tx = r.x + r.w * 27 / 100, tw = r.w * 55 / 100, th = 4 * s;
    int ty = r.y + (r.h - th) / 2;
    menu_canvas_panel(c, tx, ty, tw, th, 2 * s, 0x51627Au, 255);
    // Value 102 on a track of 400 fills 160. Value 0 gives no width, which menu_canvas_panel
    // ignores, while the knob is still drawn, centred on the end of the fill.
    int fw = tw * value / 255;
    menu_canvas_panel(c, tx, ty, fw, th, 2 * s, fills[ch] & 0xFFFFFFu, 255);
    menu_canvas_panel(c, tx + fw - 3 * s, r.y + (r.h - 10 * s) / 2, 6 * s, 10 * s, 3 * s, 0xF6F9FFu, 255);
    char num[8];
    std::snprintf(num, sizeof num, "%d", value);
    shadowed(c, r.x + r.w * 86 / 100, r.y + (r.h - glyph_height(c, s)) / 2, num, kWhite, s);
}

void draw_item(const MenuCanvas& c, const MenuState& st, int i, const MenuRect& r, int s, int bar_y) {
    const bool selected = st.item == i;
    item_box(c, r, selected, 5 * s);
    // Placed at the gliding bar_y, not the row's own y, so while moving it can lie over other
    // rows.
    if (selected) menu_canvas_panel(c, r.x, bar_y, 3 * s, r.h, 0, kBar, 255);
    if (st.page == kPageColors && i >= 3 && i <= 5) {
        draw_slider(c, st, i, r, s);
        return;
    }
    char label[80];
    menu_item_label(i, label, sizeof label);
    // The starting size shrinks until the label leaves 22 x s of width free and fits the row's
    // height: a row of 40 takes scale 4 at most. It stops at 1 even if the label is still too
    // wide.
    int scale = (st.page == kPageLobby || st.page == kPageColors) ? s : 2 * s;
    while (scale > 1 && (menu_canvas_text_width(c, label, scale) > r.w - 22 * s || 10 * scale > r.h)) --scale;
    int tw = menu_canvas_text_width(c, label, scale);
    int x = st.page == kPageMain ? r.x + 12 * s : r.x + (r.w - tw) / 2;
    shadowed(c, x, r.y + (r.h - glyph_height(c, scale)) / 2, label, selected ? kWhite : kItemText, scale);
}

void hint_line(const MenuCanvas& c, const MenuState& st, int s) {
    const int H = c.height;
    char hint[76] = "";
    int y = H * 80 / 100;
    switch (st.page) {
    case kPageMods: {
        int on_page = menu_mods_on_page();
        if (st.item < on_page) {
            // Four texts a page: item 1 of page 2 reads entry 9. Passing the text through %s keeps
            // a percent sign in it from being taken as a format, and it is cut to 75 characters.
            std::snprintf(hint, sizeof hint, "%s", st.mod_texts[4 * st.mod_page + st.item]);
            y = H * 22 / 100;
        }
        break;
    }
    case kPageTexturePacks: std::snprintf(hint, sizeof hint, "CAPTURE WHILE PLAYING, THEN EDIT THE PNGS"); break;
    case kPageControls:
        std::snprintf(hint, sizeof hint, "ENTER / CLICK: BIND   DELETE: CLEAR   LEFT / RIGHT: SLOT");
        y = H * 21 / 100;
        break;
    case kPageCamera:
        if (st.camera_mode == 3) std::snprintf(hint, sizeof hint, "Q/E: TURN  R: C-UP  F: OUT  V: PELLO/CIRROP");
        break;
    case kPageDisplay:
        if (st.item == 3) std::snprintf(hint, sizeof hint, "NEAR: FEWER OBJECTS   FAR: MORE OBJECTS");
        break;
    default: break;
    }
    if (hint[0]) menu_canvas_centred(c, st.page, y, hint, kHint, s);
    if (st.page == kPageColors) {
        const int W = c.width;
        int bw = W / 20, bh = H / 22, bx = W * 85 / 100, by = H * 16 / 100;
        unsigned v = 0xFFFFFF;
        if (st.hex_color[0]) v = static_cast<unsigned>(std::strtoul(st.hex_color, nullptr, 16));
        // The white box is larger by s on each side, which leaves a border around the sample
        // colour drawn over it.
        menu_canvas_panel(c, bx - s, by - s, bw + 2 * s, bh + 2 * s, 3 * s, 0xFFFFFFu, 255);
        menu_canvas_panel(c, bx, by, bw, bh, 2 * s, v & 0xFFFFFFu, 255);
    }
}

}  // namespace

// One step for each 384 x 256 of the canvas, the tighter axis deciding: 1280 x 720 gives min(3, 2)
// = 2.
int menu_text_scale(int width, int height) { return std::max(1, std::min(width / 384, height / 256)); }

MenuRect menu_item_rect(int W, int H, int page, int i) {
    MenuRect r{};
    // Insets the item W/30 from the panel's left edge, and the width gives up W/15 to leave about
    // the same on the right. At W 1280, page 0 gets x 84 and width 503.
    r.x = W / 30 + (page == 0 ? W / 30 : (W - W * 90 / 100) / 2);
    r.w = (page == 0 ? W * 46 / 100 : W * 90 / 100) - W / 15;
    const int p = std::max(2, H * 7 / 100);
    // Four fifths of the row step p, which leaves a gap between rows: at H 720, p is 50 and the
    // height 40.
    r.h = static_cast<int>((p * 4 * 0.4) / 2);
    int top = page == 0 ? 40 : page == 16 ? 24 : page == 7 ? 25 : 27;
    // top is the first row's place in percent of H: on page 0 at H 720, item 2 lies at 100 + 288 =
    // 388.
    r.y = i * p + top * H / 100;
    if (page == kPageControls) {
        int q = H / 25;
        // Canvases less than 250 high all use a step of 9; H 720 gives 28.
        if (q < 10) q = 9;
        r.y = H * 25 / 100 + i * q;
        r.h = q - 2;
    } else if (page == kPageLobby) {
        r.y = i * H * 5 / 100 + H * 27 / 100;
        r.h = H / 25;
    } else if (page == kPageColors) {
        r.y = i * H * 5 / 100 + H * 24 / 100;
        r.h = H / 25;
    } else if (page == kPageHost) {
        // The first three items are cards side by side and the rest form a column below them, so
        // item 3 starts that column at 49 percent.
        if (i >= 3) {
            r.y = (i - 3) * p + H * 49 / 100;
        } else {
            int s = menu_text_scale(W, H);
            int width = r.w;
            r.x = r.x + i * (width / 3);
            r.y = H * 27 / 100;
            r.w = width / 3 - 3 * s;
            r.h = H * 16 / 100;
        }
    }
    return r;
}

void menu_draw_page(const MenuCanvas& c, const MenuState& st, const char* message, const u32* backdrop, int bw, int bh,
                    int bstride) {
    const int W = c.width, H = c.height;
    // The drawing below relies on this check: draw_backdrop divides by W and H and writes whole
    // rows of W pixels without clipping.
    if (!c.pixels || !c.font8 || W < 1 || H < 1 || c.stride < W) return;
    const int s = menu_text_scale(W, H);

    draw_backdrop(c, backdrop, bw, bh, bstride);

    const int px = panel_x(W, st.page), pw = panel_w(W, st.page), py = H / 12, ph = H * 79 / 100;
    if (c.theme)
        menu_canvas_frame(c, c.theme->panel.pixels.data(), c.theme->panel.width, c.theme->panel.height, px, py, pw, ph);
    else
        menu_canvas_panel(c, px, py, pw, ph, 12 * s, 0x101724u, 205);

    draw_title(c, st, s);

    if (message) {
        menu_canvas_centred(c, st.page, H * 45 / 100, message, kWhite, s);
        menu_canvas_centred(c, st.page, H * 57 / 100, "PLEASE WAIT...", 0xFFEEEEEEu, s);
    } else {
        MenuRect target = menu_item_rect(W, H, st.page, st.item);
        // Each drawn frame covers 28 percent of the remaining way: from 100 to 200 the bar goes to
        // 128, then 148.16. After a change of page or height it jumps, since the old position
        // belongs to another layout.
        if (g_glide.page == st.page && g_glide.height == H)
            g_glide.y = g_glide.y + (target.y - g_glide.y) * 0.28;
        else
            g_glide.y = target.y;
        g_glide.page = st.page;
        g_glide.height = H;
        const int bar_y = static_cast<int>(g_glide.y);
        const int count = menu_item_count();
        for (int i = 0; i < count; ++i) {
            MenuRect r = menu_item_rect(W, H, st.page, i);
            // The first 14 items of this page have three binding cells each; those after them are
            // plain centred buttons.
            if (st.page == kPageControls && i < 14) {
                draw_binding_row(c, st, i, r, s);
            } else if (st.page == kPageControls) {
                item_box(c, r, st.item == i, 2);
                char label[80];
                menu_item_label(i, label, sizeof label);
                int tw = menu_canvas_text_width(c, label, s);
                shadowed(c, r.x + (r.w - tw) / 2, r.y + (r.h - glyph_height(c, s)) / 2, label, kWhite, s);
            } else if (st.page == kPageHost && i <= 2) {
                draw_slot_card(c, st, i, r, s);
            } else {
                draw_item(c, st, i, r, s, bar_y);
            }
        }
    }

    hint_line(c, st, s);

    if (st.now_playing[0]) {
        char line[64];
        std::snprintf(line, sizeof line, "MUSIC: %s", st.now_playing);
        shadowed(c, W * 52 / 100, H * 85 / 100, line, kWhite, s);
    }

    if (st.status[0])
        canvas_centred(c, H * 91 / 100, st.status, kStatus, s);
    else
        canvas_centred(c, H * 91 / 100,
                       st.editing ? "TYPE VALUE - ENTER: DONE" : "ARROWS: CHOOSE   ENTER: SELECT   ESC: BACK", kWhite,
                       s);
    canvas_centred(c, H * 96 / 100, "VORNAX CO-OP", kHint, s);
}

void menu_draw_frame(u32* picture, unsigned frame_counter, const char* message) {
    (void)frame_counter;
    if (!picture) return;
    MenuCanvas c{};
    c.pixels = picture;
    c.width = picture_width;
    c.height = picture_height;
    c.stride = PICTURE_STRIDE;
    menu_canvas_init(c);
    const MenuState& st = menu_state();
    // The backdrop is read as 512 x 384 with rows 512 apart; when it is null, draw_backdrop paints
    // its gradient.
    menu_draw_page(c, st, message, backdrop_latest_picture(), 512, 384, 512);
    // Called after the page, which would otherwise paint over it.
    if (st.page == kPageLobby) chat_overlay_draw(picture);
}

// Back to the -1 values, so the next draw places the bar without gliding.
void menu_draw_reset_for_test() { g_glide = Glide{}; }
