/*
 * Writes the performance log as one JSON object per line and averages the frame figures in
 * between. playlog_open picks the file name and opens the file; the frame loop then calls
 * playlog_detail_due and playlog_frame in that order on each frame, because the first leaves its
 * answer in g_sampling_on for the second. The first frame fed in writes the header and starts the
 * log's clock. Later frames add to g_window until the next five-second mark, when write_sample
 * turns the sums into means and the window is cleared. The cap or the exit handler writes the last
 * record.
 */
#include "diag/perf/perflog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cpuid.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "diag/perf/perf_trace.h"
#include "host/settings/env_switch.h"
#include "host/settings/settings.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "render/present/present.h"

namespace {

// Frame times kept for the percentile. A window of more than 2048 frames, above about 409 frames a
// second over five seconds, keeps just the newest 2048, while the means and the maximum still
// cover the whole window.
constexpr int kRing = 2048;

// Holds sums, not means: write_sample divides them by count. It must stay plain data without
// initializers, since window_clear zeroes it with memset.
struct Window {
    long count;
    double frame_ms, input_ms, camera_ms, submit_ms, raster_ms, blit_ms, fps, tick_rate, cpu_pct, gpu_ms_per_tick,
        gpu_pct, gpu_read_ms;
    double frame_max;
    float ring[kRing];
    int ring_used, ring_next;
    bool gpu_on;
};

// Last known values instead of sums. They outlive window_clear, so a figure that was not gathered
// for one sample repeats its earlier value.
struct Latest {
    int level = 0;
    long long tris = 0, actors = 0, mem_kb = 0, window_w = 0, window_h = 0;
    std::uint64_t dropped_last = 0, dropped_increase = 0;
    bool dropped_seen = false;
};

std::FILE* g_file = nullptr;
std::string g_path;
std::string g_id;
// The log moves from started to capped or ended and not back. Either of the last two makes
// playlog_active false, which stops the frame feed.
bool g_started = false, g_capped = false, g_ended = false;
double g_t0_ms = 0;
// Seconds after g_t0_ms at which the next sample falls due; it advances in steps of 5.
double g_next_due = 5;
double g_cap_seconds = 14400;
// Stays true until a detailed frame reports a level of 0 or more; until then playlog_detail_due
// asks for detail on each frame.
bool g_awaiting_level = true;
bool g_boot_due = false;
int g_boot_level = 0;
double g_boot_ms = -1, g_level_boot_ms = -1;
bool g_sampling_on = false;
Window g_window;
Latest g_latest;

double monotonic_ms() { return double(monotonic_ns()) / 1e6; }
double (*g_clock)() = monotonic_ms;
double now_ms() { return g_clock(); }

// Milliseconds since the process was created: 0 when not later, -1 when that
// cannot be told.
double process_uptime_ms() {
    const double ms = process_age_ms();
    return ms < 0 ? -1 : ms;
}

// The time the front end held the process (a player in the host menu is no
// part of the boot), and when its current turn began (-1: none open).
double g_front_end_ms = 0, g_front_end_began = -1;

// The process's age less the front end's time: the boot times count only
// the boot. -1 when the age cannot be told.
double boot_uptime_ms() {
    const double ms = process_uptime_ms();
    return ms < 0 ? -1 : std::max(0.0, ms - g_front_end_ms);
}

void put_integer(std::FILE* f, const char* name, long long value) { std::fprintf(f, ",\"%s\":%lld", name, value); }

// Starts the object with its type, because the field writers put a comma before their key and so
// need a field ahead of them.
void record_open(const char* type) { std::fprintf(g_file, "{\"type\":\"%s\"", type); }
void record_close() {
    std::fputs("}\n", g_file);
    std::fflush(g_file);
}

double seconds_since_t0() { return g_started ? (now_ms() - g_t0_ms) / 1000.0 : 0.0; }

// Clears the sums, the maximum and the ring together, so the next sample holds no frame of the
// previous window.
void window_clear() {
    std::memset(&g_window, 0, sizeof g_window);
}

// Runs the hardware query in the middle of the first frame. g_boot_ms must be set before this
// call, and the log's clock starts after it, so the query's time counts in neither.
void write_header(int window_w, int window_h) {
    PerflogHardware hw;
    playlog_query_hardware(hw);
    record_open("header");
    playlog_put_string(g_file, "gameVersion", "0.5.4");
    playlog_put_string(g_file, "sessionId", g_id.c_str());
    playlog_put_string(g_file, "cpuName", hw.cpu_name);
    put_integer(g_file, "cpuCores", hw.cpu_cores);
    put_integer(g_file, "ramMb", hw.ram_mb);
    playlog_put_string(g_file, "gpuName", hw.gpu_name);
    put_integer(g_file, "gpuVramMb", hw.gpu_vram_mb);
    put_integer(g_file, "gpuVendorId", hw.gpu_vendor);
    put_integer(g_file, "gpuDeviceId", hw.gpu_device);
    playlog_put_string(g_file, "gpuDriver", hw.gpu_driver);
    playlog_put_string(g_file, "osVersion", hw.os_version);
    put_integer(g_file, "onBattery", hw.on_battery);
    put_integer(g_file, "displayW", hw.display_w);
    put_integer(g_file, "displayH", hw.display_h);
    put_integer(g_file, "displayHz", hw.display_hz);
    put_integer(g_file, "windowW", window_w);
    put_integer(g_file, "windowH", window_h);
    put_integer(g_file, "resolutionScale", settings_render_scale());
    const double aspect = settings_aspect();
    std::fprintf(g_file, ",\"aspect\":%.7f", std::isfinite(aspect) ? aspect : 0.0);
    put_integer(g_file, "renderer", settings_renderer());
    put_integer(g_file, "textureFilter", settings_texture_filter());
    put_integer(g_file, "antiAliasing", settings_anti_aliasing());
    put_integer(g_file, "smoothModels", settings_smooth_models());
    put_integer(g_file, "presentBackend", settings_present_backend());
    put_integer(g_file, "vsync", settings_vsync());
    put_integer(g_file, "frameRateTarget", settings_frame_rate());
    playlog_put_number(g_file, "bootMs", g_boot_ms);
    record_close();
    std::fprintf(stderr, "[perflog] header written, hardware query %.1f ms\n", hw.query_ms);
}

// Drops the due flag first, so the record is written once. g_boot_level and the two boot times
// must already be set by playlog_frame.
void write_boot() {
    g_boot_due = false;
    record_open("boot");
    playlog_put_number(g_file, "t", seconds_since_t0());
    put_integer(g_file, "level", g_boot_level);
    playlog_put_number(g_file, "bootMs", g_boot_ms);
    playlog_put_number(g_file, "levelBootMs", g_level_boot_ms);
    record_close();
}

void write_sample(double t) {
    const Window& w = g_window;
    // At least 1, so an empty window would give zeros and not a division by zero.
    const double n = double(std::max(1L, w.count));
    record_open("sample");
    playlog_put_number(g_file, "t", t);
    put_integer(g_file, "level", g_latest.level);
    playlog_put_number(g_file, "fps", w.fps / n);
    playlog_put_number(g_file, "tickRate", w.tick_rate / n);
    playlog_put_number(g_file, "frameMs", w.frame_ms / n);
    double p95 = 0;
    const int k = w.ring_used;
    if (k > 0) {
        float sorted[kRing];
        std::copy(w.ring, w.ring + k, sorted);
        std::sort(sorted, sorted + k);
        // Nearest rank, rounded by adding a half: with 100 frames 99 * 0.95 + 0.5 is 94.55, so
        // index 94 is read; a single frame gives index 0. Sorting works on a copy and leaves the
        // ring's order alone.
        int index = static_cast<int>((k - 1) * 0.95 + 0.5);
        p95 = sorted[std::clamp(index, 0, k - 1)];
    }
    playlog_put_number(g_file, "frameMsP95", p95);
    playlog_put_number(g_file, "frameMsMax", w.frame_max);
    playlog_put_number(g_file, "inputMs", w.input_ms / n);
    playlog_put_number(g_file, "cameraMs", w.camera_ms / n);
    playlog_put_number(g_file, "submitMs", w.submit_ms / n);
    playlog_put_number(g_file, "rasterMs", w.raster_ms / n);
    playlog_put_number(g_file, "blitMs", w.blit_ms / n);
    playlog_put_number(g_file, "cpuPct", w.cpu_pct / n);
    put_integer(g_file, "gpuOn", w.gpu_on ? 1 : 0);
    playlog_put_number(g_file, "gpuMsPerTick", w.gpu_ms_per_tick / n);
    playlog_put_number(g_file, "gpuPct", w.gpu_pct / n);
    playlog_put_number(g_file, "gpuReadMs", w.gpu_read_ms / n);
    put_integer(g_file, "gpuDropped", static_cast<long long>(g_latest.dropped_increase));
    put_integer(g_file, "tris", g_latest.tris);
    put_integer(g_file, "actors", g_latest.actors);
    put_integer(g_file, "memKb", g_latest.mem_kb);
    put_integer(g_file, "windowW", g_latest.window_w);
    put_integer(g_file, "windowH", g_latest.window_h);
    record_close();
}

void write_final(const char* type, const char* reason) {
    record_open(type);
    playlog_put_number(g_file, "t", seconds_since_t0());
    playlog_put_string(g_file, "reason", reason);
    record_close();
}

void local_stamp(char* out, std::size_t cap) {
    const LocalTime t = local_time_now();
    std::snprintf(out, cap, "%04u%02u%02u_%02u%02u%02u", unsigned(t.year), unsigned(t.month), unsigned(t.day),
                  unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
}

std::string perf_file(const std::string& folder, const std::string& id) { return folder + "/perf-" + id + ".jsonl"; }
// Without a play log the log goes to the playlog folder of the current one.
std::string forced_perf_file(const std::string& id) {
    // The 32 spare bytes hold the 19 characters of the fixed text and the terminator. The result
    // must equal perf_file("playlog", id), because playlog_open reserves the name through this
    // path and opens it through the other.
    std::vector<char> path(id.size() + 32);
    std::snprintf(path.data(), path.size(), "playlog/perf-%s.jsonl", id.c_str());
    return path.data();
}

}  // namespace

void playlog_put_number(std::FILE* f, const char* name, double value) {
    // JSON has no form for NaN or infinity, so those become 0, as does a magnitude of 1e12 or
    // more. One decimal is kept: 16.66 is written as 16.7.
    if (!std::isfinite(value) || !(value > -1e12 && value < 1e12)) value = 0.0;
    std::fprintf(f, ",\"%s\":%.1f", name, value);
}

// Keeps the output to printable ASCII. Each byte outside that range becomes one '?', so a two-byte
// UTF-8 letter shows as two; null text gives an empty string. The key is written unescaped and
// must need no escaping.
void playlog_put_string(std::FILE* f, const char* name, const char* text) {
    std::fprintf(f, ",\"%s\":\"", name);
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; ++c) {
        if (*c == '"' || *c == '\\')
            std::fputc('\\', f), std::fputc(*c, f);
        else if (*c < 0x20 || *c > 0x7E)
            std::fputc('?', f);
        else
            std::fputc(*c, f);
    }
    std::fputc('"', f);
}

