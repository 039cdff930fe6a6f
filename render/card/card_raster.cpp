// The graphics-card raster path on OpenGL 3.3 core: the switches, the start on
// the shared device, the per-frame draw of the opaque triangles, texture upload,
// readback and merge, the readback check and the statistics.
#include "render/card/card_raster.h"

// Draws the opaque triangles of a 3D frame into off-screen colour, polygon-id and depth textures,
// reads them back and merges the covered pixels into the caller's buffers. renderer_read_env arms
// the path and registers two callbacks with the rasteriser; the device and the pipeline start with
// the first opaque draw, through renderer_gpu_start. State sits in g_sw, g_card and g_aa, and a
// failure recorded by fail() lasts for the rest of the run, so later calls return false and leave
// the work to the caller. Edge smoothing is a separate upload, draw and readback with its own
// objects, and its failure does not stop the triangle path. GL calls here rely on
// present_device_make_current having succeeded first.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/settings/settings.h"
#include "platform/env.h"
#include "platform/processors.h"
#include "render/present/present.h"
#include "render/raster/raster.h"
#include "render/raster/raster_shade.h"
#include "render/raster/raster_internal.h"
#include "render/texture/texture_cache.h"

namespace {

// ---- switches ----

struct Switches {
    // Set by read_switches on its first run, so the environment is consulted once.
    bool read = false;
    int device = -2;  // -2 automatic, 1 warp, 0 hardware
    // fail_after and fail_readback are compared with the number of finished frames, 0 meaning off.
    // The other numbers on this line act as plain flags.
    long perf = 0, fail_after = 0, fail_readback = 0, addrcheck = 0, fail_device = 0, rbcheck = 0, rbtime = 0;
    // aa below 0 lets renderer_edge_smooth decide from the processor count, 0 turns card smoothing
    // off, and a positive value asks for it without that test.
    long aa = -1, aacheck = 0;
};
Switches g_sw;

// Parses a decimal switch and ignores trailing text, so "12abc" gives 12. A value without leading
// digits gives either the fallback or the unset value: VORNAX_RENDERER_PERF=yes yields 0, while
// VORNAX_RENDERER_AA=yes yields -1 and stays automatic.
long number(const char* name, long fallback_when_no_digits, bool no_digits_is_unset, long unset) {
    const char* v = env_get(name);
    if (!v) return unset;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    if (end == v) return no_digits_is_unset ? unset : fallback_when_no_digits;
    return n;
}

// The loop ends at the shorter string's terminator, and the last comparison then succeeds only if
// both ended together, so "hw" does not match "hwx".
bool equals_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// A device name that matches none of the known words leaves g_sw.device at -2, the automatic
// choice.
void read_switches() {
    if (g_sw.read) return;
    g_sw.read = true;
    if (const char* d = env_get("VORNAX_RENDERER_DEVICE")) {
        if (equals_nocase(d, "warp")) g_sw.device = 1;
        else if (equals_nocase(d, "hw") || equals_nocase(d, "hardware")) g_sw.device = 0;
    }
    g_sw.perf = number("VORNAX_RENDERER_PERF", 0, false, 0);
    g_sw.fail_after = number("VORNAX_RENDERER_FAIL_AFTER", 0, false, 0);
    g_sw.fail_readback = number("VORNAX_RENDERER_FAIL_READBACK", 0, false, 0);
    g_sw.addrcheck = number("VORNAX_RENDERER_ADDRCHECK", 0, false, 0);
    g_sw.fail_device = number("VORNAX_RENDERER_FAIL_DEVICE", 0, false, 0);
    g_sw.rbcheck = number("VORNAX_RENDERER_RBCHECK", 0, false, 0);
    g_sw.rbtime = number("VORNAX_RENDERER_RBTIME", 0, false, 0);
    g_sw.aa = number("VORNAX_RENDERER_AA", 0, true, -1);
    g_sw.aacheck = number("VORNAX_RENDERER_AACHECK", 0, false, 0);
}

// ---- state ----

enum class Path { Off, Armed, Running, Failed };

// levels records whether a mipmap chain was built at upload; it also decides how many bytes a
// texel is counted as.
struct Tex {
    GLuint texture = 0;
    bool levels = false;
};

// The struct has no destructor of its own, so the GL names in it are freed by hand in
// exit_statistics, while the context can still be made current.
struct Card {
    // renderer_read_env moves Off to Armed and renderer_gpu_start moves to Running. Failed is
    // final: fail() sets it and no code here leaves it.
    Path path = Path::Off;
    bool exit_hooked = false;
    GLuint program = 0, vao = 0, vbo = 0, toon_ubo = 0, white = 0;
    // Capacity of vbo in vertices, not the number used by the current frame.
    std::size_t vbo_vertices = 0;
    // Three filters by three S modes by three T modes, filled on demand by sampler_for; 0 marks a
    // combination not yet made.
    GLuint samplers[27] = {};
    // By card texture id; a texture without one (bound before the ids were on)
    // by its words' address above the ids.
    std::unordered_map<u64, Tex> textures;
    u64 texture_bytes = 0;
    // The texture generation that the held textures belong to. generation_seen covers the first
    // frame, whose generation might happen to equal the initial 0.
    u32 generation = 0;
    bool generation_seen = false;
    // The 32 toon colours as last sent to the card, three floats apiece, so an unchanged table is
    // not uploaded again. The contents count only once toon_valid is set.
    float toon_uploaded[96] = {};
    bool toon_valid = false;
    // Frame targets.
    GLuint fbo = 0, colour = 0, ids = 0, depth = 0;
    // Size the current targets were made for, 0 when there are none; ensure_targets compares
    // against it.
    int target_w = 0, target_h = 0;
    std::vector<CardVertex> vertices;
    // Scratch for the readback, tightly packed to the region's width and with the bottom row
    // first. The vectors keep their capacity from frame to frame.
    std::vector<u32> read_colour;
    std::vector<u8> read_ids;
    std::vector<float> read_depth;
    // Statistics.
    long long frames = 0;
    long long triangles = 0, vertex_count = 0, batches = 0, draws = 0;
    double build_ms = 0, submit_ms = 0, readback_ms = 0, wait_ms = 0, copy_ms = 0;
    double total_readback_ms = 0;
    // Per-30-frame sums for the timing line.
    int perf_frames = 0;
    double p_build = 0, p_submit = 0, p_readback = 0, p_wait = 0, p_copy = 0;
    long long p_tris = 0, p_batches = 0;
    // Readback kinds for RBTIME: 0 new (box), 1 old (whole).
    long long rb_frames[2] = {};
    double rb_ms[2] = {}, rb_wait[2] = {}, rb_copy[2] = {};
    long long rbcheck_frames = 0, rbcheck_differing = 0, rbcheck_bytes = 0;
    int rbcheck_lines = 0;
    // Edge smoothing.
    bool aa_decided = false, aa_card = false, aa_failed = false;
    long long aa_frames = 0;
    double aa_ms = 0;
};
Card g_card;

// A steady clock keeps intervals right when the system time is changed; the value means something
// only as a difference.
double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first reason wins and later calls return silently, so one message is printed per run.
// Nothing is freed here and no control flow changes: the caller still has to return false.
void fail(const char* reason, bool has_code, unsigned code) {
    if (g_card.path == Path::Failed) return;
    g_card.path = Path::Failed;
    if (has_code)
        std::fprintf(stderr,
                     "[renderer] the graphics card stopped drawing the 3D picture (%s, code %08x). This run goes back to drawing it the ordinary way; nothing else changes.\n",
                     reason, code);
    else
        std::fprintf(stderr,
                     "[renderer] the graphics card cannot draw the 3D picture (%s). This run draws it the ordinary way; nothing else changes.\n",
                     reason);
    std::fflush(stderr);
}

// A GL error since the last check fails the path with the reason.
bool gl_ok(const char* reason) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return true;
    // GL can hold several error flags at once. The first is kept for the message and the rest are
    // drained, so that the next check is not blamed for them.
    while (glGetError() != GL_NO_ERROR) {
    }
    fail(reason, true, e);
    return false;
}

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec3 colour;
layout(location = 3) in vec2 extra;
out vec2 v_uv;
noperspective out vec3 v_colour;
flat out vec2 v_extra;
void main() {
    v_uv = texcoord;
    v_colour = colour;
    v_extra = extra;
    // The depth arrives as depth / 2 of the window range 0..1; OpenGL's clip
    // range is -w..w.
    gl_Position = vec4(position.x, position.y, 2.0 * position.z - position.w, position.w);
}
)";

