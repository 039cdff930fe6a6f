/*
 * Measures where the main thread's time goes, by stage and by frame, and optionally samples its
 * code address every millisecond. Stage marks charge the time since the previous mark to the stage
 * that was running; beginning a frame closes the one before it into a table and clears the stage
 * sums. The sampler is a signal handler on the same thread that tags its records with the running
 * stage and frame count. Nothing is recorded until arming, which also registers the exit step that
 * stops the sampler and writes the files and summary.
 */
#include "diag/perf/perf_trace.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#include "diag/faults/report_text.h"
#include "host/settings/env_switch.h"
#include "platform/clock.h"

// Indexed by stage number, so the order must match the stage constants. A missing name would leave
// a null pointer at the end of the table.
const char* const kPerfStageNames[kPerfStages] = {
    "boot",   "host_in",  "rom_frame", "host_post", "camera",    "submit",   "raster",
    "comp_a", "sub",      "fade_ovl",  "present",   "post",      "sound",    "pace",
    "present_x", "smooth", "scene_in", "scene_tick", "scene_present"};

namespace {

constexpr long kMostFrames = 40000;
// At one sample a millisecond this lasts about 2,097 seconds, or 35 minutes; later ticks are
// counted but not stored.
constexpr long kMostSamples = 2097152;

bool g_armed = false;

// The stopwatch (main thread only; the sampler reads the running stage).
std::atomic<int> g_running{0};
std::uint64_t g_last_mark_ns = 0;
double g_stage_ms[kPerfStages];
int g_stack[8];
int g_depth = 0;

// The open frame.
int g_open_kind = -1;
int g_open_level = 0;
std::uint64_t g_open_start_ns = 0;

PerfFrameRecord* g_frames = nullptr;
std::atomic<long> g_frame_count{0};

// The sampler.
PerfSample* g_samples = nullptr;
std::atomic<long> g_sample_count{0};
std::atomic<long> g_ticks{0};
std::atomic<std::uint64_t> g_holding_ns{0};
timer_t g_timer{};
bool g_timer_made = false;
long g_main_tid = 0;
std::uintptr_t g_code_start = 0, g_code_end = 0;

// Gives 0 when `to` is not later, because the unsigned difference would otherwise wrap to a huge
// time.
double ms_between(std::uint64_t from, std::uint64_t to) { return to > from ? double(to - from) / 1e6 : 0.0; }

// Charges the elapsed time to the stage still marked as running, so callers must do this before
// switching. With the last mark at 10 ms and raster running, a call at 12.5 ms adds 2.5 ms to
// raster.
void charge_to(std::uint64_t now) {
    const int running = g_running.load(std::memory_order_relaxed);
    g_stage_ms[running] += ms_between(g_last_mark_ns, now);
    g_last_mark_ns = now;
}

bool in_code(std::uint64_t v) { return v >= g_code_start && v < g_code_end; }

// Runs on the main thread, interrupted where it stood.
void on_sample(int, siginfo_t*, void* context) {
    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    // A plain load and store is enough for this counter: the handler is its sole writer, and
    // SIGPROF is blocked while its own handler runs.
    const long index = g_sample_count.load(std::memory_order_relaxed);
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc && g_samples && index < kMostSamples) {
        PerfSample& s = g_samples[index];
        s = PerfSample{};
        s.pc = static_cast<std::uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
        if (!in_code(s.pc)) {
            // In a library or the kernel: the program's own callers from the stack.
            static std::uint64_t stack[512];
            // Taken from the interrupted context, since the handler itself may be running on the
            // alternate signal stack.
            const auto sp = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RSP]);
            std::size_t words = 0;
            // Tries 4,096 bytes, which is 512 words, then 256 bytes, or 32 words, for a stack
            // pointer close to the end of readable memory.
            if (memory_copy_checked(stack, sp, 4096, 1))
                words = 512;
            else if (memory_copy_checked(stack, sp, 256, 1))
                words = 32;
            int found = 0;
            // This is a scan, not an unwind: a stack word whose value falls in the code range is
            // taken as a caller, so a stale return address can appear too. The first three found,
            // nearest the stack pointer, are kept.
            for (std::size_t i = 0; i < words && found < 3; ++i)
                if (in_code(stack[i])) s.callers[found++] = stack[i];
        }
        s.thread = 0;
        s.stage = static_cast<std::uint8_t>(g_running.load(std::memory_order_relaxed));
        // The count rises when a frame closes, so this is the index of the frame still open:
        // samples during the first frame carry 0.
        s.frame = static_cast<std::uint16_t>(g_frame_count.load(std::memory_order_relaxed));
        g_sample_count.store(index + 1, std::memory_order_relaxed);
    }
    timespec t1{};
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const std::int64_t held = (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
    g_holding_ns.fetch_add(held > 0 ? static_cast<std::uint64_t>(held) : 0, std::memory_order_relaxed);
    g_ticks.fetch_add(1, std::memory_order_relaxed);
}

