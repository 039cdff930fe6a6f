// The per-frame screen composition, the sub screen's bring-up, its TAB switch
// and its report, and the frame loop's entry points for them.

#include "render/twod/screen_compose.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "render/capture/bitmap_writer.h"
#include "render/capture/display_capture.h"
#include "render/picture/picture_geometry.h"
#include "render/twod/engb.h"
#include "render/twod/screen_probes.h"
#include "render/twod/star_save_dialog.h"
#include "render/twod/twod.h"
#include "render/twod/twod_internal.h"
#include "render/twod/twod_memory.h"
#include "render/twod/stage_graphics_services.h"
#include "render/twod/twod_services.h"

using namespace twod;

namespace {

// State shared by the steps below: the scanned-out sub picture, the switches set at bring-up, the
// panel rectangle of the last inset draw and what the trace last printed. panel_drawn belongs to
// one frame and is cleared as each composition begins; ready, once set, stays set.
struct Compose {
    u32 sub[kQvCells] = {};
    bool panel_on = true;
    bool ready = false;
    bool panel_drawn = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool clear_composed = false, clear_up = false;
    int sub_scale = 0;  // 0 until read
    long compositions = 0;
    bool selftests_done = false;
    void* window = nullptr;
    bool no_interactive = true, no_focus_gate = false;
    bool tab_was_down = false;
    bool bring_up_done = false;
    // The star-save dialog state the last "[compose]" line showed (none yet).
    bool traced = false;
    int traced_flag = 0, traced_step = 0, traced_selected = 0;
    bool traced_composed = false;
};

// The one instance is allocated on first use and not freed, so pointers into its picture stay
// valid until the process ends.
Compose& cs() {
    static Compose* c = new Compose();
    return *c;
}

// A set number is clamped to 1..4, so 9 becomes 4. The result can't be 0, which
// screen_compose_frame takes to mean that the scale has not been read yet.
int read_sub_scale() {
    if (!switch_nonempty("VORNAX_SUB_SCALE")) return 2;
    return static_cast<int>(std::clamp(switch_number("VORNAX_SUB_SCALE", 2), 1L, 4L));
}

// Chooses which of two places uploads the sprite shadows: oam_load_early, or screen_compose_frame
// after the sub scan-out. It is read once so that both places agree for the whole process.
bool oam_load_late() {
    static const bool late = switch_number("VORNAX_OAM_LOAD_LATE", 0) != 0;
    return late;
}

// The game's 2D register flush: layer masks, scroll registers and the
// minimap's affine set.
void register_flush() {
    // Both control words are read first and only bits 8-12 are replaced, which keeps the BG mode
    // and the other display bits.
    u32 d = reg32(0x04000000);
    u32 db = reg32(0x04001000);
    // A forced mask of 0 or more replaces the game's own mask for engine B; an absent switch or a
    // negative number leaves the game's mask in use. A mask of 0x18 becomes 0x1800, which is BG3
    // and the sprites.
    static const long forced = switch_nonempty("VORNAX_SUB_LAYERS") ? switch_number("VORNAX_SUB_LAYERS", -1) : -1;
    const u32 sub_mask = forced >= 0 ? static_cast<u32>(forced) : game_display_layer_mask(1);
    db = (db & ~0x1F00u) | (sub_mask & 0x1F) << 8;
    d = (d & ~0x1F00u) | static_cast<u32>(game_display_layer_mask(0) & 0x1F) << 8;
    io_write(0x04001000, db, 4);
    io_write(0x04000000, d, 4);
    for (int engine = 0; engine < 2; ++engine)
        for (int bg = 0; bg < 4; ++bg) {
            // With DISPCNT bit 3 set, engine A's BG0 carries the 3D picture, so the 2D scroll
            // shadow must not be written over its register.
            if (engine == 0 && bg == 0 && (d & 8)) continue;
            int h = 0, v = 0;
            game_bg_scroll_shadow(engine, bg, &h, &v);
            // One 32-bit write sets both scroll registers of a layer, horizontal in the low half
            // and vertical in the high half. Each is cut to 9 bits, so a scroll of -1 is written
            // as 0x1FF.
            const u32 word = static_cast<u32>(v & 0x1FF) << 16 | static_cast<u32>(h & 0x1FF);
            io_write((engine ? 0x04001010u : 0x04000010u) + 4u * static_cast<u32>(bg), word, 4);
        }
    minimap_vblank_update();
}

// VORNAX_SWAP_TRACE: one line whenever the star-save dialog's flag, step or
// selected button, or whether it is composed into this picture, changes.
void swap_trace(Compose& c, int width, int height) {
    static const bool on = switch_present("VORNAX_SWAP_TRACE");
    if (!on) return;
    ClearDialogState d;
    // When the state can't be fetched, a default one stands in, so the comparison below works on
    // defined values.
    if (!clear_dialog_state(&d)) d = ClearDialogState{};
    // The first call gets past this test because traced is still false. A change of picture size
    // alone prints nothing.
    if (c.traced && d.flag == c.traced_flag && d.step == c.traced_step && d.selected == c.traced_selected &&
        c.clear_composed == c.traced_composed)
        return;
    c.traced = true;
    c.traced_flag = d.flag;
    c.traced_step = d.step;
    c.traced_selected = d.selected;
    c.traced_composed = c.clear_composed;
    const ClearComposeLayout& l = clear_compose_layout();
    std::fprintf(stderr,
                 "[compose] f%d f20c=%d f2d4=%d f2e0=%d composed=%d picture %dx%d text 0,%d %dx%d from row %d  plates %d,%d %dx%d (%d/%d)  coins 0,%d %dx%d from row %d\n",
                 static_cast<int>(c.compositions), d.flag, d.step, d.selected, c.clear_composed ? 1 : 0, width, height,
                 l.text_to, width, l.text_height, l.text_from, l.plates_x, l.plates_y, l.plates_width, l.plates_height,
                 l.num, l.den, l.coin_to, width, l.coin_height, l.coin_from);
    std::fflush(stderr);
}

}  // namespace

