// The software rasteriser against Mesa's llvmpipe on the same triangles, both
// timed in the same run, frame after frame in turn, with the ratio printed
// (ratio = our time / llvmpipe's; below 1 is faster). Scenes: the synthetic
// scene opaque and the same triangles translucent (alpha 16 of 31, blended);
// and, with VORNAX_BENCH_RECORDING naming recordings the program made
// (VORNAX_RASTER_RECORD, see render/raster/raster_record.h; bench/record-frames
// makes the title's and the demo level's), the program's own frames, all of
// them per iteration, one benchmark per recording named after its file. Each
// label carries a digest of our pictures ("picture 1a2b3c4d"): a change made
// for speed keeps it.
//
// llvmpipe draws into a framebuffer object of the picture's size with a depth
// buffer, one texture per recorded texture, texel x vertex colour, nearest
// sampling, blending for translucent triangles (depth test on, no depth
// write), and waits for the frame to finish. It has no toon, highlight or
// shadow rules: those triangles are drawn as plain modulated ones, so on
// recorded frames llvmpipe does at most the same work.
//
// Environment:
//   VORNAX_BENCH_LANES      lanes for both renderers (default 2; llvmpipe's
//                           LP_NUM_THREADS is set to it before it starts)
//   VORNAX_BENCH_TRIANGLES  triangles of the synthetic scene (default 2048)
//   VORNAX_BENCH_RECORDING  recordings of the program's frames, separated by
//                           colons (title.vxr:level.vxr)
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/headless_gl.h"
#include "qvo/io/io.h"
#include "render/picture/picture_geometry.h"
#include "render/raster/raster.h"
#include "render/raster/raster_internal.h"
#include "render/raster/raster_record.h"
#include "render/texture/texture_cache.h"
#include "tests/support/raster_scene.h"

namespace {

int env_number(const char* name, int fallback) {
    const char* v = env_get(name);
    const long n = v && *v ? std::strtol(v, nullptr, 10) : fallback;
    return n < 1 ? 1 : static_cast<int>(n);
}

int lanes() { return env_number("VORNAX_BENCH_LANES", 2); }

// One frame as both renderers take it.
struct BenchFrame {
    const RasterRecordedFrame* recorded = nullptr;  // null: the synthetic scene
    int width = 0, height = 0;
    const FrameTriangle* triangles = nullptr;
    int count = 0;
};

// llvmpipe, headless, with the frame's triangles in a vertex buffer.
class Llvmpipe {
public:
    bool start(std::string* error) {
        const std::string threads = std::to_string(lanes());
        env_set("LP_NUM_THREADS", threads.c_str());
        const char* why = nullptr;
        if (!headless_gl_create(true, &why) || !headless_gl_make_current()) {
            *error = std::string("no headless OpenGL: ") + (why ? why : "?");
            return false;
        }
        renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (renderer_.find("llvmpipe") == std::string::npos) {
            *error = "OpenGL here is \"" + renderer_ + "\", not llvmpipe";
            return false;
        }
        return build_program(error);
    }
    const std::string& renderer() const { return renderer_; }

    // Puts the frame's vertices, batches and textures in place (not timed).
    void load(const BenchFrame& f) {
        width_ = f.width;
        height_ = f.height;
        make_target();
        std::vector<float> v;
        v.reserve(static_cast<std::size_t>(f.count) * 3 * 10);
        batches_.clear();
        for (int i = 0; i < f.count; ++i) {
            const FrameTriangle& t = f.triangles[i];
            const GLuint tex = texture_for(t);
            const bool blend = t.translucent != 0;
            const int wrap = t.wrap & 15;
            if (batches_.empty() || batches_.back().texture != tex || batches_.back().blend != blend ||
                batches_.back().wrap != wrap)
                batches_.push_back({tex, blend, wrap, i * 3, 0});
            batches_.back().count += 3;
            const float su = t.pixels.get() ? static_cast<float>(t.texel_scale ? t.texel_scale : 1) / t.tex_width : 0;
            const float sv = t.pixels.get() ? static_cast<float>(t.texel_scale ? t.texel_scale : 1) / t.tex_height : 0;
            for (const FrameVertex& p : t.v) {
                const float w = p.w > 0 ? p.w : 1.0f;
                const float nx = p.x / static_cast<float>(width_) * 2 - 1, ny = 1 - p.y / static_cast<float>(height_) * 2;
                const float alpha = blend ? t.alpha / 31.0f : 1.0f;
                const float c[10] = {nx * w, ny * w, (p.depth * 2 - 1) * w, w, p.s * su, p.t * sv,
                                     ((p.colour >> 16) & 255) / 255.0f, ((p.colour >> 8) & 255) / 255.0f,
                                     (p.colour & 255) / 255.0f, alpha};
                v.insert(v.end(), c, c + 10);
            }
        }
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    }

