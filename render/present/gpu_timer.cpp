// The GPU timer: a ring of four frame slots of timestamp queries, read up to
// four frames late without stalling the card. Span 0 is the 3D engine's card
// raster, span 1 presentation.
#include <cstdlib>

#include "platform/env.h"
#include "render/present/present.h"
#include "render/present/present_internal.h"

namespace {

constexpr int kSlots = 4;
// OpenGL timestamps count nanoseconds.
constexpr double kFrequency = 1e9;

// A slot goes from free to open at a frame's first gpu_timer_begin, to pending in
// gpu_timer_collect, and back to free once its frame query has a result. begun and ended hold one
// bit per span.
struct Slot {
    GLuint frame = 0;       // brackets the whole frame: its result says the frame is done
    GLuint stamps[4] = {};  // begin and end of span 0 and span 1
    unsigned begun = 0, ended = 0;
    bool open = false, pending = false;
};

struct Timer {
    int state = 0;  // 0 not started, 1 running, -1 switched off
    Slot slots[kSlots];
    int open_slot = -1;
    int next = 0;
    double total_ms = 0, span_ms[2] = {};
    // measured counts frames with at least one usable span; dropped counts gpu_timer_begin calls
    // that found no free slot.
    u64 measured = 0, dropped = 0;
};
Timer g_timer;

bool start() {
    if (g_timer.state != 0) return g_timer.state == 1;
    const char* v = env_get("VORNAX_GPU_TIMER");
    char* end = nullptr;
    // A value that parses to 0 switches the timer off. Text without a leading number leaves end ==
    // v, so it does not count as 0 and the timer stays on, as it does when the variable is unset.
    if (v && std::strtol(v, &end, 10) == 0 && end != v) {
        g_timer.state = -1;
        return false;
    }
    // Without a device the state stays 0, so a later call tries again.
    if (!present_device_get()) return false;
    for (Slot& s : g_timer.slots) {
        glGenQueries(1, &s.frame);
        glGenQueries(4, s.stamps);
    }
    if (glGetError() != GL_NO_ERROR) {
        gpu_timer_release();
        g_timer.state = -1;
        return false;
    }
    g_timer.state = 1;
    return true;
}

}  // namespace

void gpu_timer_begin(int span) {
    if (span < 0 || span > 1 || !start()) return;
    Timer& t = g_timer;
    if (t.open_slot < 0) {
        // Tries each slot once, starting after the last one used. When all four still wait for the
        // card, the span goes unmeasured instead of blocking.
        for (int tries = 0; tries < kSlots; ++tries) {
            int i = (t.next + tries) % kSlots;
            Slot& s = t.slots[i];
            if (s.open || s.pending) continue;
            s.begun = s.ended = 0;
            // OpenGL allows one active GL_TIME_ELAPSED query at a time, so a single slot can be
            // open; the timestamp queries are issued inside it.
            glBeginQuery(GL_TIME_ELAPSED, s.frame);
            s.open = true;
            t.open_slot = i;
            t.next = (i + 1) % kSlots;
            break;
        }
        if (t.open_slot < 0) {
            ++t.dropped;
            return;
        }
    }
    Slot& s = t.slots[t.open_slot];
    // The first begin of a span in a frame counts; a repeat would overwrite its timestamp.
    if (s.begun & (1u << span)) return;
    glQueryCounter(s.stamps[span * 2], GL_TIMESTAMP);
    s.begun |= 1u << span;
}

void gpu_timer_end(int span) {
    if (span < 0 || span > 1 || g_timer.state != 1 || g_timer.open_slot < 0) return;
    Slot& s = g_timer.slots[g_timer.open_slot];
    if (!(s.begun & (1u << span)) || (s.ended & (1u << span))) return;
    glQueryCounter(s.stamps[span * 2 + 1], GL_TIMESTAMP);
    s.ended |= 1u << span;
}

// Closes the open frame, then reads the pending slots that are ready and leaves the others for a
// later call. Calling it in the middle of a frame would split that frame over two slots.
void gpu_timer_collect() {
    Timer& t = g_timer;
    if (t.state != 1) return;
    if (t.open_slot >= 0) {
        Slot& s = t.slots[t.open_slot];
        glEndQuery(GL_TIME_ELAPSED);
        s.open = false;
        s.pending = true;
        t.open_slot = -1;
    }
    for (Slot& s : t.slots) {
        if (!s.pending) continue;
        GLint ready = 0;
        glGetQueryObjectiv(s.frame, GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready) continue;
        s.pending = false;
        double sum = 0;
        int spans = 0;
        for (int span = 0; span < 2; ++span) {
            unsigned bit = 1u << span;
            // A span that began but did not end, as when present_picture returns early on a
            // refused upload, has no pair of stamps to subtract.
            if (!(s.begun & bit) || !(s.ended & bit)) continue;
            GLint a = 0, b = 0;
            glGetQueryObjectiv(s.stamps[span * 2], GL_QUERY_RESULT_AVAILABLE, &a);
            glGetQueryObjectiv(s.stamps[span * 2 + 1], GL_QUERY_RESULT_AVAILABLE, &b);
            if (!a || !b) continue;
            GLuint64 begin = 0, end = 0;
            glGetQueryObjectui64v(s.stamps[span * 2], GL_QUERY_RESULT, &begin);
            glGetQueryObjectui64v(s.stamps[span * 2 + 1], GL_QUERY_RESULT, &end);
            if (end < begin) continue;
            double ms = static_cast<double>(end - begin) * 1000.0 / kFrequency;
            t.span_ms[span] += ms;
            sum += ms;
            ++spans;
        }
        if (spans > 0) {
            ++t.measured;
            t.total_ms += sum;
        }
    }
}

bool gpu_timer_totals(double* total_ms, double* span0_ms, double* span1_ms, u64* measured, u64* dropped) {
    const Timer& t = g_timer;
    if (total_ms) *total_ms = t.total_ms;
    if (span0_ms) *span0_ms = t.span_ms[0];
    if (span1_ms) *span1_ms = t.span_ms[1];
    if (measured) *measured = t.measured;
    if (dropped) *dropped = t.dropped;
    return t.state == 1;
}

void gpu_timer_release() {
    Timer& t = g_timer;
    // An active query has to end before its object is deleted.
    if (t.open_slot >= 0) glEndQuery(GL_TIME_ELAPSED);
    for (Slot& s : t.slots) {
        if (s.frame) glDeleteQueries(1, &s.frame);
        if (s.stamps[0]) glDeleteQueries(4, s.stamps);
        s = Slot{};
    }
    t.open_slot = -1;
    t.next = 0;
    // A switched-off timer keeps its -1. A running one returns to 0, so a later begin creates new
    // queries; the totals carry on.
    if (t.state == 1) t.state = 0;
}