// The improved minimap exists only in the inset layout, layout 0; the setting has no effect in the
// stacked one.
bool improved_minimap_live() { return settings_improved_minimap() != 0 && dual_screen_layout() == 0; }

// Does nothing under the late switch, since screen_compose_frame then makes the upload itself.
void oam_load_early() {
    if (!oam_load_late()) oam_upload_shadows();
}

// Unlike sub_screen_last_picture, this returns the buffer before anything was scanned out too; it
// is all zero then, so check sub_picture_is_ready first.
const u32* sub_picture() { return cs().sub; }
bool sub_picture_is_ready() { return cs().ready; }
bool sub_panel_on() { return cs().panel_on; }
bool no_interactive_window() { return cs().no_interactive; }
// While the panel is off this still returns the last picture that was scanned out.
const u32* sub_screen_last_picture() { return cs().ready ? cs().sub : nullptr; }

// Each output pointer may be null. When the result is false the rectangle is the one of an earlier
// draw, or zeros, and must not be used for this frame.
bool sub_panel_drawn(int* x0, int* y0, int* x1, int* y1) {
    const Compose& c = cs();
    if (x0) *x0 = c.x0;
    if (y0) *y0 = c.y0;
    if (x1) *x1 = c.x1;
    if (y1) *y1 = c.y1;
    return c.panel_drawn;
}

