// The presentation's state, shared by its units.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>

#include "hosting/types.h"

struct SDL_Window;

struct PresentSettings {
    bool loaded = false;
    int backend = 0;
    int filter = 0;
    int vsync = 0;
    int device_choice = -1;
    int fail_after = 0;
    int display_hz = 0;
    double refresh_ms = 1000.0 / 60.0;
};

struct PresentState {
    bool init_attempted = false;
    bool ready = false;
    bool failed = false;
    bool vsync_stood_down = false;
    bool frame_rate_line = false;
    bool summary_hook = false;
    // Pipeline.
    GLuint program = 0;        // nearest and smooth
    GLuint program_sharp = 0;
    bool covers_target = false;  // the last parameters' rectangle fills the target
    GLuint vertex_array = 0;
    GLuint params_buffer = 0;
    GLuint point_sampler = 0;
    GLuint linear_sampler = 0;
    // The window the context last drew to (the "swap chain") and its size.
    SDL_Window* target_window = nullptr;
    int target_w = 0, target_h = 0;
    int swap_interval = -1;
    // The upload texture and its size.
    GLuint texture = 0;
    int texture_w = 0, texture_h = 0;
    // Statistics.
    int pictures = 0;
    double upload_ms = 0, draw_ms = 0, present_ms = 0;
    int timed = 0;
    int watch_count = 0;
    double watch_interval = 0, watch_wait = 0, watch_budget = 0;
    double previous_present_ms = -1;
    // Offscreen path.
    GLuint off_fbo = 0, off_target = 0;
    int off_w = 0, off_h = 0;
    u32* off_readback = nullptr;
    int off_pictures = 0, off_checked = 0, off_over = 0;
    unsigned off_worst_rgb = 0, off_worst_alpha = 0, off_worst_boundary = 0;
    int off_worst_error = 0, off_tolerance = 0;
    bool off_bmp_line = false, off_first_check = false;
    bool rect_check_done = false;
    int swap_probe = 0;
};

PresentSettings& present_settings();
PresentState& present_state();
void present_settings_load();
// The one-time set-up of the card path; false when it failed. For a window
// (`window`) the card path stands aside on a software renderer unless the
// software device was asked for by name: the window's own surface shows the
// picture sooner there.
bool present_gpu_init(bool window);
// The upload of a picture into the texture and the draw of the quad into the
// bound framebuffer of width x height.
bool present_upload(const u32* pixels, int stride, int w, int h);
bool present_params(int x, int y, int w, int h, int target_w, int target_h, int source_w, int source_h, int filter);
void present_draw(GLuint framebuffer, int width, int height, int filter);
// The device context made current on a window; false when the device cannot
// draw to windows.
bool present_device_bind_window(SDL_Window* window);
double present_now_ms();
// A switch whose leading number is not 0.
bool present_switch_on(const char* name);
void present_gpu_release_objects();
void present_offscreen_summary();
void present_offscreen_release();
