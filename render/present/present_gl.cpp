// The graphics-card path: settings, set-up, upload, the quad and the present,
// VSync and its stand-down rules, the statistics and the exit summary.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "host/settings/settings.h"
#include "platform/display.h"
#include "platform/env.h"
#include "render/present/present.h"
#include "render/present/present_internal.h"

namespace {

// Filled once by present_settings_load. After that present_picture can still clear vsync when
// waiting for the monitor slows the game.
PresentSettings g_settings;
// Holds the OpenGL object names, the failed flag, the swap interval last set and the running sums.
// The other units reach it by reference through present_state, so a change made there is seen here
// at once.
PresentState g_state;

// Draws the quad without vertex data: gl_VertexID 0 to 3 gives the corners (0,0), (1,0), (0,1),
// (1,1), in triangle strip order. rect holds the left, top, right and bottom edges in clip space,
// so uv (0,0), the first uploaded row, lands at the top left.
const char* const kVertexShader = R"(#version 330 core
layout(std140) uniform PresentParams { vec4 rect; vec4 texsize; vec4 dstsize; };
out vec2 uv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    uv = corner;
    gl_Position = vec4(rect.xy + corner * (rect.zw - rect.xy), 0.0, 1.0);
}
)";

// The pixel stage: nearest and smooth sample at the coordinate as it is (the
// sampler makes the difference); sharp first moves the coordinate so texels
// stay flat, blended over at most one destination pixel at each edge. The two
// are separate programs, so the plain one stays a straight texture read that
// a software renderer can run on its fast path. The texture has one level, so
// every read is at level 0.
const char* const kPixelShaderPlain = R"(#version 330 core
layout(std140) uniform PresentParams { vec4 rect; vec4 texsize; vec4 dstsize; };
uniform sampler2D src;
in vec2 uv;
out vec4 colour;
void main() {
    colour = texture(src, uv);
}
)";

// s is the whole-number scale and h the half-width of a texel's flat zone. At 2.5 times, s = 2 and
// h = 0.25. A pixel at p = 2.2 has f = -0.3, which leaves f2 = -0.05 and a read at 2.4: 90% of
// texel 2 and 10% of texel 1. At p = 2.6 the read falls on the centre, 2.5, with no blend. The
// blending itself comes from the linear sampler.
const char* const kPixelShaderSharp = R"(#version 330 core
layout(std140) uniform PresentParams { vec4 rect; vec4 texsize; vec4 dstsize; };
uniform sampler2D src;
in vec2 uv;
out vec4 colour;
void main() {
    vec2 s = max(floor(dstsize.xy / texsize.xy), vec2(1.0));
    vec2 p = uv * texsize.xy;
    vec2 i = floor(p);
    vec2 f = p - i - 0.5;
    vec2 h = 0.5 - 0.5 / s;
    vec2 f2 = f - clamp(f, -h, h);
    colour = texture(src, (i + f2 * s + 0.5) * texsize.zw);
}
)";

// Indexed by the filter setting, which present_settings_load clamps to 0..2.
const char* const kFilterNames[] = {"nearest", "smooth", "sharp"};

// Returns 0 when the shader does not compile, having deleted it; otherwise the caller owns the
// shader.
GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    if (!shader) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A bound sampler object overrides the filter and wrap settings of the texture itself, so the one
// picture texture can be read nearest or linear without being changed. Clamping to the edge keeps
// the linear filter from blending in the opposite border.
GLuint make_sampler(GLint filter) {
    GLuint s = 0;
    glGenSamplers(1, &s);
    if (!s) return 0;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, 3.402823466e+38f);
    return glGetError() == GL_NO_ERROR ? s : 0;
}

// Used while the pipeline is half built. The exit hook that normally releases the objects is not
// registered until pipeline_create succeeds, so what exists so far is released here.
void pipeline_fail(const char* reason) {
    present_fail(reason, false, 0);
    present_gpu_release_objects();
}