void screen_compose_frame(u32* picture, int width, int height) {
    Compose& c = cs();
    // Cleared before any early return, so a frame without the inset panel can't mark the previous
    // frame's rectangle in the brightness mask.
    c.panel_drawn = false;
    // The probes run ahead of the register flush and the capture, so they report the registers and
    // OAM as the frame arrived.
    screens_probe();
    obj_parity_probe();
    // The 0 in sub_scale marks the first composition, which also installs the sprite classifier;
    // neither is done again.
    if (!c.sub_scale) {
        c.sub_scale = read_sub_scale();
        sub_obj_classifier_set(camera_button_tile_class);
    }
    const MinimapPanel panel = minimap_geometry(width, height, c.sub_scale);
    clear_compose_geometry(width, height);
    c.clear_up = clear_screen_up();
    c.clear_composed = clear_compose_active();
    ++c.compositions;
    swap_trace(c, width, height);
    const bool inset = dual_screen_layout() == 0;
    // The self-tests wait for the first frame in the inset layout and then run once, so a process
    // that stays in the stacked layout never runs them.
    if (inset && !c.selftests_done) {
        c.selftests_done = true;
        minimap_inset_selftest(width, height);
        clear_compose_selftest();
    }
    const bool improved = improved_minimap_live();
    // Set again each frame and before the scan-out, because the setting and the layout can change
    // between frames. Since improved already implies the inset layout, the frame is switched on
    // exactly when improved is false.
    sub_layer_suppress_set(improved ? 0x400 : 0);
    sub_picture_frame_set(!improved || !inset);

    const int answer = enga_display_answer();
    if (answer) register_flush();
    capture_bank_follow();
    display_capture(picture, width, height);
    // The flush and the capture come first so that engine B is scanned out with this frame's layer
    // masks and scroll values.
    if (c.panel_on) ppu_scanout_sub(c.sub);
    // In late mode the upload follows the scan-out, so the sub picture above was drawn from the
    // OAM contents that were there before it. It also stands ahead of the panel test, so sprites
    // keep loading while the panel is off.
    if (answer && oam_load_late()) oam_upload_shadows();
    if (!c.panel_on) return;
    // The star-save dialog takes the panel's place. panel_drawn stays false, so no rectangle is
    // marked for the brightness effect.
    if (inset && c.clear_composed) {
        clear_compose_draw(picture, width, height);
    } else if (inset) {
        // Drawing goes from back to front: backing, map, plaque and handle, then the arrows. A
        // later step writes over an earlier one.
        if (improved) minimap_panel_draw_back(picture, width, height);
        sub_picture_blit(c.sub, picture, width, height, panel.map_x, panel.map_y, panel.map_num, panel.map_den);
        // The rectangle reaches at least one pixel past the map on each side, or as far as the
        // improved panel's overhang. With map_x 100, map_width 200 and overhangs of 6 it spans 94
        // to 306; without the improved panel, 99 to 301.
        c.x0 = panel.map_x - std::max(1, improved ? panel.overhang_left : 0);
        c.y0 = panel.map_y - std::max(1, improved ? panel.overhang_top : 0);
        c.x1 = panel.map_x + panel.map_width + std::max(1, improved ? panel.overhang_right : 0);
        c.y1 = panel.map_y + panel.map_height + std::max(1, improved ? panel.overhang_bottom : 0);
        c.panel_drawn = true;
        if (improved) {
            minimap_plaque_draw(picture, width, height);
            minimap_handle_draw(picture, width, height);
        }
        minimap_arrows_draw(picture, width, height, panel.map_x, panel.map_y, panel.map_width, panel.map_height);
    }
    c.ready = true;
    bg2_trace(c.compositions);
    static const long dump_at = switch_nonempty("VORNAX_SUB_DUMP") ? switch_number("VORNAX_SUB_DUMP", -1) : -1;
    // The test is for equality, so one frame at most is dumped. Frames with the panel off are
    // counted but return earlier, so a number that falls on one of them writes no file.
    if (dump_at >= 0 && c.compositions == dump_at) {
        if (sub_screen_bmp_write("sub_screen.bmp", c.sub))
            std::fprintf(stderr, "[sub] wrote sub_screen.bmp at frame %d (DISPCNT_B %08x, mask %02x, BG3CNT %04x)\n",
                         static_cast<int>(c.compositions), reg32(0x04001000), game_display_layer_mask(1),
                         reg16(0x0400100E));
        else
            std::fprintf(stderr, "[sub] sub_screen.bmp could not be written at frame %d\n",
                         static_cast<int>(c.compositions));
    }
}

void screen_compose_pass(u32* picture, int width, int height) {
    if (!picture || !memory_ready()) return;
    screen_compose_frame(picture, width, height);
    const Compose& c = cs();
    // The panel has to be marked before the brightness effect runs, as the effect would otherwise
    // start without this frame's rectangle.
    if (c.panel_drawn) brightness_mask_mark_rect(c.x0, c.y0, c.x1, c.y1);
    enga_brightness_apply(picture, width, height);
}

// ---- the frame loop's entry points ----

// A scene frame's sub screen: the same pass the level's frame loop runs, once,
// right after engine A's compose. In the inset layout this is where the panel
// is placed; in the stacked layout the scene's presenter builds the stacked
// image afterwards from the sub picture scanned out here, without composing a
// second time.
void subscreen_scene_present(u32* picture, int width, int height) { screen_compose_pass(picture, width, height); }

void subscreen_compose_layers(u32* picture) {
    // Takes the same steps as screen_compose_pass at the global picture size, but leaves the
    // brightness effect to subscreen_compose_finish.
    if (!picture || !memory_ready()) return;
    screen_compose_frame(picture, picture_width, picture_height);
    const Compose& c = cs();
    if (c.panel_drawn) brightness_mask_mark_rect(c.x0, c.y0, c.x1, c.y1);
}

u32* subscreen_compose_finish(u32* picture) {
    // Call this once after subscreen_compose_layers in the same frame: it relies on the panel
    // marked there, and each call runs the brightness effect again.
    if (picture && memory_ready()) enga_brightness_apply(picture, picture_width, picture_height);
    if (dual_screen_layout() == 0) return nullptr;
    return stacked_image_compose(picture);
}

u32* subscreen_compose(u32* picture) {
    subscreen_compose_layers(picture);
    return subscreen_compose_finish(picture);
}