// The attributes number carries the polygon id in its low six bits and the shade mode above them.
// Mode 1 multiplies the toon colour by the texel, mode 2 adds the toon colour to the lit texel,
// anything else multiplies vertex colour by texel. Red 0..255 picks toon entry 0..31. Alpha is on
// a 0..31 scale: texel 128 with polygon alpha 16 gives (2048 + 127) / 255 = 8. Bit 7 of the id
// marks a covered pixel, and a discarded texel leaves colour, id and depth untouched.
const char* const kPixelShader = R"(#version 330 core
in vec2 v_uv;
noperspective in vec3 v_colour;
flat in vec2 v_extra;
uniform sampler2D tex0;
layout(std140) uniform ToonTable { vec4 toon[32]; };
layout(location = 0) out vec4 out_colour;
layout(location = 1) out uint out_id;
float channel_byte(float v) { return clamp(floor(v), 0.0, 255.0); }
void main() {
    vec4 texel = texture(tex0, v_uv);
    vec4 tb = floor(texel * 255.0 + 0.5);
    if (tb.a == 0.0) discard;
    vec3 f = tb.rgb / 255.0;
    int attributes = int(v_extra.y + 0.5);
    int shade = attributes / 64;
    int index = clamp(int(v_colour.r * 0.12156863 + 0.5), 0, 31);
    vec3 t = toon[index].rgb;
    vec3 rgb;
    if (shade == 1) {
        rgb = vec3(channel_byte(t.r * f.r + 0.5), channel_byte(t.g * f.g + 0.5), channel_byte(t.b * f.b + 0.5));
    } else if (shade == 2) {
        rgb = clamp(vec3(trunc(v_colour.r * f.r + 0.5), trunc(v_colour.r * f.g + 0.5), trunc(v_colour.r * f.b + 0.5)) + trunc(t), 0.0, 255.0);
    } else {
        rgb = vec3(channel_byte(v_colour.r * f.r + 0.5), channel_byte(v_colour.g * f.g + 0.5), channel_byte(v_colour.b * f.b + 0.5));
    }
    int a = (int(tb.a) * int(v_extra.x + 0.5) + 127) / 255;
    out_colour = vec4(rgb / 255.0, float(min(a, 31)) / 31.0);
    out_id = uint(128 + (attributes & 63));
}
)";

// Returns 0 on failure, after printing the driver's log and deleting the shader. On success the
// caller owns the shader and has to delete it.
GLuint compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    if (!s) return 0;
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "[renderer] shader log: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Works on partly built targets too, since names that are 0 are passed over. Clearing the size
// makes the next ensure_targets call build afresh. Needs the context current.
void release_targets() {
    if (g_card.fbo) glDeleteFramebuffers(1, &g_card.fbo);
    const GLuint t[3] = {g_card.colour, g_card.ids, g_card.depth};
    for (GLuint x : t)
        if (x) glDeleteTextures(1, &x);
    g_card.fbo = g_card.colour = g_card.ids = g_card.depth = 0;
    g_card.target_w = g_card.target_h = 0;
}

void release_textures() {
    for (auto& [id, t] : g_card.textures) glDeleteTextures(1, &t.texture);
    g_card.textures.clear();
    g_card.texture_bytes = 0;
}

// Declared early because exit_statistics has to free the smoothing objects, which are defined
// further down.
void release_smoothing();

// Runs from atexit, hooked when the path first reaches Running. The figures are printed before the
// release, because release_textures clears texture_bytes.
void exit_statistics() {
    Card& c = g_card;
    if (c.frames > 0) {
        const double f = static_cast<double>(c.frames);
        std::fprintf(stderr,
                     "[renderer] %lld frame(s) drawn on the card: %lld triangle(s) in %lld batch(es), %.3f ms building them, %.3f ms submitting, %.3f ms reading the picture back, per frame. Textures held on the card: %u KB.\n",
                     c.frames, c.triangles, c.batches, c.build_ms / f, c.submit_ms / f, c.readback_ms / f,
                     static_cast<unsigned>(c.texture_bytes / 1024));
    }
    if (g_sw.addrcheck) present_address_report("exit  ");
    if (c.aa_frames > 0)
        std::fprintf(stderr, "[renderer] %lld frame(s) smoothed on the card, %.3f ms per frame for the whole round trip.\n",
                     c.aa_frames, c.aa_ms / static_cast<double>(c.aa_frames));
    if (g_sw.rbtime) {
        const char* names[2] = {"new", "old"};
        for (int k = 0; k < 2; ++k) {
            // A kind that had no frames divides by 1, which prints zeros in place of not-a-number.
            const double n = c.rb_frames[k] ? static_cast<double>(c.rb_frames[k]) : 1.0;
            std::fprintf(stderr, "[renderer-rbtime] %s: %lld frame(s), readback %.3f ms (wait %.3f copy %.3f)\n", names[k],
                         c.rb_frames[k], c.rb_ms[k] / n, c.rb_wait[k] / n, c.rb_copy[k] / n);
        }
    }
    if (g_sw.rbcheck)
        std::fprintf(stderr, "[renderer-rbcheck] %lld frame(s) read back both ways, %lld differing, %lld differing byte(s)\n",
                     c.rbcheck_frames, c.rbcheck_differing, c.rbcheck_bytes);
    std::fflush(stderr);
    // GL deletes act on the current context, so the objects are left alone when it can no longer
    // be made current.
    if (present_device_make_current()) {
        release_textures();
        release_targets();
        if (c.program) glDeleteProgram(c.program);
        if (c.vao) glDeleteVertexArrays(1, &c.vao);
        if (c.vbo) glDeleteBuffers(1, &c.vbo);
        if (c.toon_ubo) glDeleteBuffers(1, &c.toon_ubo);
        if (c.white) glDeleteTextures(1, &c.white);
        for (GLuint& s : c.samplers)
            if (s) glDeleteSamplers(1, &s);
        release_smoothing();
    }
    c.program = c.vao = c.vbo = c.toon_ubo = c.white = 0;
}