void playlog_open(const char* play_log_path) {
    if (g_file) return;
    if (switch_present("VORNAX_NO_PERFLOG")) return;
    std::string id;
    std::string folder = "playlog";
    // Example: "logs/play_run7.log" gives the folder "logs" and the id "run7", hence
    // "logs/perf-run7.jsonl". A path of "off" counts as no play log, which still lets the forced
    // branch run.
    if (play_log_path && play_log_path[0] && std::strcmp(play_log_path, "off") != 0) {
        // Beside the play log: in its folder ("playlog" for a bare name).
        std::string name = play_log_path;
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) {
            folder = slash == 0 ? "/" : name.substr(0, slash);
            name = name.substr(slash + 1);
        }
        make_dir(folder);
        if (name.rfind("play_", 0) == 0) name = name.substr(5);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) name.resize(name.size() - 4);
        id = name.substr(0, 79);
    } else if (switch_present("VORNAX_PERFLOG_FORCE")) {
        make_dir(folder);
        char stamp[40];
        local_stamp(stamp, sizeof stamp);
        id = stamp;
        // O_EXCL makes the name claim atomic: if another process took the same second's stamp,
        // this one adds its process id. Other errors keep the id and are left to the fopen below,
        // which truncates the empty file just made.
        const int fd = open(forced_perf_file(id).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
        else if (errno == EEXIST)
            id += "_" + std::to_string(process_id());
    }
    if (id.empty()) return;
    g_path = perf_file(folder, id);
    g_file = std::fopen(g_path.c_str(), "wb");
    if (!g_file) {
        g_path.clear();
        return;
    }
    // Must come before the first write to the stream. Without a buffer, what has been written
    // survives a crash of the process.
    std::setvbuf(g_file, nullptr, _IONBF, 0);
    g_id = id;
    if (const long cap = switch_number("VORNAX_PERFLOG_CAP_SECONDS", 0); cap > 0) g_cap_seconds = double(cap);
    window_clear();
    std::atexit(playlog_write_end);
}