// The caller keeps vs, because both programs are linked from the same vertex shader. Returns 0 on
// failure with nothing left to delete.
GLuint link(GLuint vs, const char* pixel_source) {
    GLuint ps = compile(GL_FRAGMENT_SHADER, pixel_source);
    if (!ps) return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    // Deleting an attached shader just marks it: OpenGL keeps it until the program goes, so the
    // link result is unaffected.
    glDeleteShader(ps);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool pipeline_create() {
    PresentState& st = g_state;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    if (!vs) {
        pipeline_fail("the vertex shader would not load");
        return false;
    }
    st.program = link(vs, kPixelShaderPlain);
    st.program_sharp = st.program ? link(vs, kPixelShaderSharp) : 0;
    glDeleteShader(vs);
    if (!st.program || !st.program_sharp) {
        pipeline_fail("the pixel shader would not load");
        return false;
    }
    // Block bindings and sampler uniforms belong to a program, so both programs need them set.
    // With the block at binding point 0 and src at texture unit 0 in both, present_draw can switch
    // programs without other changes.
    for (GLuint program : {st.program, st.program_sharp}) {
        GLuint block = glGetUniformBlockIndex(program, "PresentParams");
        if (block == GL_INVALID_INDEX) {
            pipeline_fail("no constant buffer");
            return false;
        }
        glUniformBlockBinding(program, block, 0);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "src"), 0);
    }
    glGenBuffers(1, &st.params_buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, st.params_buffer);
    // Three vec4 of 16 bytes each under std140, the same 48 bytes as the 12 floats present_params
    // writes. A change to the shader block must change all three places.
    glBufferData(GL_UNIFORM_BUFFER, 48, nullptr, GL_DYNAMIC_DRAW);
    if (!st.params_buffer || glGetError() != GL_NO_ERROR) {
        pipeline_fail("no constant buffer");
        return false;
    }
    st.point_sampler = make_sampler(GL_NEAREST);
    if (!st.point_sampler) {
        pipeline_fail("no point sampler");
        return false;
    }
    st.linear_sampler = make_sampler(GL_LINEAR);
    if (!st.linear_sampler) {
        pipeline_fail("no smooth sampler");
        return false;
    }
    // The quad needs no vertex buffer; core profile wants a vertex array bound.
    glGenVertexArrays(1, &st.vertex_array);
    if (!st.vertex_array) {
        pipeline_fail("no rasterizer state");
        return false;
    }
    return true;
}

// Averages are over the pictures counted in timed, and the guard avoids a division by zero when
// none was shown.
void exit_summary() {
    PresentState& st = g_state;
    if (st.timed > 0)
        std::fprintf(stderr, "[present] cost per picture over %d: upload %.3f ms, draw %.3f ms, present %.3f ms\n",
                     st.timed, st.upload_ms / st.timed, st.draw_ms / st.timed, st.present_ms / st.timed);
    present_offscreen_summary();
    if (st.pictures > 0) std::fprintf(stderr, "[present] %d picture(s) went through the graphics card this run\n", st.pictures);
    if (present_switch_on("VORNAX_PRESENT_ADDRCHECK")) present_address_report("exit  ");
    // The objects can be deleted only with their context current. When that fails they are left to
    // go with the context.
    if (present_device_make_current()) {
        present_offscreen_release();
        present_gpu_release_objects();
    }
}

// Gives the fallback for a missing value or one without a leading number; text after the number is
// ignored, so "3x" is 3.
int parse_int(const char* v, int fallback) {
    if (!v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return end == v ? fallback : static_cast<int>(n);
}

}  // namespace

// On means a number other than 0: "1" is on, while "0", "yes" and an unset variable are off.
bool present_switch_on(const char* name) {
    const char* v = env_get(name);
    return v && std::strtol(v, nullptr, 10) != 0;
}

PresentSettings& present_settings() { return g_settings; }
PresentState& present_state() { return g_state; }