bool make_pipeline() {
    Card& c = g_card;
    // Errors left by earlier GL users of the shared context are cleared, or the first check below
    // would report them as its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    if (!vs) {
        fail("the vertex shader would not load", true, glGetError());
        return false;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kPixelShader);
    if (!fs) {
        glDeleteShader(vs);
        fail("the pixel shader would not load", true, glGetError());
        return false;
    }
    c.program = glCreateProgram();
    glAttachShader(c.program, vs);
    glAttachShader(c.program, fs);
    glLinkProgram(c.program);
    // A shader attached to a program is only flagged for deletion here and goes away with the
    // program, so both can be dropped whether or not the link succeeded.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(c.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        fail("the vertex layout was refused", true, glGetError());
        return false;
    }
    glUseProgram(c.program);
    // Texture unit 0 is the one renderer_draw_opaque makes active before binding textures and
    // samplers.
    glUniform1i(glGetUniformLocation(c.program, "tex0"), 0);
    const GLuint block = glGetUniformBlockIndex(c.program, "ToonTable");
    if (block == GL_INVALID_INDEX) {
        fail("no toon table buffer", true, 0);
        return false;
    }
    // Binding point 0 has to agree with the glBindBufferBase call in renderer_draw_opaque.
    glUniformBlockBinding(c.program, block, 0);
    glGenVertexArrays(1, &c.vao);
    glGenBuffers(1, &c.vbo);
    glBindVertexArray(c.vao);
    glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glEnableVertexAttribArray(3);
    // The stride is 11 floats, 44 bytes: position at 0, texture coordinates at 16, colour at 24,
    // then alpha and attributes together at 36. CardVertex must keep this layout and order,
    // because its bytes are copied into the buffer unchanged.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(16));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(24));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 44, reinterpret_cast<void*>(36));
    glBindVertexArray(0);
    if (!gl_ok("the vertex layout was refused")) return false;
    glGenBuffers(1, &c.toon_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, c.toon_ubo);
    // 32 entries of four floats are 32 * 16 = 512 bytes, the std140 size of the shader's table.
    // The contents follow with the first frame that uses toon shading.
    glBufferData(GL_UNIFORM_BUFFER, 512, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    if (!c.toon_ubo || !gl_ok("no toon table buffer")) return false;
    glGenTextures(1, &c.white);
    if (!c.white) {
        fail("no untextured stand-in", true, glGetError());
        return false;
    }
    // Untextured polygons sample this one texel. Full white leaves the vertex colour unchanged in
    // the shader's multiply, and its alpha of 255 passes the discard test.
    const u32 white = 0xFFFFFFFFu;
    glBindTexture(GL_TEXTURE_2D, c.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return gl_ok("no untextured stand-in view");
}

// Targets of the same size are reused; a change of render size rebuilds the three textures and the
// framebuffer together, since they must match. On failure the path is already marked failed.
bool ensure_targets(int w, int h) {
    Card& c = g_card;
    if (c.fbo && c.target_w == w && c.target_h == h) return true;
    release_targets();
    while (glGetError() != GL_NO_ERROR) {
    }
    // Allocates storage without contents, makes level 0 the whole texture, and reports through
    // gl_ok with the given reason.
    auto make = [&](GLuint* t, GLenum internal, GLenum format, GLenum type, const char* reason) {
        glGenTextures(1, t);
        glBindTexture(GL_TEXTURE_2D, *t);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        return *t && gl_ok(reason);
    };
    if (!make(&c.colour, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, "no colour target")) return false;
    // An unsigned integer format brings the id byte back exactly as the shader wrote it, with no
    // scaling to 0..1.
    if (!make(&c.ids, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, "no polygon-id target")) return false;
    if (!make(&c.depth, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, "no depth target")) return false;
    glGenFramebuffers(1, &c.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.colour, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, c.ids, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, c.depth, 0);
    // The status has to be read while the framebuffer is bound. It also serves as the code in the
    // failure message.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        fail("no colour target view", true, status);
        return false;
    }
    // The size is recorded last, so it describes a complete set of targets.
    c.target_w = w;
    c.target_h = h;
    return true;
}

// Returns an index into the modes table of sampler_for: 0 clamp, 1 repeat, 2 mirrored repeat. Flip
// counts only together with repeat.
int address_mode(bool repeat, bool flip) { return !repeat ? 0 : flip ? 2 : 1; }

// Expects filter and both modes in 0..2. Filter 2 with S mirrored and T repeated lands in slot (2
// * 3 + 2) * 3 + 1 = 25. The reference into the table stores the new sampler for later draws; 0
// comes back when none could be made.
GLuint sampler_for(int filter, int s_mode, int t_mode) {
    GLuint& s = g_card.samplers[(filter * 3 + s_mode) * 3 + t_mode];
    if (s) return s;
    glGenSamplers(1, &s);
    if (!s) return 0;
    const GLint modes[3] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT};
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, modes[s_mode]);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, modes[t_mode]);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter == 0 ? GL_NEAREST : filter == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    if (filter == 1) glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, 0.0f);
    return s;
}

// Finds or uploads the texture of a triangle. Without a card id the key is the raw address with
// bit 32 set, so raw 0x00123400 becomes 0x100123400 and cannot collide with an id. The pixels must
// be tex_width by tex_height words without row padding. Returns 0 after marking the path failed.
GLuint card_texture(const FrameTriangle& f, int filter) {
    Card& c = g_card;
    const u64 key = f.card_id ? u64{f.card_id} : (u64{1} << 32 | f.pixels.raw);
    auto found = c.textures.find(key);
    if (found != c.textures.end()) return found->second.texture;
    Tex t;
    glGenTextures(1, &t.texture);
    if (!t.texture) {
        fail("a texture would not upload", true, glGetError());
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Unpack settings belong to the context and not to the texture, and aa_run changes them too,
    // so they are set before the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, f.tex_width, f.tex_height, 0, GL_BGRA, GL_UNSIGNED_BYTE, f.pixels.get());
    t.levels = filter == 2;
    // A mipmapping filter samples a texture with missing levels as incomplete. Either the chain is
    // generated or the texture is limited to level 0.
    if (t.levels) glGenerateMipmap(GL_TEXTURE_2D);
    else glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!gl_ok("a texture would not upload")) {
        glDeleteTextures(1, &t.texture);
        return 0;
    }
    // An estimate: a texel counts as 8 bytes with levels, although a full chain takes about 5.3. A
    // 64 by 64 texture with levels is booked as 32768 bytes.
    c.texture_bytes += static_cast<u64>(f.tex_width) * static_cast<u64>(f.tex_height) * (t.levels ? 8u : 4u);
    c.textures.emplace(key, t);
    return t.texture;
}

// A run of consecutive triangles drawn with one call. first and count are in vertices, and texture
// 0 stands for an untextured run, which is drawn with the white texel.
struct Batch {
    GLuint texture;
    int s_mode, t_mode;
    int first, count;
};

// Coordinates are in the caller's picture, with row 0 at the top; readback_merge does the flip to
// GL rows.
struct Region {
    int x0, y0, x1, y1;  // right and bottom exclusive
};