    // Draws the loaded frame and waits for it; with `count` the pixels written.
    void draw(long long* count = nullptr) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        if (count) glBeginQuery(GL_SAMPLES_PASSED, query_);
        for (const Batch& b : batches_) {
            if (b.blend) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            glUniform1i(textured_, b.texture != 0);
            glBindTexture(GL_TEXTURE_2D, b.texture);
            if (b.texture) {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_mode(b.wrap & 1, b.wrap & 4));
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_mode(b.wrap & 2, b.wrap & 8));
            }
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
        }
        if (count) {
            glEndQuery(GL_SAMPLES_PASSED);
            GLuint64 n = 0;
            glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &n);
            *count = static_cast<long long>(n);
        }
        glFinish();
    }

private:
    struct Batch {
        GLuint texture;
        bool blend;
        int wrap;
        int first, count;
    };

    static GLint wrap_mode(int repeat, int flip) {
        return !repeat ? GL_CLAMP_TO_EDGE : flip ? GL_MIRRORED_REPEAT : GL_REPEAT;
    }

    GLuint texture_for(const FrameTriangle& t) {
        const u32* words = t.pixels.get();
        if (!words || t.tex_width < 1 || t.tex_height < 1) return 0;
        GLuint& name = textures_[words];
        if (name) return name;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.tex_width, t.tex_height, 0, GL_BGRA, GL_UNSIGNED_BYTE, words);
        return name;
    }

    void make_target() {
        if (fbo_ && target_w_ == width_ && target_h_ == height_) return;
        if (!fbo_) {
            glGenFramebuffers(1, &fbo_);
            glGenRenderbuffers(2, rb_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
        target_w_ = width_;
        target_h_ = height_;
    }

    bool build_program(std::string* error) {
        static const char* const kVertex =
            "#version 330 core\n"
            "layout(location=0) in vec4 position; layout(location=1) in vec2 uv; layout(location=2) in vec4 colour;\n"
            "out vec2 v_uv; out vec4 v_colour;\n"
            "void main() { gl_Position = position; v_uv = uv; v_colour = colour; }\n";
        static const char* const kFragment =
            "#version 330 core\n"
            "in vec2 v_uv; in vec4 v_colour; uniform sampler2D tex; uniform bool textured; out vec4 colour;\n"
            "void main() { colour = textured ? texture(tex, v_uv) * v_colour : v_colour; }\n";
        program_ = glCreateProgram();
        for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, kFragment}}) {
            const GLuint s = glCreateShader(kind);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            glAttachShader(program_, s);
        }
        glLinkProgram(program_);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked) {
            *error = "the peer's shaders would not link";
            return false;
        }
        textured_ = glGetUniformLocation(program_, "textured");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glGenQueries(1, &query_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const GLsizei stride = 10 * sizeof(float);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
        return true;
    }

    std::string renderer_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, fbo_ = 0, rb_[2] = {}, query_ = 0;
    GLint textured_ = -1;
    int width_ = 0, height_ = 0, target_w_ = 0, target_h_ = 0;
    std::vector<Batch> batches_;
    std::map<const u32*, GLuint> textures_;
};

Llvmpipe* peer(std::string* error) {
    static std::string why;
    static Llvmpipe* p = [] {
        auto* made = new Llvmpipe;
        if (made->start(&why)) return made;
        delete made;
        return static_cast<Llvmpipe*>(nullptr);
    }();
    *error = why;
    return p;
}

std::vector<u32>& picture() {
    static std::vector<u32> p(static_cast<std::size_t>(PICTURE_STRIDE) * PICTURE_MAX_ROWS);
    return p;
}

double ms_since(u64 start) { return static_cast<double>(monotonic_ns() - start) / 1e6; }