// The first call settles the values for the run; later calls return at once, so entry points call
// it freely and a setting changed afterwards is not picked up.
void present_settings_load() {
    PresentSettings& s = g_settings;
    if (s.loaded) return;
    s.loaded = true;
    s.backend = settings_present_backend() > 0 ? 1 : 0;
    int f = settings_present_filter();
    s.filter = f < 0 ? 0 : f > 2 ? 2 : f;
    s.vsync = settings_vsync() ? 1 : 0;
    const char* device = env_get("VORNAX_PRESENT_DEVICE");
    s.device_choice = -1;
    if (device) {
        // Case does not matter. Any other text keeps -1, which means hardware first, then
        // software.
        if (strcasecmp(device, "warp") == 0) s.device_choice = 1;
        else if (strcasecmp(device, "hw") == 0 || strcasecmp(device, "hardware") == 0) s.device_choice = 0;
    }
    s.fail_after = parse_int(env_get("VORNAX_PRESENT_FAIL_AFTER"), 0);
    int hz = display_refresh_rate();
    // A rate of 1 or less is taken as unknown: it is reported as 0 Hz, while the VSync arithmetic
    // assumes 60 Hz, or 16.67 ms.
    s.display_hz = hz > 1 ? hz : 0;
    s.refresh_ms = 1000.0 / (hz > 1 ? hz : 60);
}

void present_fail(const char* reason, bool has_code, unsigned code) {
    if (!g_state.failed) {
        if (has_code)
            std::fprintf(stderr,
                         "[present] the graphics card path stopped working (%s, code %08x). This run goes back to the ordinary Windows one; nothing else changes.\n",
                         reason, code);
        else
            std::fprintf(stderr,
                         "[present] the graphics card path is not available (%s). This run uses the ordinary Windows one; nothing else changes.\n",
                         reason);
    }
    // From here on present_gpu_active and present_picture answer false, which sends the caller to
    // present_software. Only the first reason is printed, and the OpenGL objects are not released
    // here.
    g_state.failed = true;
}

// Can be true before the card path has been tried: set-up waits for the first picture, and a
// failure there turns the answer false.
bool present_gpu_active() {
    present_settings_load();
    return g_settings.backend != 0 && !g_state.failed;
}

// Runs its set-up once; later calls return that outcome, so the window flag has an effect on the
// first call only. With window set, a software renderer is declined unless it was asked for by
// name. The device must exist and be current before pipeline_create issues its OpenGL calls.
bool present_gpu_init(bool window) {
    PresentState& st = g_state;
    if (st.init_attempted) return st.ready && !st.failed;
    st.init_attempted = true;
    present_settings_load();
    if (present_switch_on("VORNAX_PRESENT_ADDRCHECK")) present_address_report("before");
    if (!present_get_device(g_settings.device_choice) || !present_device_make_current()) {
        present_fail("no Direct3D device would start", false, 0);
        return false;
    }
    if (window && present_device_is_warp() && g_settings.device_choice != 1) {
        // Uploading, drawing and swapping through a software renderer costs
        // several times what the window's own surface does for the same picture.
        char reason[320];
        std::snprintf(reason, sizeof reason,
                      "OpenGL here is \"%s\", a renderer that draws in software, slower at this than the window's own surface; VORNAX_PRESENT_DEVICE=warp keeps this path on it",
                      *present_adapter_name() ? present_adapter_name() : "(unnamed)");
        present_fail(reason, false, 0);
        return false;
    }
    // The level is major x 16 + minor, so 0x45 prints as 4_5.
    unsigned level = present_feature_level();
    std::fprintf(stderr,
                 "[present] Direct3D 11 on \"%s\"%s, feature level %u_%u, ready in %.1f ms. Display %d Hz. Filter %s. VSync %s.\n",
                 *present_adapter_name() ? present_adapter_name() : "(unnamed)",
                 present_device_is_warp() ? " (WARP, the software device Windows ships)" : "", level >> 4, level & 15u,
                 present_device_ms(), g_settings.display_hz, kFilterNames[g_settings.filter],
                 g_settings.vsync ? "on" : "off");
    if (!pipeline_create()) return false;
    if (present_switch_on("VORNAX_PRESENT_ADDRCHECK")) present_address_report("after ");
    if (!st.summary_hook) {
        st.summary_hook = true;
        // Exit hooks run in reverse order of registration. present_get_device registered the
        // device's release earlier, so this summary runs first, while the context its clean-up
        // needs still exists.
        std::atexit(exit_summary);
    }
    // Set last, so a return at any earlier step leaves the path not ready for later calls.
    st.ready = true;
    return true;
}