// Reads the region of the targets back and merges it into the buffers.
bool readback_merge(const CardFrameRequest& r, const Region& g, int kind) {
    // kind selects the statistics slot, 0 for the box and 1 for the whole window. The draw has to
    // be finished and unbound before this, with the results in the attachments of c.fbo.
    Card& c = g_card;
    const int w = g.x1 - g.x0, h = g.y1 - g.y0;
    // The box can come out empty when the triangles lie outside the window. That counts as success
    // with nothing to merge.
    if (w <= 0 || h <= 0) return true;
    const double t0 = now_ms();
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    c.read_colour.resize(n);
    c.read_ids.resize(n);
    if (r.store_depth) c.read_depth.resize(n);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo);
    // Polygon-id rows are w bytes long. With the default alignment of 4 a 13-pixel row would be
    // padded to 16 bytes, and the indexing below would drift further with each row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The targets' rows run bottom-up.
    const int gy = c.target_h - g.y1;
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(g.x0, gy, w, h, GL_BGRA, GL_UNSIGNED_BYTE, c.read_colour.data());
    // glReadPixels into memory returns after the card has finished drawing, so this first read
    // carries the wait for the frame.
    const double t1 = now_ms();
    if (!gl_ok("the picture could not be read back")) return false;
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(g.x0, gy, w, h, GL_RED_INTEGER, GL_UNSIGNED_BYTE, c.read_ids.data());
    if (!gl_ok("the polygon ids could not be read back")) return false;
    if (r.store_depth) {
        glReadPixels(g.x0, gy, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, c.read_depth.data());
        if (!gl_ok("the depth could not be read back")) return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Puts the GL default back for other users of the context.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The merge starts after the reads have succeeded, so a failed readback leaves the caller's
    // buffers as they were.
    const double t2 = now_ms();
    for (int y = g.y0; y < g.y1; ++y) {
        // Undoes the bottom-up order inside the region. With y0 = 10 and y1 = 20, picture row 10
        // is scratch row 9 and picture row 19 is scratch row 0.
        const std::size_t src_row = static_cast<std::size_t>(g.y1 - 1 - y) * static_cast<std::size_t>(w);
        const std::size_t dst_row = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride);
        // Copies one pixel if the card covered it. Without bit 7 in the id the caller's pixel
        // stays. Colour is forced opaque, the id loses its mark through the mask, and doubling the
        // depth undoes the halving done in card_vertex.
        auto merge_one = [&](int x) {
            const std::size_t s = src_row + static_cast<std::size_t>(x - g.x0);
            const u8 id = c.read_ids[s];
            if (!(id & 0x80)) return;
            const std::size_t d = dst_row + static_cast<std::size_t>(x);
            r.colour[d] = c.read_colour[s] | 0xFF000000u;
            r.coverage[d] = 1;
            if (r.store_polygon_ids) r.polygon_ids[d] = id & 0x3F;
            if (r.store_depth) r.depth[d] = c.read_depth[s] * 2.0f;
        };
        int x = g.x0;
        // Sixteen polygon-id bytes at a time: a run the card left empty is
        // skipped, and a run it covered whole is copied whole.
        for (; x + 16 <= g.x1; x += 16) {
            const std::size_t s = src_row + static_cast<std::size_t>(x - g.x0);
            u64 lo, hi;
            std::memcpy(&lo, &c.read_ids[s], 8);
            std::memcpy(&hi, &c.read_ids[s + 8], 8);
            // The second eight marks are shifted down one bit so that they do not overlap the
            // first eight; the result is zero exactly when none of the sixteen pixels is covered.
            const u64 marks = (lo & 0x8080808080808080ull) | ((hi & 0x8080808080808080ull) >> 1);
            if (marks == 0) continue;
            // The AND keeps a mark only where both halves have it, so equality means sixteen
            // covered pixels. Mixed runs fall through to the pixel-by-pixel loop.
            if ((lo & hi & 0x8080808080808080ull) == 0x8080808080808080ull) {
                const std::size_t d = dst_row + static_cast<std::size_t>(x);
                for (int k = 0; k < 16; ++k) r.colour[d + k] = c.read_colour[s + k] | 0xFF000000u;
                std::memset(r.coverage + d, 1, 16);
                if (r.store_polygon_ids)
                    for (int k = 0; k < 16; ++k) r.polygon_ids[d + k] = c.read_ids[s + k] & 0x3F;
                if (r.store_depth)
                    for (int k = 0; k < 16; ++k) r.depth[d + k] = c.read_depth[s + k] * 2.0f;
                continue;
            }
            for (int k = 0; k < 16; ++k) merge_one(x + k);
        }
        // Handles the last pixels short of a full run: a 37-pixel region takes two runs of sixteen
        // and then five single pixels.
        for (; x < g.x1; ++x) merge_one(x);
    }
    const double t3 = now_ms();
    // The two spans add up to t2 - t0, so the wait figure covers the colour, id and depth reads
    // together, and copy is the merge alone.
    const double wait = t1 - t0 + (t2 - t1), copy = t3 - t2, total = t3 - t0;
    c.wait_ms += wait;
    c.copy_ms += copy;
    c.readback_ms += total;
    c.total_readback_ms += total;
    c.p_readback += total;
    c.p_wait += wait;
    c.p_copy += copy;
    c.rb_frames[kind]++;
    c.rb_ms[kind] += total;
    c.rb_wait[kind] += wait;
    c.rb_copy[kind] += copy;
    return true;
}

// Packs the region row by row as colour, coverage, ids and depth, ten bytes a pixel. restore_rows
// depends on this exact order, and the readback check compares two such buffers byte by byte.
void save_rows(const CardFrameRequest& r, const Region& g, std::vector<u8>& out) {
    out.clear();
    for (int y = g.y0; y < g.y1; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride) + static_cast<std::size_t>(g.x0);
        const std::size_t n = static_cast<std::size_t>(g.x1 - g.x0);
        const u8* parts[4] = {reinterpret_cast<const u8*>(r.colour + o), r.coverage + o, r.polygon_ids + o,
                              reinterpret_cast<const u8*>(r.depth + o)};
        const std::size_t sizes[4] = {4 * n, n, n, 4 * n};
        for (int k = 0; k < 4; ++k) out.insert(out.end(), parts[k], parts[k] + sizes[k]);
    }
}

// The input must come from save_rows with the same request and region, because no sizes are stored
// in it.
void restore_rows(const CardFrameRequest& r, const Region& g, const std::vector<u8>& in) {
    std::size_t at = 0;
    for (int y = g.y0; y < g.y1; ++y) {
        const std::size_t o = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride) + static_cast<std::size_t>(g.x0);
        const std::size_t n = static_cast<std::size_t>(g.x1 - g.x0);
        u8* parts[4] = {reinterpret_cast<u8*>(r.colour + o), r.coverage + o, r.polygon_ids + o,
                        reinterpret_cast<u8*>(r.depth + o)};
        const std::size_t sizes[4] = {4 * n, n, n, 4 * n};
        for (int k = 0; k < 4; ++k) {
            std::memcpy(parts[k], in.data() + at, sizes[k]);
            at += sizes[k];
        }
    }
}


// ---- edge smoothing on the card ----

const char* const kSmoothVertexShader = R"(
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The processor's smoothing rule, pixel for pixel: the luma cross of the pixel
// and its four neighbours (clamped at the edges), the blend toward the pair of
// neighbours across the stronger gradient, channel rounding as the processor's.
const char* const kSmoothPixelShader = R"(
uniform usampler2D aa_src;
uniform usampler2D aa_cov;
uniform ivec2 size;
out uint result;
float luma(uint p) {
    PRECISE float r = float((p >> 16) & 255u);
    PRECISE float g = float((p >> 8) & 255u);
    PRECISE float b = float(p & 255u);
    PRECISE float v = 0.299 * r + 0.587 * g + 0.114 * b;
    return v;
}
int byte_of(float v) { return clamp(int(v), 0, 255); }
void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    uint m = texelFetch(aa_src, at, 0).r;
    result = m;
    if (texelFetch(aa_cov, at, 0).r != 1u) return;
    int xw = at.x > 0 ? at.x - 1 : at.x, xe = at.x + 1 < size.x ? at.x + 1 : at.x;
    int yn = at.y > 0 ? at.y - 1 : at.y, ys = at.y + 1 < size.y ? at.y + 1 : at.y;
    uint pn = texelFetch(aa_src, ivec2(at.x, yn), 0).r, ps = texelFetch(aa_src, ivec2(at.x, ys), 0).r;
    uint pw = texelFetch(aa_src, ivec2(xw, at.y), 0).r, pe = texelFetch(aa_src, ivec2(xe, at.y), 0).r;
    float lm = luma(m), ln = luma(pn), ls = luma(ps), lw = luma(pw), le = luma(pe);
    float hi = max(max(max(lm, ln), max(ls, lw)), le);
    float lo = min(min(min(lm, ln), min(ls, lw)), le);
    PRECISE float range = hi - lo;
    if (!(range >= 8.0 && range >= hi * 0.125)) return;
    PRECISE float blend = abs((ln + ls + lw + le) * 0.25 - lm) / range;
    blend = min(blend * blend, 0.5);
    if (!(blend > 0.002)) return;
    PRECISE float dx = abs(le + lw - 2.0 * lm);
    PRECISE float dy = abs(ls + ln - 2.0 * lm);
    bool across = dx >= dy;
    uint a = across ? pw : pn, b = across ? pe : ps;
    uint o = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
        PRECISE float ca = float((a >> uint(shift)) & 255u);
        PRECISE float cb = float((b >> uint(shift)) & 255u);
        PRECISE float cm = float((m >> uint(shift)) & 255u);
        PRECISE float pv = ca * 0.5 + cb * 0.5 + 0.5;
        int p = byte_of(pv);
        PRECISE float rv = float(p) * blend + cm * (1.0 - blend) + 0.5;
        o |= uint(byte_of(rv)) << uint(shift);
    }
    result = o;
}
)";

