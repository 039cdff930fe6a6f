// The band's inputs and the gapless decision.
#include "render/band/gap_inputs.h"

#include <cstdio>

#include "host/settings/settings.h"
#include "qvo/io/io.h"
#include "render/band/band_services.h"
#include "render/band/band_sprites.h"
#include "render/band/gap_band.h"
#include "render/window/dual_screen_layout.h"

namespace {

// Rebuilds the layout's band inputs only when something they depend on has changed.
// gap_layout_refresh compares the band rows, scene and settings generation with g_keys; on a
// difference it hands a new ScreenLayoutBand to the layout, selects the continuity and clears the
// edge state. It also sets a pending flag, which gap_layout_log consumes once the layout has been
// computed. The gapless functions keep no state: apart from the log line and the row count passed
// through, they answer with constants.
struct Keys {
    bool computed = false;
    int gap_rows = 0, scene = -1;
    unsigned generation = 0;
    bool pending_log = false;
    int game_gap = 0;
} g_keys;

// Bit 15 clear means engine A drives the lower screen. When io_range_held(1) is false the register
// is not read and the answer is false.
bool engine_a_lower_now() {
    if (!io_range_held(1)) return false;
    return (io_read(0x04000304, 2) & 0x8000u) == 0;
}

const char* fill_name(int mode) { return mode == 0 ? "solid" : mode == 2 ? "custom" : "ambient"; }

}  // namespace

int gapless_gap_rows() { return mg_framework_gap(); }

// The screen swap is handed out on every successful call but is not a key, so a swap alone leaves
// *changed false.
bool gap_layout_refresh(bool* engine_a_lower, int* game_gap, bool* changed) {
    *changed = false;
    const int G = gapless_gap_rows();
    const int scene = mg_current_scene_id();
    const unsigned generation = settings_reload_generation();
    // Until a minigame has run there is no band to describe and the layout
    // keeps its own inputs.
    if (!g_keys.computed && G == 0 && scene < 0) return false;
    *engine_a_lower = engine_a_lower_now();
    *game_gap = G;
    g_keys.game_gap = G;
    // Rows depend on whether G is zero, not on its size: G 48 and G 92 both give 32, so going from
    // one to the other does not rebuild the band.
    const int rows = settings_minigame_gap() && G != 0 ? 32 : 0;
    if (g_keys.computed && rows == g_keys.gap_rows && scene == g_keys.scene && generation == g_keys.generation)
        return true;
    *changed = true;
    g_keys.computed = true;
    g_keys.gap_rows = rows;
    g_keys.scene = scene;
    g_keys.generation = generation;
    const int mode_setting = settings_gap_fill_mode();
    const int mode = mode_setting == 0 ? 0 : mode_setting == 2 ? 2 : 1;
    const bool peek = settings_gap_peek() != 0;
    ScreenLayoutBand band;
    band.gap_rows = rows;
    band.fill_mode = mode;
    band.fill_colour = 0xFF000000u | (settings_gap_color() & 0xFFFFFFu);
    band.peek = peek;
    // A peek needs the art even under a solid or ambient fill; with 0 rows the pointer stays null.
    band.gap_art = rows != 0 && (peek || mode == 2) ? gap_art_load(scene, rows, mode == 2) : nullptr;
    band.engine_a_lower = *engine_a_lower;
    band.game_gap = G;
    screen_layout_set_band(band);
    gap_continuity_select(scene);
    // Edge colours smoothed under the previous inputs must not run on into the new layout.
    gap_band_reset();
    // A new scene without a gap also drops a line still waiting to be logged.
    g_keys.pending_log = G != 0;
    return true;
}

void gap_layout_log(const ScreenLayout& l) {
    if (!g_keys.pending_log) return;
    g_keys.pending_log = false;
    const int G = g_keys.game_gap;
    char suffix[64] = "";
    if (l.gap_rows == 0)
        std::snprintf(suffix, sizeof suffix, " (MinigameGap off: layout uses 0)");
    else if (l.gap_rows != G)
        std::snprintf(suffix, sizeof suffix, " (ONE HINGE: the layout draws %d)", l.gap_rows);
    std::fprintf(stderr, "[gap] scene %d, G %d QV rows%s -> band %d host rows, image %dx%d, fill %s, peek %s, art %s\n",
                 g_keys.scene, G, suffix, l.band_height, l.image_width, l.image_height, fill_name(l.fill_mode),
                 l.peek ? "ON" : "off", l.gap_art ? "loaded" : "none");
}

void gapless_scene_mode() {
    const int scene = mg_current_scene_id();
    if (!settings_gapless_minigames())
        std::fprintf(stderr,
                     "[gapless] scene %d: off (GaplessMinigames is false) -- the QV screen gap is simulated, which is the game\n",
                     scene);
    else
        std::fprintf(stderr,
                     "[gapless] scene %d: UNSUPPORTED -- GaplessMinigames is on, but this minigame is not one the port has proven gapless, so its screen gap is left simulated\n",
                     scene);
}

void gapless_carry_objects() {}
bool gapless_active() { return false; }
bool gapless_carry_active() { return false; }
int gapless_carry_count() { return 0; }
int gapless_obj_shift() { return 0; }