// Needs the context current. Objects that were not created are 0 and are skipped, which lets
// pipeline_fail call this at any stage.
void present_gpu_release_objects() {
    PresentState& st = g_state;
    if (st.texture) glDeleteTextures(1, &st.texture);
    if (st.vertex_array) glDeleteVertexArrays(1, &st.vertex_array);
    if (st.linear_sampler) glDeleteSamplers(1, &st.linear_sampler);
    if (st.point_sampler) glDeleteSamplers(1, &st.point_sampler);
    if (st.params_buffer) glDeleteBuffers(1, &st.params_buffer);
    if (st.program) glDeleteProgram(st.program);
    if (st.program_sharp) glDeleteProgram(st.program_sharp);
    // Zeroing the names makes a second call harmless; otherwise it would delete names OpenGL may
    // have given out again.
    st.texture = st.vertex_array = st.linear_sampler = st.point_sampler = st.params_buffer = st.program = 0;
    st.program_sharp = 0;
    st.texture_w = st.texture_h = 0;
}

bool present_upload(const u32* pixels, int stride, int w, int h) {
    PresentState& st = g_state;
    glActiveTexture(GL_TEXTURE0);
    // The storage is kept from picture to picture and made anew when the source size changes, as
    // after a new render scale.
    if (!st.texture || st.texture_w != w || st.texture_h != h) {
        if (st.texture) glDeleteTextures(1, &st.texture);
        st.texture = 0;
        glGenTextures(1, &st.texture);
        if (!st.texture) {
            present_fail("no upload texture", false, 0);
            return false;
        }
        glBindTexture(GL_TEXTURE_2D, st.texture);
        // Only level 0 gets storage; this limit makes the texture complete without smaller levels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The picture's bytes go in as they are, in the channel order the
        // drivers store plainly (B in red, R in blue), so every upload is a
        // straight copy; the texture's swizzle puts the channels back for
        // every read. Mesa's software renderer converts a BGRA upload texel
        // by texel, which costs five times the copy.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The pixel 0xFF112233 lies in memory as the bytes 33 22 11 FF, so the stored red is 33
        // and the stored blue 11. Reading red from blue and blue from red gives the shader 11, 22,
        // 33 again.
        const GLint swizzle[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        GLenum e = glGetError();
        if (e != GL_NO_ERROR) {
            present_fail("no texture view", true, e);
            return false;
        }
        st.texture_w = w;
        st.texture_h = h;
    }
    glBindTexture(GL_TEXTURE_2D, st.texture);
    // 0xAARRGGBB words are the bytes B, G, R, A: copied unchanged.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    // Pixels are four bytes wide, so this alignment adds no padding between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The context is shared with the 3D engine's card raster; a row length left set would make its
    // later uploads step through memory by this picture's stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        present_fail("the upload was refused", true, e);
        return false;
    }
    return true;
}