// Objects of the smoothing pass, kept apart from Card so they can be released and rebuilt on their
// own. The program and vertex array last; the textures and framebuffer follow the picture size in
// w and h.
struct AaObjects {
    GLuint program = 0, vao = 0, src = 0, cov = 0, target = 0, fbo = 0;
    int w = 0, h = 0;
    GLint size_at = -1;
    // Holds width by height words without stride padding, unlike the request's input and output.
    std::vector<u32> result;
};
AaObjects g_aa;

// A #version line has to come before the other code of a shader, so the bodies leave it out and it
// is put in front here. The level holds the major version in the high four bits and the minor in
// the low four, making 0x40 version 4.0. Below that PRECISE expands to nothing.
std::string versioned(const char* body) {
    // Exact float arithmetic needs the precise qualifier, which GLSL has from 4.00.
    const bool precise = present_feature_level() >= 0x40;
    return std::string(precise ? "#version 400 core\n#define PRECISE precise\n" : "#version 330 core\n#define PRECISE\n") + body;
}

// glDeleteTextures ignores names that are 0, so the textures need no test. Resetting the struct
// means a second call finds nothing to free.
void release_smoothing() {
    AaObjects& a = g_aa;
    const GLuint t[3] = {a.src, a.cov, a.target};
    glDeleteTextures(3, t);
    if (a.fbo) glDeleteFramebuffers(1, &a.fbo);
    if (a.vao) glDeleteVertexArrays(1, &a.vao);
    if (a.program) glDeleteProgram(a.program);
    a = AaObjects{};
}

// Builds the program on first use and the size-dependent objects whenever the picture size
// changes. Failures go back through reason and code and not through fail(), so the triangle path
// carries on. Where no code is written, the caller's initial 0 stands.
bool aa_resources(int w, int h, const char** reason, unsigned* code) {
    AaObjects& a = g_aa;
    if (present_feature_level() < 0x33) {
        *reason = "the card is older than Direct3D 11";
        *code = 0;
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!a.program) {
        const std::string vs_text = versioned(kSmoothVertexShader), fs_text = versioned(kSmoothPixelShader);
        const GLuint vs = compile(GL_VERTEX_SHADER, vs_text.c_str());
        if (!vs) {
            *reason = "its vertex shader would not load";
            return false;
        }
        const GLuint fs = compile(GL_FRAGMENT_SHADER, fs_text.c_str());
        if (!fs) {
            glDeleteShader(vs);
            *reason = "its pixel shader would not load";
            return false;
        }
        a.program = glCreateProgram();
        glAttachShader(a.program, vs);
        glAttachShader(a.program, fs);
        glLinkProgram(a.program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(a.program, GL_LINK_STATUS, &linked);
        if (!linked) {
            *reason = "its pixel shader would not load";
            return false;
        }
        glUseProgram(a.program);
        // The units must match those aa_run binds: the picture on 0, the coverage mask on 1.
        glUniform1i(glGetUniformLocation(a.program, "aa_src"), 0);
        glUniform1i(glGetUniformLocation(a.program, "aa_cov"), 1);
        a.size_at = glGetUniformLocation(a.program, "size");
        // The array stays empty because the vertex shader works from gl_VertexID, but the core
        // profile still requires one to be bound for a draw.
        glGenVertexArrays(1, &a.vao);
    }
    if (a.w == w && a.h == h && a.fbo) return true;
    // The old set is dropped before the new one is made, as the textures cannot be reused at
    // another size.
    GLuint old[3] = {a.src, a.cov, a.target};
    glDeleteTextures(3, old);
    if (a.fbo) glDeleteFramebuffers(1, &a.fbo);
    auto make = [&](GLuint* t, GLenum internal, GLenum type, const char* why) {
        glGenTextures(1, t);
        glBindTexture(GL_TEXTURE_2D, *t);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, GL_RED_INTEGER, type, nullptr);
        // Integer textures cannot be filtered linearly and would count as incomplete under a
        // linear filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        const GLenum e = glGetError();
        if (!*t || e != GL_NO_ERROR) {
            *reason = why;
            *code = e;
            return false;
        }
        return true;
    };
    if (!make(&a.src, GL_R32UI, GL_UNSIGNED_INT, "no picture texture")) return false;
    if (!make(&a.cov, GL_R8UI, GL_UNSIGNED_BYTE, "no coverage texture")) return false;
    if (!make(&a.target, GL_R32UI, GL_UNSIGNED_INT, "no result target")) return false;
    glGenFramebuffers(1, &a.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, a.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.target, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        *reason = "no result target view";
        *code = status;
        return false;
    }
    // Written last, so the early return above applies to a complete set of this size.
    a.w = w;
    a.h = h;
    return true;
}

// Uploads picture and mask, draws one pass, reads the result and writes back the changed pixels.
// It expects aa_resources to have succeeded for the same size. The output is touched last, so a GL
// error leaves it unchanged.
bool aa_run(CardSmoothRequest& r, const char** reason, unsigned* code) {
    AaObjects& a = g_aa;
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row length is counted in pixels and not bytes, so one setting fits both the four-byte
    // picture and the one-byte mask, which share the stride. Alignment 1 keeps mask rows of odd
    // length from being padded.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, r.stride);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, a.src);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.width, r.height, GL_RED_INTEGER, GL_UNSIGNED_INT, r.input);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, a.cov);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.width, r.height, GL_RED_INTEGER, GL_UNSIGNED_BYTE, r.mask);
    // Back to the defaults, because a leftover row length would skew later uploads on this
    // context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, a.fbo);
    const GLenum buf = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buf);
    glViewport(0, 0, r.width, r.height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, r.width, r.height);
    glDisable(GL_DEPTH_TEST);
    glDisablei(GL_BLEND, 0);
    // The shader changes pixels whose mask is 1 and whose contrast is high enough. Take a grey
    // pixel of 100 with a left neighbour of 200 and the others 100: the range is 100, the blend
    // |125 - 100| / 100 = 0.25, squared 0.0625. The horizontal pair averages 150, so the pixel
    // becomes 150 * 0.0625 + 100 * 0.9375 + 0.5, cut to 103.
    glUseProgram(a.program);
    glUniform2i(a.size_at, r.width, r.height);
    glBindVertexArray(a.vao);
    // The three vertices are (-1,-1), (3,-1) and (-1,3), one triangle that covers the whole
    // viewport without a diagonal seam.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    a.result.resize(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, a.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // No row flip is needed: the picture's first row was uploaded as GL row 0, was processed at
    // the same coordinates and comes back first.
    glReadPixels(0, 0, r.width, r.height, GL_RED_INTEGER, GL_UNSIGNED_INT, a.result.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        *reason = "its result could not be read back";
        *code = e;
        return false;
    }
    // Compares the card's result with the processor's routine and counts the pixels that differ.
    // It reports and does not correct: the card's result is still the one used below.
    if (g_sw.aacheck) {
        static std::vector<u32> reference;
        static long long checked = 0, differing = 0, pixels = 0, frame = 0;
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            // The counters are static, so this handler can read them at exit without capturing
            // anything. It is registered once, on the first checked frame.
            std::atexit([] {
                std::fprintf(stderr,
                             "[renderer-aacheck] %lld frame(s) smoothed on the card and checked against the processor's rule: %lld differing, %lld differing pixel(s)\n",
                             checked, differing, pixels);
                std::fflush(stderr);
            });
        }
        // The copy includes the stride padding, which is why the comparison below steps the
        // reference by stride and the result by width.
        reference.assign(r.input, r.input + static_cast<std::size_t>(r.stride) * static_cast<std::size_t>(r.height));
        raster_edge_smooth_reference(r.input, reference.data(), r.mask, r.width, r.height);
        long long n = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                n += a.result[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)] !=
                     reference[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride) + static_cast<std::size_t>(x)];
        ++checked;
        if (n) {
            // Details are printed for the first five differing frames; later ones go into the
            // totals alone.
            if (differing < 5) std::fprintf(stderr, "[renderer-aacheck] frame %lld: %lld pixel(s) differ\n", frame, n);
            ++differing;
            pixels += n;
        }
        ++frame;
    }
    // Pixels that come out equal are not written, so the output keeps what the caller already had
    // there. The count of written pixels is returned in r.changed.
    u64 changed = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const u32 v = a.result[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x)];
            const std::size_t o = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.stride) + static_cast<std::size_t>(x);
            if (v != r.input[o]) {
                r.output[o] = v;
                ++changed;
            }
        }
    r.changed = changed;
    return true;
}

}  // namespace