// Both renderers over `frames`, in turn, per iteration.
void race(benchmark::State& state, const std::vector<BenchFrame>& frames) {
    std::string error;
    Llvmpipe* gl = peer(&error);
    if (!gl) {
        state.SkipWithError(error.c_str());
        return;
    }
    raster_override_threads(lanes());
    raster_set_edge_smoothing(0);
    std::vector<u32>& p = picture();
    // Our rasteriser on one frame, with its registers and geometry put back.
    auto ours = [&](const BenchFrame& f) {
        if (f.recorded) raster_recorded_frame_apply(*f.recorded, nullptr);
        raster_clear_and_render_triangles(p.data(), f.triangles, f.count);
        benchmark::DoNotOptimize(p.data());
    };
    long long gl_pixels = 0;
    u32 digest = 2166136261u;  // of our pictures, frame after frame: a change made for speed keeps it
    for (const BenchFrame& f : frames) {
        gl->load(f);
        long long n = 0;
        gl->draw(&n);
        gl_pixels += n;
        ours(f);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                digest = (digest ^ p[static_cast<std::size_t>(y) * PICTURE_STRIDE + static_cast<std::size_t>(x)]) *
                         16777619u;
    }
    double our_ms = 0, gl_ms = 0;
    long long rounds = 0;
    for (auto _ : state) {
        for (const BenchFrame& f : frames) {
            u64 start = monotonic_ns();
            ours(f);
            our_ms += ms_since(start);
            if (frames.size() > 1) gl->load(f);  // not timed: the frame's vertices
            start = monotonic_ns();
            gl->draw();
            gl_ms += ms_since(start);
        }
        ++rounds;
    }
    raster_override_threads(0);
    const double n = static_cast<double>(rounds ? rounds : 1);
    state.counters["ours_ms"] = our_ms / n;
    state.counters["llvmpipe_ms"] = gl_ms / n;
    state.counters["ratio"] = gl_ms > 0 ? our_ms / gl_ms : 0;
    state.counters["lanes"] = raster_frame_stats().lanes;
    state.counters["llvmpipe_px"] = static_cast<double>(gl_pixels);
    char picture_label[24];
    std::snprintf(picture_label, sizeof picture_label, ", picture %08x", digest);
    state.SetLabel(gl->renderer() + ", " + std::to_string(frames.size()) + " frame(s)" + picture_label);
}

// The synthetic scene at scale 4: arg 0 opaque, 1 the same triangles translucent.
void BM_SceneAgainstLlvmpipe(benchmark::State& state) {
    render_set_scale_and_aspect(0.0, 4);
    raster_set_texture_filter(0);
    io_init();
    static raster_scene::Scene scene;
    raster_scene::make(scene, env_number("VORNAX_BENCH_TRIANGLES", 2048), 4, 2048);
    if (state.range(0) == 1)
        for (FrameTriangle& t : scene.triangles) {
            t.translucent = 1;
            t.alpha = 16;
        }
    BenchFrame f;
    f.width = picture_width;
    f.height = picture_height;
    f.triangles = scene.triangles.data();
    f.count = static_cast<int>(scene.triangles.size());
    race(state, {f});
}
BENCHMARK(BM_SceneAgainstLlvmpipe)->ArgName("translucent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own recorded frames, from the recording at `path`.
void recording_against_llvmpipe(benchmark::State& state, const std::string& path) {
    static std::map<std::string, std::unique_ptr<RasterRecording>> recordings;
    static std::map<std::string, std::string> errors;
    if (!recordings.count(path)) {
        auto made = std::make_unique<RasterRecording>();
        std::string error;
        if (!raster_recording_load(path.c_str(), *made, &error)) errors[path] = error;
        recordings[path] = std::move(made);
    }
    if (errors.count(path)) {
        state.SkipWithError(("the recording " + path + ": " + errors[path]).c_str());
        return;
    }
    const RasterRecording& recording = *recordings[path];
    io_init();
    std::string error;
    std::vector<BenchFrame> frames;
    for (const RasterRecordedFrame& r : recording.frames) {
        if (!raster_recorded_frame_apply(r, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        frames.push_back({&r, r.width, r.height, r.triangles.data(), static_cast<int>(r.triangles.size())});
    }
    long long triangles = 0;
    for (const BenchFrame& f : frames) triangles += f.count;
    state.counters["triangles"] = static_cast<double>(triangles);
    race(state, frames);
}

// One benchmark per recording of VORNAX_BENCH_RECORDING, named after the
// file (BM_RecordingAgainstLlvmpipe/level for level.vxr); without the switch
// one that says it is missing.
const bool g_recordings_registered = [] {
    const char* list = env_get("VORNAX_BENCH_RECORDING");
    std::vector<std::string> paths;
    for (std::string rest = list ? list : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        if (colon != 0) paths.push_back(rest.substr(0, colon));
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    if (paths.empty()) {
        benchmark::RegisterBenchmark("BM_RecordingAgainstLlvmpipe", [](benchmark::State& state) {
            state.SkipWithError("no recording (VORNAX_BENCH_RECORDING)");
        });
        return true;
    }
    for (const std::string& path : paths) {
        const std::size_t slash = path.rfind('/');
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        name = name.substr(0, name.find('.'));
        benchmark::RegisterBenchmark(("BM_RecordingAgainstLlvmpipe/" + name).c_str(),
                                     [path](benchmark::State& state) { recording_against_llvmpipe(state, path); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