void sampler_start() {
    const std::size_t bytes = sizeof(PerfSample) * kMostSamples;
    // Address space for the whole table is reserved at once, but pages take memory only when first
    // written. The handler therefore never has to allocate.
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return;
    g_samples = static_cast<PerfSample*>(block);
    // The probe and the code range must be ready before the timer starts, as the handler uses
    // both.
    report_memory_prepare();
    module_code_range(g_code_start, g_code_end);
    // The sampled thread is the one that makes this call, so arming has to happen on the main
    // thread.
    g_main_tid = static_cast<long>(syscall(SYS_gettid));
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_sample;
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR at every
    // tick.
    sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
    sigevent ev;
    std::memset(&ev, 0, sizeof ev);
    // Directs the tick at one thread; a signal sent to the process could be handled by another one
    // and sample the wrong stack.
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGPROF;
    ev._sigev_un._tid = static_cast<pid_t>(g_main_tid);
    if (timer_create(CLOCK_MONOTONIC, &ev, &g_timer) != 0) {
        std::fprintf(stderr, "[perf] the 1 ms sampler could not be started; stage timers only\n");
        return;
    }
    g_timer_made = true;
    itimerspec every{};
    // A zero first value would leave the timer disarmed. The clock measures elapsed time, not
    // processor time, so waits are sampled as well.
    every.it_value.tv_nsec = 1000000;
    every.it_interval.tv_nsec = 1000000;
    timer_settime(g_timer, 0, &every, nullptr);
}

void sampler_stop() {
    if (!g_timer_made) return;
    g_timer_made = false;
    timer_delete(g_timer);
    // A tick already on its way is taken here, not after the files are written.
    signal(SIGPROF, SIG_IGN);
}

// Figures of /proc/self/status in MiB: working set, private, peak working set.
void memory_figures(double& ws, double& priv, double& peak) {
    ws = priv = peak = 0;
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        // The kernel gives these figures in kB: 20480 becomes 20.0 MiB. A figure whose line is
        // absent stays 0.
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) ws = kb / 1024.0;
        if (std::sscanf(line, "RssAnon: %ld", &kb) == 1) priv = kb / 1024.0;
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) peak = kb / 1024.0;
    }
    std::fclose(f);
}

double seconds_of(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// `values` must not be empty, or size() - 1 would wrap; the caller ensures this by checking the
// frame count first.
float sorted_at(std::vector<float>& values, std::size_t index) {
    return values[std::min(index, values.size() - 1)];
}

void write_modules() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    FILE* out = std::fopen("perf_modules.tsv", "w");
    if (maps && out) {
        struct Module {
            unsigned long base, end;
            std::string name;
        };
        std::vector<Module> modules;
        char line[4096];
        while (std::fgets(line, sizeof line, maps)) {
            // The four skipped fields are permissions, offset, device and inode. %n is not counted
            // in the result, so two conversions are success, and name_at stays 0 if the line ends
            // too early.
            unsigned long start = 0, end = 0;
            int name_at = 0;
            if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &name_at) < 2 || name_at <= 0) continue;
            std::string name = line + name_at;
            while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
            // Drops anonymous mappings and bracketed ones such as [stack].
            if (name.empty() || name[0] != '/') continue;
            // Consecutive mappings of one file become one row: 1000-2000 followed by 2000-5000
            // gives base 1000 and size 4000, all hexadecimal.
            if (!modules.empty() && modules.back().name == name) {
                modules.back().end = std::max(modules.back().end, end);
                continue;
            }
            modules.push_back({start, end, name});
        }
        for (const Module& m : modules) std::fprintf(out, "%08lx\t%08lx\t%s\n", m.base, m.end - m.base, m.name.c_str());
    }
    if (maps) std::fclose(maps);
    if (out) std::fclose(out);
}

}  // namespace

