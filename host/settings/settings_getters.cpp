// One getter per host option. Each loads settings.json first; the options that
// testers and scripts force without touching the file read their environment
// switch once, cache the decision and answer from the cache afterwards.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/settings/settings_internal.h"
#include "platform/display.h"
#include "platform/env.h"

namespace {

// A switch read once: `value` stays -1 (undecided: the file answers) unless the
// switch was set and not empty.
struct CachedSwitch {
    bool read = false;
    int value = -1;
};

struct Caches {
    CachedSwitch render_scale, anti_aliasing, texture_filter, smooth_models, present_backend, present_filter, vsync,
        renderer, smooth_motion, frame_rate;
    // Zero-off and nonzero-on forms: -2 not read yet, -1 unset (the file), else 0/1.
    int name_tags = -2, adventure = -2, hd_textures = -2, improved_minimap = -2, save_menu_on_top = -2;
    bool aspect_read = false;
    double aspect = -1.0;
    bool minimap_read = false;
    double minimap_scale = -1.0;
    bool hd_dir_done = false, minimap_dir_done = false;
    std::string hd_dir, minimap_dir;
};

Caches g;
std::atomic<int> g_owner_sync{-1};

// The C library's decimal reading; false when there are no digits at all.
bool switch_long(const char* text, long& out) {
    char* stop = nullptr;
    out = std::strtol(text, &stop, 10);
    return stop != text;
}

bool switch_double(const char* text, double& out) {
    char* stop = nullptr;
    out = std::strtod(text, &stop);
    return stop != text;
}

// clamp(N): not a number gives 0; up to 0 gives 0; above N gives N.
int clamp_switch(const char* text, int high) {
    long v = 0;
    if (!switch_long(text, v) || v <= 0) return 0;
    return v > high ? high : static_cast<int>(v);
}

const Settings& loaded() {
    settings_load();
    return settings_record();
}

int clamp_override(CachedSwitch& c, const char* name, int high, int Settings::*field) {
    if (!c.read) {
        c.read = true;
        const char* v = env_get(name);
        if (v && v[0]) c.value = clamp_switch(v, high);
    }
    if (c.value >= 0) return c.value;
    return loaded().*field;
}

// Zero-off: set (even empty) gives 0 only for the exact text "0".
int zero_off_override(int& cache, const char* name, int Settings::*field) {
    if (cache == -2) {
        const char* v = env_get(name);
        cache = !v ? -1 : (std::strcmp(v, "0") == 0 ? 0 : 1);
    }
    return cache >= 0 ? cache : loaded().*field;
}

// Nonzero-on: set gives 0 for an empty value or the exact text "0", else 1.
int nonzero_on_switch(int& cache, const char* name) {
    if (cache == -2) {
        const char* v = env_get(name);
        cache = !v ? -1 : (v[0] == '\0' || std::strcmp(v, "0") == 0 ? 0 : 1);
    }
    return cache;
}

double aspect_rule(double a) {
    if (!(a > 0.0)) return 0.0;
    if (a < 1.0) return 1.0;
    return a > 4.0 ? 4.0 : a;
}

int frame_rate_rule(long rate) {
    if (rate < 60) return 0;
    return rate > 240 ? 240 : static_cast<int>(rate);
}

// Unless a self-test or a scene run is going. Asked for by the sprite pass
// for every sprite, so the two switches are looked up again only when the
// program has changed its environment since the last look.
int unless_test_run(int file_value) {
    // Generation in the high half, 1 + whether a test run is going in the low.
    static std::atomic<std::uint64_t> seen{~std::uint64_t{0}};
    const unsigned generation = env_generation();
    std::uint64_t word = seen.load(std::memory_order_relaxed);
    if (static_cast<unsigned>(word >> 32) != generation) {
        const bool test_run = env_present("VORNAX_WINDOW_SELFTEST") || env_present("VORNAX_SCENE_FRAMES");
        word = (std::uint64_t{generation} << 32) | (test_run ? 2u : 1u);
        seen.store(word, std::memory_order_relaxed);
    }
    return (word & 0xffffffffu) == 2u ? 0 : file_value;
}

// The switch's folder, else `format` under the asset root, else `leaf`.
std::string folder_under_asset_root(const char* override_name, const char* format, const char* leaf,
                                    std::size_t extra) {
    const char* v = env_get(override_name);
    if (v && v[0]) return v;
    const char* root = env_get("VORNAX_ASSET_ROOT");
    if (root && root[0] && std::strlen(root) + extra < kSettingsPathBuffer) {
        char path[kSettingsPathBuffer];
        std::snprintf(path, sizeof path, format, root);
        return path;
    }
    return leaf;
}

}  // namespace

void settings_reset_getter_caches() {
    g = Caches{};
    g_owner_sync.store(-1);
}

// ---- Getters with an environment override ----