void playlog_front_end_begins() { g_front_end_began = now_ms(); }

// Adds the closed interval to the total, so several turns add up. A call without an open turn does
// nothing.
void playlog_front_end_ends() {
    if (g_front_end_began < 0) return;
    const double held = now_ms() - g_front_end_began;
    if (std::isfinite(held) && held > 0) g_front_end_ms += held;
    g_front_end_began = -1;
}

void playlog_clock_set(double (*now_ms_fn)()) { g_clock = now_ms_fn ? now_ms_fn : monotonic_ms; }

const char* playlog_perf_path() { return g_file ? g_path.c_str() : ""; }

bool playlog_active() { return g_file && !g_capped && !g_ended; }

// Returns 1 when the caller should fill the costly fields: on the first frame, when a sample is
// due, and while a level is awaited. g_sampling_on leaves out the last case, so frames that merely
// wait for a level do not touch g_latest.
int playlog_detail_due() {
    if (!playlog_active()) return 0;
    if (!g_started) {
        g_sampling_on = true;
        return 1;
    }
    g_sampling_on = now_ms() - g_t0_ms >= g_next_due * 1000.0;
    return g_sampling_on || g_awaiting_level ? 1 : 0;
}

void playlog_frame(const PerflogFrameSample* s) {
    if (!playlog_active() || !s) return;
    // Taken again on each call until the start, but the first call sets g_started, so it ends up
    // as the age at the first frame.
    if (!g_started) g_boot_ms = boot_uptime_ms();
    if (s->detail) {
        // Scenes come in as complements and are therefore negative, so this waits for the first
        // real level. If that is the very first frame, both boot times are the same reading.
        if (g_awaiting_level && s->level >= 0) {
            g_awaiting_level = false;
            g_boot_level = s->level;
            g_level_boot_ms = g_started ? boot_uptime_ms() : g_boot_ms;
            g_boot_due = true;
        }
        if (g_sampling_on) {
            g_latest.level = s->level;
            // A negative count means not known and keeps the older value; for memory 0 has that
            // meaning.
            if (s->tris >= 0) g_latest.tris = s->tris;
            if (s->actors >= 0) g_latest.actors = s->actors;
            if (s->mem_kb != 0) g_latest.mem_kb = s->mem_kb;
            if (s->window_w >= 0) g_latest.window_w = s->window_w;
            if (s->window_h >= 0) g_latest.window_h = s->window_h;
            // The counter is a running total, so the sample reports its growth since the previous
            // sampling frame. A counter that went backwards gives 0, which avoids an unsigned
            // wrap.
            if (g_latest.dropped_seen)
                g_latest.dropped_increase = s->dropped >= g_latest.dropped_last ? s->dropped - g_latest.dropped_last : 0;
            g_latest.dropped_last = s->dropped;
            g_latest.dropped_seen = true;
        }
    }
    if (!g_started) {
        write_header(s->window_w, s->window_h);
        g_started = true;
        // Time zero is set after the header, so its cost does not eat into the first window. This
        // first frame is not counted in any window.
        g_t0_ms = now_ms();
        g_next_due = 5;
        window_clear();
        if (g_boot_due) write_boot();
        return;
    }
    if (g_boot_due) write_boot();
    Window& w = g_window;
    ++w.count;
    w.frame_ms += s->frame_ms;
    w.input_ms += s->input_ms;
    w.camera_ms += s->camera_ms;
    w.submit_ms += s->submit_ms;
    w.raster_ms += s->raster_ms;
    w.blit_ms += s->blit_ms;
    w.fps += s->fps;
    w.tick_rate += s->tick_rate;
    w.cpu_pct += s->cpu_pct;
    w.gpu_ms_per_tick += s->gpu_ms_per_tick;
    w.gpu_pct += s->gpu_pct;
    w.gpu_read_ms += s->gpu_read_ms;
    w.frame_max = std::max(w.frame_max, s->frame_ms);
    w.ring[w.ring_next] = static_cast<float>(s->frame_ms);
    w.ring_next = (w.ring_next + 1) % kRing;
    w.ring_used = std::min(w.ring_used + 1, kRing);
    if (s->gpu_on) w.gpu_on = true;

    const double t = (now_ms() - g_t0_ms) / 1000.0;
    if (t < g_next_due) return;
    // Tested when a sample is due, so the cap lands on a five-second mark. With a cap of 12,
    // samples are written at 5 and 10 and the cap record at 15, in place of a sample.
    if (g_next_due > g_cap_seconds) {
        write_final("cap", "cap");
        g_capped = true;
        return;
    }
    write_sample(t);
    // Steps from the due time, not from t, which keeps the marks from drifting. After a stall
    // until 17 with 5 due, three frames in a row each write a sample before the due time reaches
    // 20.
    g_next_due += 5;
    window_clear();
}