void subscreen_place(int* x, int* y) {
    const ScreenLayout& l = screen_layout_get();
    if (x) *x = l.screen_x;
    // The main screen starts at the top row of the composed image in either layout, so only x
    // comes from the layout.
    if (y) *y = 0;
}

void subscreen_size(int* width, int* height, int* stride) {
    const ScreenLayout& l = screen_layout_get();
    if (width) *width = l.screen_width;
    if (height) *height = l.screen_height;
    // The stride is the row length of the whole composed image, which need not equal the width of
    // the main screen.
    if (stride) *stride = l.image_width;
}

// ---- bring-up, TAB and the report ----

void sub_screen_bring_up(void* window, int zoom) {
    Compose& c = cs();
    c.window = window;
    layout_set_fallback_zoom(std::max(zoom, 1));
    // Each bring-up sets the panel from the switch again and so discards earlier TAB flips.
    c.panel_on = !switch_nonempty("VORNAX_SUB_PANEL") || switch_number("VORNAX_SUB_PANEL", 1) != 0;
    c.no_interactive = switch_present("VORNAX_WINDOW_SELFTEST") || !window;
    c.no_focus_gate = switch_present("VORNAX_INPUT_NOFOCUSGATE");
    if (memory_ready()) {
        // POWCNT1 bit 15 puts engine A on the upper screen; the other bits are kept.
        io_write(0x04000304, static_cast<u32>(io_read(0x04000304, 2)) | 0x8000u, 2);
        // 0x100 is 1.0 in the 8.8 format of the BG2 and BG3 matrices. Offsets 0 and 6 are the
        // diagonal; the two terms between them are left as they are.
        for (u32 bg : {0x04001020u, 0x04001030u}) {
            io_write(bg, 0x100, 2);
            io_write(bg + 6, 0x100, 2);
        }
    }
    std::printf("[sub] dual OAM armed (data_0209e660 = %u)\n", render_overlay_flag_clear());
    oam_hide_all();
    std::printf("[sub] panel %s (TAB toggles, VORNAX_SUB_PANEL=0 to start off)\n", c.panel_on ? "on" : "off");
    if (c.bring_up_done) std::printf("[sub] hw bring-up was already armed; re-armed idempotently\n");
    c.bring_up_done = true;
}

void subscreen_setup(void* window, int scale) {
    // The bring-up goes first so that the report shows the registers it has just written.
    sub_screen_bring_up(window, scale);
    sub_screen_report();
}