int settings_render_scale() { return clamp_override(g.render_scale, "VORNAX_RENDER_SCALE", 4, &Settings::render_scale); }
int settings_anti_aliasing() {
    return clamp_override(g.anti_aliasing, "VORNAX_ANTI_ALIASING", 1, &Settings::anti_aliasing);
}
int settings_texture_filter() {
    return clamp_override(g.texture_filter, "VORNAX_TEXTURE_FILTER", 2, &Settings::texture_filter);
}
int settings_smooth_models() {
    return clamp_override(g.smooth_models, "VORNAX_SMOOTH_MODELS", 3, &Settings::smooth_models);
}
int settings_present_backend() {
    return clamp_override(g.present_backend, "VORNAX_PRESENT_BACKEND", 1, &Settings::present_backend);
}
int settings_present_filter() {
    return clamp_override(g.present_filter, "VORNAX_PRESENT_FILTER_D3D", 2, &Settings::present_filter);
}
int settings_vsync() { return clamp_override(g.vsync, "VORNAX_VSYNC", 1, &Settings::vsync); }
int settings_renderer() { return clamp_override(g.renderer, "VORNAX_RENDERER", 1, &Settings::renderer); }

int settings_smooth_motion() {
    CachedSwitch& c = g.smooth_motion;
    if (!c.read) {
        c.read = true;
        const char* v = env_get("VORNAX_SMOOTH_MOTION");
        long n = 0;
        if (v && v[0]) c.value = switch_long(v, n) && n != 0 ? 1 : 0;
    }
    return c.value >= 0 ? c.value : loaded().smooth_motion;
}

int settings_frame_rate() {
    CachedSwitch& c = g.frame_rate;
    if (!c.read) {
        c.read = true;
        const char* v = env_get("VORNAX_FRAME_RATE");
        if (v && v[0]) {
            long rate = 0;
            if (std::strlen(v) == 7 && ascii_iequal(v, "display")) rate = display_refresh_rate();
            else if (!switch_long(v, rate)) rate = 0;
            c.value = frame_rate_rule(rate);
        }
    }
    return c.value >= 0 ? c.value : loaded().frame_rate;
}

double settings_aspect() {
    if (!g.aspect_read) {
        g.aspect_read = true;
        const char* aspect = env_get("VORNAX_ASPECT");
        const char* wide = env_get("VORNAX_WIDESCREEN");
        double a = 0.0;
        if (aspect && aspect[0]) g.aspect = aspect_rule(switch_double(aspect, a) ? a : 0.0);
        else if (wide && wide[0]) g.aspect = std::strcmp(wide, "0") == 0 ? 0.0 : 16.0 / 9.0;
    }
    return g.aspect >= 0.0 ? g.aspect : loaded().aspect;
}

int settings_name_tags() { return zero_off_override(g.name_tags, "VORNAX_NAME_TAGS", &Settings::name_tags); }
int settings_adventure_enabled() {
    return zero_off_override(g.adventure, "VORNAX_ADVENTURE", &Settings::adventure_ghosts);
}

int settings_hd_textures() {
    int v = nonzero_on_switch(g.hd_textures, "VORNAX_HD_TEXTURES");
    return v >= 0 ? v : loaded().hd_textures;
}

int settings_improved_minimap() {
    int v = nonzero_on_switch(g.improved_minimap, "VORNAX_IMPROVED_MINIMAP");
    return v >= 0 ? v : unless_test_run(loaded().improved_minimap);
}

int settings_save_menu_on_top() {
    int v = nonzero_on_switch(g.save_menu_on_top, "VORNAX_SAVE_MENU_ON_TOP");
    return v >= 0 ? v : unless_test_run(loaded().save_menu_on_top);
}

int settings_movement_mod() {
    const char* v = env_get("VORNAX_MOVEMENT_MOD");
    if (v) return std::strcmp(v, "zumel") == 0 ? 1 : 0;
    return loaded().movement_mod;
}

// Asked for by every actor's BeforeRender, so the switch is looked up again only
// when the program has changed its environment since the last look (the value
// still follows every change, as a lookup on each call would).
int settings_object_view_distance() {
    // Generation in the high half, the decision + 1 in the low half (0: unset).
    static std::atomic<std::uint64_t> seen{~std::uint64_t{0}};
    const unsigned generation = env_generation();
    std::uint64_t word = seen.load(std::memory_order_relaxed);
    if (static_cast<unsigned>(word >> 32) != generation) {
        int decided = -1;
        if (const char* v = env_get("VORNAX_OBJECT_DISTANCE")) {
            long n = 0;
            decided = switch_long(v, n) && n >= 0 && n <= 4 ? static_cast<int>(n) : 0;
        }
        word = (std::uint64_t{generation} << 32) | static_cast<std::uint32_t>(decided + 1);
        seen.store(word, std::memory_order_relaxed);
    }
    const int decided = static_cast<int>(word & 0xffffffffu) - 1;
    return decided >= 0 ? decided : loaded().object_view_distance;
}