// Turns a screen-space vertex into clip space, premultiplied by w. At width 256, x = 64 and w = 2
// give (0.5 - 1) * 2 = -1, which the divide turns into -0.5. Y is negated because picture rows run
// down and clip space runs up. Width and height must be positive.
CardVertex card_vertex(const FrameTriangle& f, int k, int width, int height, int shade_mode) {
    const FrameVertex& v = f.v[k];
    CardVertex o{};
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    o.position[0] = ((2.0f / W) * v.x - 1.0f) * v.w;
    o.position[1] = (1.0f - (2.0f / H) * v.y) * v.w;
    // Halving the depth maps values up to 2 into the 0..1 window range; the vertex shader and
    // readback_merge rely on this factor.
    o.position[2] = v.depth * 0.5f * v.w;
    o.position[3] = v.w;
    // The same test decides in renderer_draw_opaque whether a texture is bound, and the two have
    // to agree, since a vertex that fails it keeps coordinates of 0.
    const bool textured = f.pixels && f.tex_width > 0 && f.tex_height > 0;
    if (textured) {
        // Coordinates are in texels before scaling, and a scale of 0 counts as 1. With s = 16,
        // scale 4 and a texture 128 wide, u is 64 / 128 = 0.5.
        const float scale = f.texel_scale ? static_cast<float>(f.texel_scale) : 1.0f;
        o.uv[0] = v.s * scale / static_cast<float>(f.tex_width);
        o.uv[1] = v.t * scale / static_cast<float>(f.tex_height);
    }
    // Channels stay on the 0..255 scale, which the pixel shader's rounding expects.
    o.rgb[0] = static_cast<float>((v.colour >> 16) & 0xFF);
    o.rgb[1] = static_cast<float>((v.colour >> 8) & 0xFF);
    o.rgb[2] = static_cast<float>(v.colour & 0xFF);
    // Alpha 0 and values from 31 upwards are both drawn fully opaque, as 31.
    o.alpha = f.alpha == 0 || f.alpha >= 31 ? 31.0f : static_cast<float>(f.alpha);
    // Packs two values into one float: polygon id 5 with shade mode 2 gives 133, which the shader
    // splits into 133 / 64 = 2 and 133 & 63 = 5. Modes other than 2 leave the shade part at 0.
    o.attributes = static_cast<float>(f.poly_id & 63) + (f.mode == 2 && shade_mode != 0 ? 64.0f * static_cast<float>(shade_mode) : 0.0f);
    return o;
}

// Unless the renderer setting is 1 this reads the switches and does nothing else. No device is
// started here. A repeated call does not disturb a path that is already running or failed.
void renderer_read_env() {
    read_switches();
    if (settings_renderer() != 1) return;
    if (g_card.path == Path::Off) g_card.path = Path::Armed;
    // Card ids become the texture keys in card_texture; textures bound before this point are keyed
    // by address.
    texcache_card_ids_enable(true);
    raster_set_card_opaque_pass(renderer_draw_opaque);
    raster_set_card_edge_smoothing(renderer_edge_smooth);
}

// Can be called every frame: it returns at once when the path is running or has failed. Otherwise
// it obtains the device, makes its context current, builds the pipeline and moves to Running last.
bool renderer_gpu_start() {
    Card& c = g_card;
    read_switches();
    if (c.path == Path::Failed) return false;
    if (c.path == Path::Running) return true;
    if (g_sw.fail_device) {
        std::fprintf(stderr, "[renderer] VORNAX_RENDERER_FAIL_DEVICE is set; pretending no device exists\n");
        fail("no Direct3D device would start", false, 0);
        return false;
    }
    if (g_sw.addrcheck) present_address_report("before");
    // -2 means that no device was named in the environment, so the presentation code's own choice
    // is used.
    const int choice = g_sw.device == -2 ? present_device_choice() : g_sw.device;
    const double t0 = now_ms();
    if (!present_get_device(choice)) {
        fail("no Direct3D device would start", false, 0);
        return false;
    }
    if (!present_device_make_current()) {
        fail("the Direct3D device went missing", false, 0);
        return false;
    }
    // Prefers the start time the presentation code reports, and falls back to the time measured
    // here when that is not positive.
    const double ready = present_device_ms() > 0 ? present_device_ms() : now_ms() - t0;
    const char* name = present_adapter_name();
    const unsigned level = present_feature_level();
    std::fprintf(stderr,
                 "[renderer] the 3D picture is drawn by \"%s\"%s, feature level %u_%u, ready in %.1f ms. The translucent polygons, the shadows and everything after them still run here.\n",
                 name && *name ? name : "(unnamed)",
                 present_device_is_warp() ? " (WARP, the software device Windows ships)" : "", level >> 4, level & 15,
                 ready);
    if (!make_pipeline()) return false;
    if (g_sw.addrcheck) present_address_report("after ");
    c.path = Path::Running;
    if (!c.exit_hooked) {
        // The flag keeps the statistics from being registered twice.
        c.exit_hooked = true;
        std::atexit(exit_statistics);
    }
    return true;
}

// True also before the device has started: it means the card path is selected and has not failed.
bool renderer_gpu_active() { return settings_renderer() == 1 && g_card.path != Path::Failed; }
// A sum over the run in milliseconds, not a per-frame figure.
double renderer_readback_ms() { return g_card.total_readback_ms; }
long long renderer_frames_drawn() { return g_card.frames; }
long long renderer_frames_smoothed() { return g_card.aa_frames; }
u64 renderer_texture_bytes() { return g_card.texture_bytes; }
bool renderer_failed() { return g_card.path == Path::Failed; }