// Setting g_ended first makes a second call harmless. A capped log already has its final record,
// and one without frames has no header, so both are closed without an end record.
void playlog_write_end() {
    if (!g_file || g_ended) return;
    g_ended = true;
    if (g_started && !g_capped) write_final("end", "exit");
    std::fclose(g_file);
    g_file = nullptr;
}

void playlog_query_gpu(PerflogHardware& hw, const char* drm_root) {
    // The first display card the kernel lists with a PCI identity.
    for (int card = 0; card < 8; ++card) {
        const std::string dir = std::string(drm_root) + "/card" + std::to_string(card) + "/device/";
        unsigned vendor = 0, device = 0;
        std::FILE* v = std::fopen((dir + "vendor").c_str(), "r");
        std::FILE* d = std::fopen((dir + "device").c_str(), "r");
        // Both ids must parse, and they go into locals first, so a card that fails leaves hw
        // untouched and the next one is tried.
        const bool read = v && d && std::fscanf(v, "%x", &vendor) == 1 && std::fscanf(d, "%x", &device) == 1;
        if (v) std::fclose(v);
        if (d) std::fclose(d);
        if (!read) continue;
        hw.gpu_vendor = vendor;
        hw.gpu_device = device;
        if (std::FILE* m = std::fopen((dir + "mem_info_vram_total").c_str(), "r")) {
            unsigned long long bytes = 0;
            // Bytes to mebibytes: 8589934592 becomes 8192. If the file is absent the caller's
            // value stays.
            if (std::fscanf(m, "%llu", &bytes) == 1) hw.gpu_vram_mb = static_cast<long long>(bytes >> 20);
            std::fclose(m);
        }
        break;
    }
    // The name the presentation device reports, characters above 127 shown as '?'.
    const char* name = present_adapter_name();
    std::size_t n = 0;
    for (; name && name[n] && n < sizeof hw.gpu_name - 1; ++n) {
        const unsigned char c = static_cast<unsigned char>(name[n]);
        hw.gpu_name[n] = c >= 128 ? '?' : static_cast<char>(c);
    }
    hw.gpu_name[n] = '\0';
}