// Turns the pixel rectangle, y down, into clip space, y up. A 960 x 720 picture at x = 160 in a
// 1280 x 720 target gives left -0.75, top 1, right 0.75, bottom -1. The floats follow the order of
// the shader block: rect, texsize with its reciprocals, dstsize. It must run before present_draw,
// which reads covers_target to decide on the clear.
bool present_params(int x, int y, int w, int h, int target_w, int target_h, int source_w, int source_h, int filter) {
    const float W = static_cast<float>(target_w), H = static_cast<float>(target_h);
    float params[12] = {
        x / W * 2 - 1, 1 - y / H * 2, (x + w) / W * 2 - 1, 1 - (y + h) / H * 2,
        static_cast<float>(source_w), static_cast<float>(source_h), 1.0f / source_w, 1.0f / source_h,
        static_cast<float>(w), static_cast<float>(h), static_cast<float>(filter), 0.0f,
    };
    // A picture over the whole target leaves no bar to clear.
    g_state.covers_target = x <= 0 && y <= 0 && x + w >= target_w && y + h >= target_h;
    glBindBuffer(GL_UNIFORM_BUFFER, g_state.params_buffer);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof params, params);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        present_fail("the draw parameters were refused", true, e);
        return false;
    }
    return true;
}

// Expects the texture from present_upload and the values from present_params. It sets the state it
// depends on instead of assuming it, because the 3D engine draws in the same context. Framebuffer
// 0 is the window.
void present_draw(GLuint framebuffer, int width, int height, int filter) {
    PresentState& st = g_state;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    // The colour mask applies to glClear as well, so it has to be open before the bars are
    // cleared.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, width, height);
    // The black clear fills the letterbox bars; a picture that covers the
    // whole target writes every pixel itself.
    if (!st.covers_target) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glUseProgram(filter >= 2 ? st.program_sharp : st.program);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, st.params_buffer);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, st.texture);
    // Sharp takes the linear sampler too: its shader places the coordinate and relies on the
    // linear filter for the narrow blend between texels.
    glBindSampler(0, filter == 0 ? st.point_sampler : st.linear_sampler);
    glBindVertexArray(st.vertex_array);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // A sampler left on unit 0 would override the texture settings of whatever is drawn from that
    // unit next.
    glBindSampler(0, 0);
}