// Draws the frame's opaque triangles and merges them into the request's buffers. False means the
// card did not deliver the frame and leaves it to the caller. An empty size returns false without
// failing the path, so a later frame can still be drawn.
bool renderer_draw_opaque(const CardFrameRequest& r) {
    Card& c = g_card;
    if (c.path == Path::Failed) return false;
    if (!renderer_gpu_start()) return false;
    if (r.render_width <= 0 || r.render_height <= 0 || r.width <= 0 || r.height <= 0) return false;
    if (!present_device_make_current()) {
        fail("the Direct3D device went missing", false, 0);
        return false;
    }
    // frames counts finished frames, so a setting of 3 lets three through and fails the fourth.
    if (g_sw.fail_after != 0 && c.frames >= g_sw.fail_after) {
        std::fprintf(stderr, "[renderer] VORNAX_RENDERER_FAIL_AFTER=%d reached after %lld frame(s); forcing the fallback on purpose\n",
                     static_cast<int>(g_sw.fail_after), c.frames);
        fail("a test asked for it", false, 0);
        return false;
    }
    // A new generation means the cached ids or addresses may now stand for other pixels, so the
    // card's copies are dropped before card_texture is asked for anything.
    if (!c.generation_seen || r.texture_generation != c.generation) {
        release_textures();
        c.generation = r.texture_generation;
        c.generation_seen = true;
    }
    if (!ensure_targets(r.render_width, r.render_height)) return false;

    // Vertices and batches.
    const double t_build = now_ms();
    c.vertices.clear();
    std::vector<Batch> batches;
    bool box_usable = true;
    // Starts inverted, so the first vertex sets all four sides.
    float bx0 = 3e38f, by0 = 3e38f, bx1 = -3e38f, by1 = -3e38f;
    long long taken = 0;
    for (int i = 0; i < r.triangle_count; ++i) {
        const FrameTriangle& f = r.triangles[i];
        // Translucent triangles and those of mode 3 are not drawn here.
        if (f.translucent != 0 || f.mode == 3) continue;
        const FrameVertex &a = f.v[0], &b = f.v[1], &d = f.v[2];
        // Twice the signed screen area. With a = (0,0), b = (10,0) and d = (0,10) it is 10 * 10 -
        // 0 = 100, positive.
        const float area = (d.y - a.y) * (b.x - a.x) - (b.y - a.y) * (d.x - a.x);
        // Drops slivers with next to no area. The negated form also drops not-a-number, for which
        // both comparisons are false.
        if (!(area <= -1e-6f || area >= 1e-6f)) continue;
        // Bit 0 of face admits positive areas and bit 1 negative ones, so 3 shows both sides. This
        // replaces GL face culling, which is switched off below.
        if (!(area > 0 ? (f.face & 1) : (f.face & 2))) continue;
        for (int k = 0; k < 3; ++k) {
            const FrameVertex& v = f.v[k];
            // A huge or not-a-number coordinate would spoil the box, so one such vertex makes the
            // frame read back the whole window.
            if (v.x > -1e20f && v.x < 1e20f && v.y > -1e20f && v.y < 1e20f) {
                bx0 = std::fmin(bx0, v.x);
                by0 = std::fmin(by0, v.y);
                bx1 = std::fmax(bx1, v.x);
                by1 = std::fmax(by1, v.y);
            } else {
                box_usable = false;
            }
        }
        GLuint tex = 0;
        int sm = 0, tm = 0;
        if (f.pixels && f.tex_width > 0 && f.tex_height > 0) {
            tex = card_texture(f, r.texture_filter);
            if (!tex) return false;
            // Wrap bits: 1 repeats S, 2 repeats T, 4 mirrors S, 8 mirrors T. A value of 5 gives S
            // mirrored and T clamped.
            sm = address_mode(f.wrap & 1, f.wrap & 4);
            tm = address_mode(f.wrap & 2, f.wrap & 8);
        }
        const int first = static_cast<int>(c.vertices.size());
        // A triangle joins the last batch and no earlier one, which keeps the submission order.
        // Order matters because equal depths go to the first triangle drawn and because colours
        // are blended.
        if (batches.empty() || batches.back().texture != tex || batches.back().s_mode != sm || batches.back().t_mode != tm)
            batches.push_back(Batch{tex, sm, tm, first, 0});
        for (int k = 0; k < 3; ++k) c.vertices.push_back(card_vertex(f, k, r.render_width, r.render_height, r.shade_mode));
        batches.back().count += 3;
        ++taken;
    }
    const double t_submit = now_ms();

    // With no triangles left there is no clear, draw or readback, and the buffers stay as they
    // are; the frame still counts as drawn.
    if (!c.vertices.empty()) {
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
        const GLenum bufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
        glDrawBuffers(2, bufs);
        // Clears obey the scissor box, the colour masks and the depth mask, so these are opened up
        // first; otherwise stale pixels from the last frame could survive.
        glDisable(GL_SCISSOR_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glColorMaski(1, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        // Partly transparent texels blend with this colour. The id clear to 0 leaves bit 7 unset,
        // which is how readback_merge recognises uncovered pixels.
        const float clear[4] = {static_cast<float>((r.clear_colour >> 16) & 0xFF) / 255.0f,
                                static_cast<float>((r.clear_colour >> 8) & 0xFF) / 255.0f,
                                static_cast<float>(r.clear_colour & 0xFF) / 255.0f, 0.0f};
        glClearBufferfv(GL_COLOR, 0, clear);
        const GLuint zero[4] = {0, 0, 0, 0};
        glClearBufferuiv(GL_COLOR, 1, zero);
        const GLfloat one = 1.0f;
        glClearBufferfv(GL_DEPTH, 0, &one);
        glBindVertexArray(c.vao);
        glBindBuffer(GL_ARRAY_BUFFER, c.vbo);
        const std::size_t count = c.vertices.size();
        // Grows by half plus 1024 vertices to avoid reallocating for small increases: 3000
        // vertices allocate room for 5524. The buffer does not shrink.
        if (count > c.vbo_vertices) {
            c.vbo_vertices = count + count / 2 + 1024;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vbo_vertices * sizeof(CardVertex)), nullptr, GL_DYNAMIC_DRAW);
            if (!gl_ok("no vertex buffer")) return false;
        }
        // Invalidating the old contents lets the driver hand out fresh memory without waiting for
        // the card to finish with the previous frame's vertices.
        void* map = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(CardVertex)),
                                     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (!map) {
            fail("the vertex buffer would not open", true, glGetError());
            return false;
        }
        std::memcpy(map, c.vertices.data(), count * sizeof(CardVertex));
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glViewport(0, 0, r.render_width, r.render_height);
        glDepthRange(0.0, 1.0);
        glEnable(GL_SCISSOR_TEST);
        // GL measures the scissor from the bottom. With a render height of 768, top 0 and height
        // 384, the box starts at 768 - 384 = 384.
        glScissor(r.left, r.render_height - (r.top + r.height), r.width, r.height);
        glDisable(GL_CULL_FACE);
        // Geometry in front of the near plane or behind the far plane is kept with its depth
        // clamped, where it would otherwise be cut away.
        glEnable(GL_DEPTH_CLAMP);
        glEnable(GL_DEPTH_TEST);
        // On equal depth the triangle submitted first stays.
        glDepthFunc(GL_LESS);
        glEnablei(GL_BLEND, 0);
        // Colour is mixed by the shader's alpha, while the alpha channel takes the source value.
        // The id target next to it has blending off, so the last fragment to pass the depth test
        // sets the id.
        glBlendFuncSeparatei(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
        glDisablei(GL_BLEND, 1);
        glUseProgram(c.program);
        if (r.shade_mode != 0 && r.toon) {
            float values[96];
            for (int e = 0; e < 32; ++e)
                for (int ch = 0; ch < 3; ++ch) values[e * 3 + ch] = r.toon->rgb[e][ch];
            if (!c.toon_valid || std::memcmp(values, c.toon_uploaded, sizeof values) != 0) {
                // std140 places array entries 16 bytes apart, so the three channels are padded to
                // four floats; 96 packed floats would land in the wrong entries.
                float block[128];
                for (int e = 0; e < 32; ++e) {
                    block[e * 4 + 0] = values[e * 3 + 0];
                    block[e * 4 + 1] = values[e * 3 + 1];
                    block[e * 4 + 2] = values[e * 3 + 2];
                    block[e * 4 + 3] = 0.0f;
                }
                glBindBuffer(GL_UNIFORM_BUFFER, c.toon_ubo);
                glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, block);
                glBindBuffer(GL_UNIFORM_BUFFER, 0);
                if (!gl_ok("the toon table would not open")) return false;
                std::memcpy(c.toon_uploaded, values, sizeof values);
                c.toon_valid = true;
            }
        }
        // Bound for frames without toon shading too, since the program declares the block and
        // reads from it before it looks at the shade mode.
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, c.toon_ubo);
        gpu_timer_begin(1);
        glActiveTexture(GL_TEXTURE0);
        for (const Batch& b : batches) {
            if (b.count == 0) continue;
            // Untextured batches use the nearest filter whatever the frame's filter, which suits
            // the single white texel.
            const GLuint sampler = sampler_for(b.texture ? r.texture_filter : 0, b.s_mode, b.t_mode);
            if (!sampler) {
                fail("no sampler state", true, glGetError());
                return false;
            }
            glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : c.white);
            glBindSampler(0, sampler);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            ++c.draws;
        }
        gpu_timer_end(1);
        glBindTexture(GL_TEXTURE_2D, 0);
        // A sampler object overrides the parameters of whatever texture is on its unit, so leaving
        // it bound would affect the integer texture that aa_run puts on unit 0.
        glBindSampler(0, 0);
        glBindVertexArray(0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_CLAMP);
        glDisablei(GL_BLEND, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!gl_ok("the frame would not draw")) return false;
    }
    const double t_read = now_ms();

    // Fails after the draw but before the merge, which tests the fallback with the caller's
    // buffers still untouched.
    if (g_sw.fail_readback != 0 && c.frames >= g_sw.fail_readback) {
        std::fprintf(stderr,
                     "[renderer] VORNAX_RENDERER_FAIL_READBACK=%d reached after %lld frame(s); forcing a readback failure on purpose\n",
                     static_cast<int>(g_sw.fail_readback), c.frames);
        fail("a test asked the readback to fail", false, 0);
        return false;
    }

    if (!c.vertices.empty()) {
        const Region whole{r.left, r.top, r.left + r.width, r.top + r.height};
        Region g = whole;
        // With timing on, odd frames read the whole window and even ones the box, so both kinds
        // collect figures in one run.
        const bool whole_frame = g_sw.rbtime && (c.frames & 1);
        if (box_usable && !whole_frame) {
            // Leaves a margin around the vertices for rounding. A box from 10.4 to 20.7 becomes 9
            // up to but not including 22, so pixel 21 is still read. The tests below can only
            // shrink the window, not widen it.
            const int lx = static_cast<int>(bx0 - 1), ty = static_cast<int>(by0 - 1);
            const int rx = static_cast<int>(bx1 + 2), by = static_cast<int>(by1 + 2);
            if (lx > g.x0) g.x0 = lx;
            if (ty > g.y0) g.y0 = ty;
            if (rx < g.x1) g.x1 = rx;
            if (by < g.y1) g.y1 = by;
        }
        if (g.x1 > c.target_w) g.x1 = c.target_w;
        if (g.y1 > c.target_h) g.y1 = c.target_h;
        std::vector<u8> before, merged;
        // The check merges the box, saves the outcome, restores the buffers, merges the whole
        // window and compares. A differing byte means the box missed something. The buffers end up
        // holding the whole-window result.
        if (g_sw.rbcheck) save_rows(r, whole, before);
        if (!readback_merge(r, g, whole_frame || !box_usable ? 1 : 0)) return false;
        if (g_sw.rbcheck) {
            save_rows(r, whole, merged);
            restore_rows(r, whole, before);
            if (!readback_merge(r, whole, 1)) return false;
            std::vector<u8> again;
            save_rows(r, whole, again);
            long long differ = 0;
            for (std::size_t i = 0; i < again.size(); ++i) differ += again[i] != merged[i];
            ++c.rbcheck_frames;
            if (differ) {
                ++c.rbcheck_differing;
                c.rbcheck_bytes += differ;
                if (c.rbcheck_lines++ < 5)
                    std::fprintf(stderr, "[renderer-rbcheck] frame %lld: %lld byte(s) differ\n", c.frames, differ);
            }
        }
    }
    const double t_end = now_ms();
    // Counted after success, so the fail switches above compare against completed frames.
    ++c.frames;
    c.triangles += taken;
    c.vertex_count += static_cast<long long>(c.vertices.size());
    c.batches += static_cast<long long>(batches.size());
    c.build_ms += t_submit - t_build;
    c.submit_ms += t_read - t_submit;
    c.p_build += t_submit - t_build;
    c.p_submit += t_read - t_submit;
    c.p_tris += taken;
    c.p_batches += static_cast<long long>(batches.size());
    (void)t_end;
    // The p_ sums are averaged over 30 frames and then reset, apart from the triangle and batch
    // counts, which are printed as 30-frame totals. The totals for the exit report are separate.
    if (g_sw.perf && ++c.perf_frames == 30) {
        const double n = 30.0;
        std::fprintf(stderr, "[renderer] build %6.3fms submit %6.3fms readback %6.3fms (wait %6.3fms copy %6.3fms) tris %6lld batches %4lld\n",
                     c.p_build / n, c.p_submit / n, c.p_readback / n, c.p_wait / n, c.p_copy / n, c.p_tris, c.p_batches);
        c.perf_frames = 0;
        c.p_build = c.p_submit = c.p_readback = c.p_wait = c.p_copy = 0;
        c.p_tris = c.p_batches = 0;
    }
    return true;
}