void playlog_query_hardware(PerflogHardware& hw) {
    const double start = now_ms();
    hw = PerflogHardware{};
    hw.on_battery = -1;
    hw.display_w = hw.display_h = hw.display_hz = -1;
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The first call returns the highest extended leaf; the brand string needs leaves 0x80000002
    // to 0x80000004, 16 bytes each. Without them cpu_name stays empty.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a > 0x80000003u) {
        unsigned words[12];
        for (unsigned i = 0; i < 3; ++i) __get_cpuid(0x80000002u + i, &words[i * 4], &words[i * 4 + 1], &words[i * 4 + 2], &words[i * 4 + 3]);
        char brand[49];
        std::memcpy(brand, words, 48);
        brand[48] = 0;
        const char* from = brand;
        while (*from == ' ') ++from;
        std::string text = from;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        std::snprintf(hw.cpu_name, sizeof hw.cpu_name, "%s", text.substr(0, 63).c_str());
    }
    hw.cpu_cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page > 0) hw.ram_mb = (static_cast<long long>(pages) * page) >> 20;
    // On battery: the first battery's status, when the system has one.
    if (std::FILE* f = std::fopen("/sys/class/power_supply/AC/online", "r")) {
        int online = -1;
        // Inverts the adapter's flag: 0 online means on battery (1), 1 online means not (0), and
        // anything else stays unknown (-1).
        if (std::fscanf(f, "%d", &online) == 1) hw.on_battery = online == 0 ? 1 : online == 1 ? 0 : -1;
        std::fclose(f);
    }
    utsname u{};
    if (uname(&u) == 0) {
        // The kernel's version as major.minor.build, as the log's readers expect
        // of a system version; the whole release text when it has no such form.
        unsigned long major = 0, minor = 0, build = 0;
        // A release such as "6.8.0-45-generic" gives "6.8.0"; the text after the third number is
        // ignored.
        if (std::sscanf(u.release, "%lu.%lu.%lu", &major, &minor, &build) == 3)
            std::snprintf(hw.os_version, sizeof hw.os_version, "%lu.%lu.%lu", major, minor, build);
        else
            std::snprintf(hw.os_version, sizeof hw.os_version, "%.30s %.60s", u.sysname, u.release);
    }
    playlog_query_gpu(hw, "/sys/class/drm");
    hw.query_ms = now_ms() - start;
}