void settings_minimap_scale(int* numerator, int* denominator) {
    if (!g.minimap_read) {
        g.minimap_read = true;
        const char* v = env_get("VORNAX_MINIMAP_SCALE");
        double s = 0.0;
        if (v && v[0]) g.minimap_scale = switch_double(v, s) ? settings_round_minimap_scale(s) : 1.0;
    }
    const Settings& record = loaded();
    double scale = g.minimap_scale > 0.0 && !record.minimap_scale_set_at_run_time ? g.minimap_scale
                                                                                   : record.minimap_scale;
    int n = static_cast<int>(settings_round_minimap_scale(scale) * 128.0 + 0.5);
    n = (n + 2) & ~3;
    if (n < 128) n = 128;
    if (n > 4096) n = 4096;
    if (numerator) *numerator = n;
    if (denominator) *denominator = 256;
}

const char* settings_hd_textures_dir() {
    if (!g.hd_dir_done) {
        g.hd_dir = folder_under_asset_root("VORNAX_HD_TEXTURES_DIR", "%s/textures_hd", "textures_hd", 16);
        g.hd_dir_done = true;
    }
    return g.hd_dir.c_str();
}

const char* settings_minimap_dir() {
    if (!g.minimap_dir_done) {
        g.minimap_dir = folder_under_asset_root("VORNAX_MINIMAP_DIR", "%s/minimap", "minimap", 12);
        g.minimap_dir_done = true;
    }
    return g.minimap_dir.c_str();
}

int settings_owner_sync() {
    int v = g_owner_sync.load(std::memory_order_acquire);
    if (v < 0) {
        // Every thread that races here computes the same answer from the environment.
        const char* text = env_get("VORNAX_OWNER_SYNC");
        long n = 0;
        v = text && switch_long(text, n) && n != 0 ? 1 : 0;
        g_owner_sync.store(v, std::memory_order_release);
    }
    return v;
}

// ---- Getters of the file alone ----

int settings_camera_mode() { return loaded().camera_mode; }
int settings_swap_camera_turn() { return loaded().swap_camera_turn ? 1 : -1; }
int settings_run_mode() { return loaded().run_mode; }
int settings_run_button_key() { return loaded().run_button_key; }
int settings_run_button_pad() { return loaded().run_button_pad; }
int settings_key_binding(int index) {
    return index >= 0 && index < kSettingsKeyBindings ? loaded().key_bindings[index] : 0;
}
int settings_pad_binding(int index) {
    return index >= 0 && index < kSettingsPadBindings ? loaded().pad_bindings[index] : 0;
}
int settings_minigame_gap() { return loaded().minigame_gap; }
int settings_gap_peek() { return loaded().gap_peek; }
int settings_gapless_minigames() { return loaded().gapless_minigames; }
int settings_gap_fill_mode() { return loaded().gap_fill_mode; }
u32 settings_gap_color() { return loaded().gap_color; }
int settings_mouse_capture() { return loaded().mouse_capture; }
int settings_volume() { return loaded().volume; }
int settings_net_rollback() { return loaded().net_rollback; }
int settings_loves_me_character() { return loaded().loves_me_character; }
int settings_custom_palette() { return loaded().custom_palette; }
const char* settings_palette(int index) { return index >= 0 && index < 4 ? loaded().palettes[index] : ""; }
int settings_any_palette() {
    const Settings& s = loaded();
    for (const auto& name : s.palettes)
        if (name[0]) return 1;
    return 0;
}
int settings_dinnet_palette_index() { return loaded().dinnet_palette_index; }
int settings_menu_music() { return loaded().menu_music; }
int settings_menu_background() { return loaded().menu_background; }
int settings_menu_sounds() { return loaded().menu_sounds; }
const char* settings_menu_custom_song() { return loaded().menu_custom_song; }
const char* settings_menu_custom_background() { return loaded().menu_custom_background; }
int settings_voice_enabled() { return loaded().voice_enabled; }
const char* settings_voice_mic_device() { return loaded().voice_mic_device; }
int settings_voice_mic_index() { return loaded().voice_mic_index; }
int settings_voice_volume() { return loaded().voice_volume; }
int settings_voice_near_radius() { return loaded().voice_near_radius; }
int settings_voice_far_radius() { return loaded().voice_far_radius; }
unsigned settings_reload_generation() { return loaded().reload_generation; }

int settings_pad_layout_count() {
    settings_load();
    std::lock_guard<std::mutex> guard(settings_layout_lock());
    return settings_record().pad_layout_count;
}

int settings_pad_layout(int index, PadLayout* out) {
    settings_load();
    std::lock_guard<std::mutex> guard(settings_layout_lock());
    const Settings& s = settings_record();
    if (index < 0 || index >= s.pad_layout_count) return 0;
    if (out) *out = s.pad_layouts[index];
    return 1;
}