// True means the smoothed pixels are in the request's output; false leaves the smoothing to the
// caller. It does not start the device itself and gives up when none exists yet.
bool renderer_edge_smooth(CardSmoothRequest& r) {
    Card& c = g_card;
    read_switches();
    if (g_sw.aa == 0 || c.aa_failed || c.path == Path::Failed || !present_device_get() || r.width <= 0 || r.height <= 0)
        return false;
    // The automatic choice is made once and kept. The card is used with one to four processors on
    // a hardware device; with more processors, or on WARP, the processor does the work.
    if (g_sw.aa < 0) {
        if (!c.aa_decided) {
            c.aa_decided = true;
            const int processors = process_processor_count();
            c.aa_card = processors >= 1 && processors <= 4 && !present_device_is_warp();
            std::fprintf(stderr, "[renderer] edge smoothing: %s (%d processor(s)%s)\n",
                         c.aa_card ? "on the card" : "on the processor, which is faster here", processors,
                         present_device_is_warp() ? ", WARP" : "");
        }
        if (!c.aa_card) return false;
    }
    if (!present_device_make_current()) return false;
    const double t0 = now_ms();
    const char* reason = nullptr;
    unsigned code = 0;
    // aa_run is reached only if the resources are ready. A failure of either sets aa_failed, which
    // stops card smoothing for the rest of the run but leaves the triangle path going.
    if (!aa_resources(r.width, r.height, &reason, &code) || !aa_run(r, &reason, &code)) {
        c.aa_failed = true;
        std::fprintf(stderr,
                     "[renderer] the edge smoothing goes back to the processor (%s, code %08x); the picture is the same, only slower.\n",
                     reason ? reason : "its result could not be read back", code);
        std::fflush(stderr);
        return false;
    }
    ++c.aa_frames;
    // Covers the full round trip, including any resources built for this frame.
    c.aa_ms += now_ms() - t0;
    return true;
}