// Returns the milliseconds since the process started, or -1 when that cannot be read.
double process_age_ms() {
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char text[1024];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // Field 22 (start time in clock ticks after boot) follows the name's ')'.
    const char* p = std::strrchr(text, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    // The process name, field 2, ends at the last ')', and each space after it opens the next
    // field, so the first space leads to field 3.
    int field = 2;
    for (const char* c = p + 1; *c; ++c) {
        if (*c != ' ') continue;
        ++field;
        if (field == 22) {
            start = std::strtoull(c + 1, nullptr, 10);
            break;
        }
    }
    timespec boot{};
    if (field != 22 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return -1;
    const double now_ms = boot.tv_sec * 1000.0 + boot.tv_nsec / 1e6;
    // With 100 ticks a second, a start at tick 5000 is 50,000 ms after boot; at 50.25 s the age is
    // 250 ms. The result is no finer than one tick.
    const double ms = now_ms - double(start) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return ms > 0 ? ms : 0;
}

int perf_trace_level() {
    static const int level = [] {
        const long v = switch_number("VORNAX_PERF_TRACE", 0);
        // Clamped to 0 through 1000 before narrowing to int, so -3 gives 0 and 5000 gives 1000.
        // The setting is read once, on the first call.
        return v < 0 ? 0 : static_cast<int>(std::min(v, 1000L));
    }();
    return level;
}

void perf_trace_arm() {
    const int level = perf_trace_level();
    if (level <= 0 || g_armed) return;
    // Starts the stopwatch; without it the first charge would count from clock zero.
    g_last_mark_ns = monotonic_ns();
    void* table = std::calloc(kMostFrames, sizeof(PerfFrameRecord));
    g_frames = static_cast<PerfFrameRecord*>(table);
    g_armed = true;
    std::atexit(perf_frames_write);
    if (level >= 2) sampler_start();
    std::fprintf(stderr, "[perf] VORNAX_PERF_TRACE=%d armed (%s)\n", level,
                 level >= 2 ? "stage timers + 1 ms sampler" : "stage timers");
    perf_trace_milestone("main entry");
}

void perf_trace_milestone(const char* label) {
    if (!g_armed) return;
    double ws, priv, peak;
    memory_figures(ws, priv, peak);
    rusage proc{}, thread{};
    getrusage(RUSAGE_SELF, &proc);
    getrusage(RUSAGE_THREAD, &thread);
    std::fprintf(stderr,
                 "[perf] ms %9.1f %-28s ws %7.1f priv %7.1f peakws %7.1f cpu proc u %.2f k %.2f thread u %.2f k %.2f\n",
                 process_age_ms(), label, ws, priv, peak, seconds_of(proc.ru_utime), seconds_of(proc.ru_stime),
                 seconds_of(thread.ru_utime), seconds_of(thread.ru_stime));
    std::fflush(stderr);
}

void perf_stage_mark(int stage) {
    if (!g_armed || stage < 0 || stage >= kPerfStages) return;
    // The old stage is charged before the new one is stored, otherwise its time would go to the
    // wrong stage.
    charge_to(monotonic_ns());
    g_running.store(stage, std::memory_order_relaxed);
}

void perf_stage_push(int stage) {
    if (!g_armed) return;
    // Saves the interrupted stage for the matching pop. If sub is pushed during rom_frame, the
    // time up to the pop goes to sub and rom_frame then resumes.
    if (g_depth < 8) g_stack[g_depth++] = g_running.load(std::memory_order_relaxed);
    perf_stage_mark(stage);
}

void perf_stage_pop() {
    if (!g_armed) return;
    // A pop with nothing saved falls back to stage 0.
    perf_stage_mark(g_depth > 0 ? g_stack[--g_depth] : 0);
}

int perf_stage_running() { return g_running.load(std::memory_order_relaxed); }

// The caller supplies the time so that one instant can end a frame and start the next, leaving no
// gap between them.
void perf_frame_close(std::uint64_t now_ns) {
    if (!g_armed || !g_frames || g_open_kind < 0) return;
    charge_to(now_ns);
    const long count = g_frame_count.load(std::memory_order_relaxed);
    if (count < kMostFrames) {
        PerfFrameRecord& r = g_frames[count];
        for (int i = 0; i < kPerfStages; ++i) r.stage_ms[i] = static_cast<float>(g_stage_ms[i]);
        r.wall_ms = static_cast<float>(ms_between(g_open_start_ns, now_ns));
        r.level = g_open_level;
        r.kind = static_cast<std::int8_t>(g_open_kind);
    }
    // The count goes on rising after the table is full, so readers of the table must cap it at
    // kMostFrames.
    g_frame_count.store(count + 1, std::memory_order_relaxed);
}

void perf_frame_begin(int kind, int level) {
    if (!g_armed) return;
    const std::uint64_t now = monotonic_ns();
    perf_frame_close(now);
    // The open kind is -1 before the first frame, so that frame prints a milestone too. Levels are
    // compared only while the kind stays the same.
    if (kind != g_open_kind) {
        perf_trace_milestone(kind == 1 ? "first scene frame" : "first level frame");
    } else if (level != g_open_level) {
        char label[40];
        std::snprintf(label, sizeof label, "level change to %d", level);
        perf_trace_milestone(label);
    }
    g_open_kind = kind;
    g_open_level = level;
    g_open_start_ns = now;
    // Stages still pushed from the last frame are forgotten, while the running stage carries over.
    g_depth = 0;
    for (double& ms : g_stage_ms) ms = 0;
}

void perf_frame_mark(int level, int) { perf_frame_begin(0, level); }

long perf_frames_counted() { return g_frame_count.load(std::memory_order_relaxed); }

long perf_samples_taken() { return g_sample_count.load(std::memory_order_relaxed); }

void perf_frames_write() {
    static bool written = false;
    if (!g_armed || !g_frames || written) return;
    written = true;
    // Records the frame still open at exit; the -1 that follows makes a further close do nothing.
    perf_frame_close(monotonic_ns());
    g_open_kind = -1;
    // Stopping the sampler before the files are written keeps the tables and counters still while
    // they are read.
    sampler_stop();

    const long n = std::min(g_frame_count.load(), kMostFrames);
    if (FILE* f = std::fopen("perf_frames.tsv", "w")) {
        std::fputs("frame\tkind\tlevel\twall", f);
        for (const char* name : kPerfStageNames) std::fprintf(f, "\t%s", name);
        std::fputc('\n', f);
        for (long i = 0; i < n; ++i) {
            const PerfFrameRecord& r = g_frames[i];
            std::fprintf(f, "%d\t%d\t%d\t%.4f", static_cast<int>(i), r.kind, r.level, r.wall_ms);
            for (float ms : r.stage_ms) std::fprintf(f, "\t%.4f", ms);
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    if (n > 0) {
        std::fprintf(stderr, "[perf] %d frames; stage  median  p95  mean (ms)\n", static_cast<int>(n));
        std::vector<float> values(static_cast<std::size_t>(n));
        // Column -1 is the whole frame's wall time; the others are stage numbers.
        for (int column = -1; column < kPerfStages; ++column) {
            double sum = 0;
            for (long i = 0; i < n; ++i) {
                values[static_cast<std::size_t>(i)] = column < 0 ? g_frames[i].wall_ms : g_frames[i].stage_ms[column];
                sum += values[static_cast<std::size_t>(i)];
            }
            // Stages that took no time in the recorded frames get no summary line.
            if (!(sum > 0)) continue;
            // Sorting gives the percentiles by index: with 10 frames the median is element 5 and
            // the 95th percentile element 9, from 9.5 cut down.
            std::sort(values.begin(), values.end());
            std::fprintf(stderr, "[perf]   %-14s %8.3f %8.3f %8.3f\n", column < 0 ? "WALL" : kPerfStageNames[column],
                         sorted_at(values, static_cast<std::size_t>(n / 2)),
                         sorted_at(values, static_cast<std::size_t>(double(n) * 0.95)), sum / double(n));
        }
    }
    if (g_samples) {
        const long samples = std::min(g_sample_count.load(), kMostSamples);
        if (FILE* f = std::fopen("perf_samples.bin", "wb")) {
            // Records are written as raw memory, so a reader must use the same PerfSample layout.
            std::fwrite(g_samples, sizeof(PerfSample), static_cast<std::size_t>(samples), f);
            std::fclose(f);
        }
        if (FILE* f = std::fopen("perf_threads.tsv", "w")) {
            // The single row has index 0, the thread number stored in every sample.
            std::fprintf(f, "index\ttid\tmain\n%d\t%lu\t%d\n", 0, static_cast<unsigned long>(g_main_tid), 1);
            std::fclose(f);
        }
        write_modules();
        const long ticks = g_ticks.load();
        const double held_ms = double(g_holding_ns.load()) / 1e6;
        std::fprintf(stderr, "[perf] sampler: %ld samples over %ld ticks, %.1f ms spent holding threads (%.3f ms a tick)\n",
                     samples, ticks, held_ms, ticks > 0 ? held_ms / double(ticks) : 0.0);
    }
    perf_trace_milestone("exit");
}