namespace {

// TAB flips the inset panel on its press edge; a TAB held while the window was
// in the background does not count.
void tab_step(Compose& c) {
    if (c.no_interactive || dual_screen_layout() != 0 || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (!c.no_focus_gate && c.window && !input_window_has_focus()) {
        // Counting TAB as down while out of focus means a key still held on return makes no press
        // edge. It must be seen released in focus before the next press flips the panel.
        c.tab_was_down = true;
        return;
    }
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    // The key array is indexed only after SDL's own count shows that it reaches TAB.
    const bool down = keys && SDL_SCANCODE_TAB < count && keys[SDL_SCANCODE_TAB];
    if (down && !c.tab_was_down) c.panel_on = !c.panel_on;
    c.tab_was_down = down;
}

}  // namespace

void sub_panel_frame_input() {
    static bool first = true;
    oam_check_frame();
    if (first) {
        first = false;
        if (switch_nonzero_on("VORNAX_OAM_WALK_PROBE")) oam_walk_probe();
    }
    // TAB is handled before the stylus, so a flip already holds for this frame's touch.
    tab_step(cs());
    stylus_touch_frame();
    touch_client_probe();
}

void sub_screen_bg_setup() {
    game_2d_engine_defaults();
    if (memory_ready()) {
        const u32 d = reg32(0x04000000);
        // Bits 27-29 are engine A's screen base in 64 KB steps; clearing the upper two and setting
        // the lowest gives step 1.
        io_write(0x04000000, (d & ~0x30000000u) | 0x08000000u, 4);
        static const long mode = switch_nonempty("VORNAX_SUB_BGMODE") ? switch_number("VORNAX_SUB_BGMODE", 3) : 3;
        const u32 db = reg32(0x04001000);
        // Sets the BG mode, display mode 1 for normal graphics and bit 30 for the BG extended
        // palettes, and clears the sprite mapping bits. If the other bits are zero, the default
        // mode 3 gives 0x40010003.
        io_write(0x04001000,
                 (db & ~(0x10u | 0x00300000u | 7u | 0x00030000u)) | (static_cast<u32>(mode) & 7u) | 0x00010000u |
                     0x40000000u,
                 4);
    }
    // Stands before the early return below, so the mask is set even when the graphics load is
    // skipped.
    game_display_layer_mask_set(1, 0x18);
    static const bool no_gfx2d = switch_nonzero_on("VORNAX_NO_GFX2D");
    if (no_gfx2d) return;
    static const bool preintro = switch_nonzero_on("VORNAX_GFX2D_PREINTRO");
    const int n = sub_screen_graphics_number();
    u8& flags = game_graphics_flag_byte();
    const u8 saved = flags;
    if (preintro) flags = static_cast<u8>(flags & ~0x80u);
    Stage::LoadGraphics2D(0, n);
    // Only bit 7 is restored; whatever the load did to the other bits stays. With 0x85 saved the
    // load starts from 0x05, and if it leaves 0x07 the result is 0x87.
    if (preintro) flags = static_cast<u8>((flags & ~0x80u) | (saved & 0x80u));
    std::printf("[sub] Stage::LoadGraphics2D(0, %d) done, layer mask data_0209d454 = %02x\n", n,
                game_display_layer_mask(1));
}

void sub_screen_report() {
    if (!memory_ready()) return;
    const u32 d = reg32(0x04001000);
    // Gives the layer's digit when its enable bit is set, else a dash: 0x1800 prints "---3" with
    // OBJ y.
    auto bg = [&](int n) { return (d & (0x100u << n)) ? static_cast<char>('0' + n) : '-'; };
    std::printf("[sub] DISPCNT_B %08x: mode %u, dispmode %u, BG %c%c%c%c OBJ %c, extpal %c, win %c%c\n", d, d & 7,
                (d >> 16) & 3, bg(0), bg(1), bg(2), bg(3), (d & 0x1000) ? 'y' : '-', (d & 0x40000000u) ? 'y' : '-',
                (d & 0x2000) ? '0' : '-', (d & 0x4000) ? '1' : '-');
    for (int n = 0; n < 4; ++n) {
        // The character base counts in 16 KB steps and the screen base in 2 KB steps. A value of
        // 0x0504 prints char 06204000 and screen 06202800.
        const u16 cnt = reg16(0x04001008 + 2u * static_cast<u32>(n));
        std::printf("[sub] BG%dCNT %04x: prio %u, char %08x, screen %08x, %s, size %u\n", n, cnt, cnt & 3u,
                    0x06200000u + ((cnt >> 2) & 15u) * 0x4000u, 0x06200000u + ((cnt >> 8) & 31u) * 0x800u,
                    (cnt & 0x80) ? "8bpp" : "4bpp", cnt >> 14);
    }
    const struct {
        const char* name;
        u32 base, size;
    } regions[] = {{"BG VRAM  ", 0x06200000, 131072}, {"OBJ VRAM ", 0x06600000, 131072},
                   {"BG pltt  ", 0x05000400, 512},    {"OBJ pltt ", 0x05000600, 512},
                   {"BG extpal", 0x06898000, 32768},  {"sub OAM  ", 0x07000400, 1024}};
    for (const auto& r : regions) {
        u32 nonzero = 0;
        for (u32 i = 0; i < r.size; ++i) nonzero += mem8(r.base + i) != 0;
        std::printf("[sub] %s %08x: %u/%u bytes nonzero\n", r.name, r.base, nonzero, r.size);
    }
    for (u32 base : {0x07000000u, 0x07000400u}) {
        u32 zero = 0, parked = 0, placed = 0;
        for (u32 e = 0; e < 128; ++e) {
            const u16 a0 = mem16(base + e * 8), a1 = mem16(base + e * 8 + 2), a2 = mem16(base + e * 8 + 4);
            // An all-zero entry is not hidden: it describes a small sprite of tile 0 at the top
            // left. Such entries are therefore counted apart from those parked at y 192, the first
            // row below the screen.
            if (!a0 && !a1 && !a2)
                ++zero;
            else if ((a0 & 0xFF) == 0xC0)
                ++parked;
            else
                ++placed;
        }
        std::printf("[sub] OAM %s %08x: %u all-zero, %u parked (y=192), %u placed\n", base == 0x07000000u ? "A" : "B",
                    base, zero, parked, placed);
    }
    // Colours hold five bits each with red lowest, so 7c1f prints as r31 g0 b31.
    const u16 bd = mem16(0x05000400);
    std::printf("[sub] backdrop = sub BG pltt[0] = %04x (r%u g%u b%u)\n", bd, bd & 31u, (bd >> 5) & 31u,
                (bd >> 10) & 31u);
}