// Each step needs the one before: set-up, binding the window, upload, parameters, draw, swap. A
// step that fails marks the path failed and returns false. Unusable arguments, such as null pixels
// or an empty client area, also return false but do not mark it, so the next picture can still use
// the card.
bool present_picture(void* window, const u32* pixels, int stride, int source_w, int source_h, int x, int y, int w,
                     int h, int client_w, int client_h, double budget_ms, int frame_rate) {
    present_settings_load();
    PresentState& st = g_state;
    PresentSettings& s = g_settings;
    if (!s.backend || st.failed || !pixels || source_w <= 0 || source_h <= 0 || client_w <= 0 || client_h <= 0)
        return false;
    if (!present_gpu_init(true)) return false;
    // With a value of 3, three pictures are shown and the fourth call fails; 0 turns the test off.
    if (s.fail_after > 0 && st.pictures >= s.fail_after) {
        std::fprintf(stderr, "[present] VORNAX_PRESENT_FAIL_AFTER=%d reached after %d picture(s); forcing the fallback on purpose\n",
                     s.fail_after, st.pictures);
        present_fail("a test asked for it", false, 0);
        return false;
    }
    SDL_Window* sw = static_cast<SDL_Window*>(window);
    // The swap chain: the context bound to this window's drawable, which
    // follows the window's size by itself.
    if (st.target_window != sw || !present_device_make_current()) {
        if (!present_device_bind_window(sw)) {
            present_fail("no swap chain", false, 0);
            return false;
        }
        st.target_window = sw;
        // Neither 0 nor 1, so the swap interval is set again for the newly bound window.
        st.swap_interval = -1;
    }
    st.target_w = client_w;
    st.target_h = client_h;

    // These times cover the calls on the processor, which may return before the card has done the
    // work; the card's own time comes from the GPU timer's span 1.
    double t0 = present_now_ms();
    gpu_timer_begin(1);
    if (!present_upload(pixels, stride, source_w, source_h)) return false;
    double t1 = present_now_ms();
    if (!present_params(x, y, w, h, client_w, client_h, source_w, source_h, s.filter)) return false;
    present_draw(0, client_w, client_h, s.filter);
    gpu_timer_end(1);
    double t2 = present_now_ms();

    if (frame_rate != 0 && !st.frame_rate_line && s.vsync) {
        st.frame_rate_line = true;
        st.vsync_stood_down = true;
        std::fprintf(stderr,
                     "[present] VSync stands down for this run because FrameRate %d is set: that setting hands the same picture to the display several times inside one game tick, and waiting for the monitor on each of them would spend more than the tick's whole budget and slow the game down. The graphics card path stays on; only the wait is off.\n",
                     frame_rate);
    }
    // Decided anew for each picture, so a scene with a longer budget can wait for the monitor
    // again after one that could not.
    bool wait = s.vsync && !st.failed && frame_rate == 0;
    // The 2% slack ignores small differences: at 60 Hz a refresh takes 16.67 ms, so a 16.5 ms
    // budget (limit 16.83) keeps the wait, while an 8.33 ms budget (limit 8.5) drops it.
    if (wait && budget_ms > 0 && s.refresh_ms > budget_ms * 1.02) {
        wait = false;
        if (!st.vsync_stood_down) {
            st.vsync_stood_down = true;
            std::fprintf(stderr,
                         "[present] VSync stands down: the display refreshes every %.2f ms and this scene wants a picture every %.2f ms, so waiting for the monitor would make the game itself run slowly. The graphics card path stays on.\n",
                         s.refresh_ms, budget_ms);
        }
    }
    int interval = wait ? 1 : 0;
    if (interval != st.swap_interval) {
        SDL_GL_SetSwapInterval(interval);
        st.swap_interval = interval;
    }
    // With an interval of 1 the wait for the monitor can happen in this call, which is why t3 - t2
    // serves as the waiting time below.
    SDL_GL_SwapWindow(sw);
    GLenum e = glGetError();
    double t3 = present_now_ms();
    if (e != GL_NO_ERROR) {
        present_fail("the picture could not be handed over", true, e);
        return false;
    }
    ++st.pictures;
    ++st.timed;
    st.upload_ms += t1 - t0;
    st.draw_ms += t2 - t1;
    st.present_ms += t3 - t2;

    // Collects averages to catch a wait that costs too much although the refresh rate looked fast
    // enough. It needs an earlier present time to measure from.
    if (s.vsync && !st.vsync_stood_down && budget_ms > 0 && st.previous_present_ms >= 0) {
        st.watch_interval += t3 - st.previous_present_ms;
        st.watch_wait += t3 - t2;
        st.watch_budget += budget_ms;
        // Judged over blocks of 120 pictures, so one slow frame does not decide it; the sums then
        // start over.
        if (++st.watch_count >= 120) {
            double a = st.watch_interval / st.watch_count, p = st.watch_wait / st.watch_count,
                   b = st.watch_budget / st.watch_count;
            int n = st.watch_count;
            st.watch_count = 0;
            st.watch_interval = st.watch_wait = st.watch_budget = 0;
            // Both must hold: frames run over budget, and they would fit without the wait. With a
            // budget of 16 ms, 20 ms frames that wait 5 ms qualify, since 15 ms of work fits. With
            // 1 ms of waiting, 19 ms of work does not fit, so VSync is not the cause and stays on.
            if (a > b * 1.02 && a - p <= b) {
                // The settings are loaded once, so this holds for the rest of the run; the next
                // picture sees it and sets the interval to 0.
                s.vsync = 0;
                st.vsync_stood_down = true;
                std::fprintf(stderr,
                             "[present] VSync switched itself off: over the last %d pictures a frame took %.2f ms against a budget of %.2f ms, and %.2f ms of that was waiting for the monitor, so the wait was making the game run slowly. The graphics card path stays on and the picture is unchanged.\n",
                             n, a, b, p);
            }
        }
    }
    // Updated after every picture shown, also when no averages are taken, so the next interval
    // spans one picture.
    st.previous_present_ms = t3;
    return true;
}
