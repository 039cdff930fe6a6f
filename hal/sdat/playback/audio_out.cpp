/*
 * Renders mixer output in blocks of 1024 frames and keeps up to four of them queued on an SDL
 * device. The first audio_push opens the device, normally on a loader thread. Until that thread
 * answers, or for good when there is no device, a virtual ring timed by the monotonic clock
 * renders at the real rate instead. When the device arrives, finish_open hands over the blocks
 * still unplayed, and later pushes top up the SDL queue. Both paths share the state in g, and
 * g_answer passes the loader's results across.
 */
#include "hal/sdat/playback/audio_out.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hal/sdat/playback/mixer.h"
#include "host/settings/env_switch.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace {

constexpr int kBlocks = 4;
constexpr int kBlockFrames = 1024;
// A stereo frame of 16-bit samples takes 4 bytes, so a block is 4096 bytes.
constexpr int kBlockBytes = kBlockFrames * 4;
constexpr double kBlockMs = 1000.0 * kBlockFrames / kMixerRate;  // 31.25

// A slot of the virtual ring. due_ms is when the block would finish playing, and seq gives the
// order of rendering, which finish_open needs because slots are reused out of order.
struct Block {
    s16 data[kBlockFrames * 2];
    bool free;
    double due_ms;
    int seq;
    u32 first_frame;
};

// state is 0 before the open, 2 while the loader works, 1 with a device and -1 without one. The
// object is static, so members without an initializer start at zero; a volume of -1 means not
// chosen yet.
struct Output {
    int state;
    bool first_push_done;
    Block blocks[kBlocks];
    int next_seq;
    double ring_end;
    double first_push_ms;
    int pushes, refills, starved, dropped;
    u64 frames;
    // Counted at the device's rate, while frames counts at the mixer's, so the two drift apart
    // when the device runs at 48000 Hz.
    u64 device_frames;
    SDL_AudioDeviceID device;
    int rate;
    SDL_AudioStream* stream;
    int volume = -1;
    FILE* wav;
    u32 wav_frames;
    FILE* boot_trace;
    FILE* dev_dump;
    bool dev_silent;
    long slow_ms;
    bool exit_registered;
    double load_ms, open_ms[2];
    bool retried;
};
Output g;

// The loader thread's answer: 1 opened, -1 failed, 0 none yet; written last.
std::atomic<int> g_answer{0};
int g_error;  // 1 no audio driver, 3 open failed at both rates, 4 the dummy driver

double now_ms() { return static_cast<double>(monotonic_ns()) / 1e6; }

// Writes the low byte first, as WAV fields require, whatever the host's byte order: 32768 becomes
// 00 80 00 00.
void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// Written once with zero frames to reserve the 44 bytes, and again at exit with the real count.
// The RIFF size leaves out its own first 8 bytes, hence 36: for 1024 frames it is 4132 and the
// data size 4096.
void write_wav_header(FILE* f, u32 frames) {
    u8 h[44] = {};
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + frames * 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    h[20] = 1;
    h[22] = 2;
    put32(h + 24, kMixerRate);
    put32(h + 28, kMixerRate * 4);
    h[32] = 4;
    h[34] = 16;
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, frames * 4);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    // Goes back to the end so that samples written next land after the header or the existing
    // data.
    std::fseek(f, 0, SEEK_END);
}

// Both rings get their sound here, so g.frames and the WAV dump cover everything mixed, whether or
// not a device played it.
void render(s16* buffer, int frames) {
    mixer_render(buffer, frames);
    g.frames += static_cast<u64>(frames);
    if (g.wav) {
        std::fwrite(buffer, 4, static_cast<std::size_t>(frames), g.wav);
        g.wav_frames += static_cast<u32>(frames);
    }
}

void at_exit() {
    audio_close_for_exit();
    if (g.wav) {
        write_wav_header(g.wav, g.wav_frames);
        std::fclose(g.wav);
        g.wav = nullptr;
        std::fprintf(stderr, "[sdat] wav dump closed: %u frames (%.2f s)\n", g.wav_frames,
                     g.wav_frames / static_cast<double>(kMixerRate));
    }
    if (g.boot_trace) std::fclose(g.boot_trace);
    if (g.dev_dump) std::fclose(g.dev_dump);
    g.boot_trace = g.dev_dump = nullptr;
}

// Both the WAV dump and the device open call this; the flag keeps at_exit from being registered
// twice.
void register_exit() {
    if (g.exit_registered) return;
    g.exit_registered = true;
    std::atexit(at_exit);
}

// Opens the device for 16-bit stereo at 32768 Hz, or 48000 Hz when that fails.
int device_load(int delay_ms) {
    if (delay_ms > 0) sleep_ms(static_cast<unsigned>(delay_ms));
    const double t0 = now_ms();
    // Nothing needs giving back when this fails, so this path returns without SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g_error = 1;
        return -1;
    }
    g.load_ms = now_ms() - t0;
    const int rates[2] = {kMixerRate, 48000};
    for (int i = 0; i < 2; ++i) {
        SDL_AudioSpec want{};
        want.freq = rates[i];
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kBlockFrames;
        SDL_AudioSpec have{};
        const double t = now_ms();
        // No callback is set, so SDL plays from its queue. The final 0 allows no format changes:
        // SDL converts where the hardware differs, and the rate asked for is the one to store. The
        // device starts paused.
        const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        g.open_ms[i] = now_ms() - t;
        g.retried = i == 1;
        if (dev != 0 && !std::strcmp(SDL_GetCurrentAudioDriver(), "dummy")) {
            // The dummy driver plays nothing on a clock of its own: the ring keeps
            // the real rate instead.
            SDL_CloseAudioDevice(dev);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            g_error = 4;
            return -1;
        }
        if (dev != 0) {
            g.device = dev;
            g.rate = rates[i];
            return 1;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // gives back what the failed attempts took
    g_error = 3;
    return -1;
}

// A block keeps its duration at another rate: at 48000 Hz, 1024 frames become 1500, or 6000 bytes.
int device_block_bytes() { return g.rate == kMixerRate ? kBlockBytes : 4 * (kBlockFrames * g.rate / kMixerRate); }

// The blocks the device has not played yet, from its queue.
int blocks_in_flight() {
    const u32 queued = SDL_GetQueuedAudioSize(g.device);
    const int per = device_block_bytes();
    // Rounds up, so a partly played block still counts as in flight: 4097 queued bytes at 32768 Hz
    // are 2 blocks.
    return static_cast<int>((queued + static_cast<u32>(per) - 1) / static_cast<u32>(per));
}

void dev_dump(const s16* frames, int count) {
    if (g.dev_dump) std::fwrite(frames, 4, static_cast<std::size_t>(count), g.dev_dump);
}

// Hands 32768 Hz frames to the device: as they are at that rate, through the
// resampling stream at another (which keeps its position across blocks, so no
// frame is lost between them).
void device_write(s16* frames, int count) {
    // Clears the caller's buffer itself. The WAV dump was written in render, so it keeps the sound
    // while the device and its dump get silence.
    if (g.dev_silent) std::memset(frames, 0, static_cast<std::size_t>(count) * 4);
    if (!g.stream) {
        dev_dump(frames, count);
        SDL_QueueAudio(g.device, frames, static_cast<u32>(count) * 4);
        g.device_frames += static_cast<u64>(count);
        return;
    }
    SDL_AudioStreamPut(g.stream, frames, count * 4);
    s16 out[4096 * 2];
    for (;;) {
        // Sizes here are in bytes. The loop takes what the stream has ready and ends on 0 or on a
        // negative error; input the stream still holds comes out on a later call.
        const int got = SDL_AudioStreamGet(g.stream, out, sizeof out);
        if (got <= 0) break;
        dev_dump(out, got / 4);
        SDL_QueueAudio(g.device, out, static_cast<u32>(got));
        g.device_frames += static_cast<u64>(got / 4);
    }
}

void boot_trace_line(const char* mode, int free_blocks, u32 rendered, const char* written) {
    if (!g.boot_trace) return;
    const u32 cum = static_cast<u32>(g.frames);
    // The tick figure scales frames to 192 Hz, so 1024 frames give 6. The product is taken in 64
    // bits because cum * 192 would pass 32 bits after about 11 minutes of sound.
    std::fprintf(g.boot_trace, "n=%d t=%.1f mode=%s free=%d rend=%u cum=%u tick=%u w=%s\n", g.pushes,
                 now_ms() - g.first_push_ms, mode, free_blocks, rendered, cum,
                 static_cast<u32>(static_cast<u64>(cum) * 192 / kMixerRate), *written ? written : "-");
    std::fflush(g.boot_trace);
}

// The list must be a 160-byte buffer holding a terminated string. Once more than 120 characters
// are used, further entries are left out rather than cut short.
void note_written(char* list, int block, u32 first) {
    const std::size_t used = std::strlen(list);
    if (used + 24 > 144) return;
    std::snprintf(list + used, 160 - used, " %d@%u", block, first);
}

// The ring on the monotonic clock: blocks fall free when their time has
// passed, and each free one is rendered and given the next slot.
void virtual_ring(const char* mode) {
    const double now = now_ms();
    int free_blocks = 0;
    for (Block& b : g.blocks) {
        if (!b.free && b.due_ms <= now) b.free = true;
        if (b.free) ++free_blocks;
    }
    ++g.pushes;
    u32 rendered = 0;
    char written[160] = "";
    for (int i = 0; i < kBlocks; ++i) {
        Block& b = g.blocks[i];
        if (!b.free) continue;
        b.first_frame = static_cast<u32>(g.frames);
        render(b.data, kBlockFrames);
        rendered += kBlockFrames;
        b.free = false;
        b.seq = g.next_seq++;
        // Blocks queue behind one another, so four rendered at time 0 fall due at 31.25, 62.5,
        // 93.75 and 125 ms. After a long pause now is the larger value, so the ring starts afresh
        // and does not rush to make up the lost time.
        b.due_ms = std::max(g.ring_end, now) + kBlockMs;
        g.ring_end = b.due_ms;
        note_written(written, i, b.first_frame);
    }
    boot_trace_line(mode, free_blocks, rendered, written);
}

void print_summary() {
    std::fprintf(stderr, "[audio] ring: %d pushes, %d refills, %d starved (%d x %d frames at %d Hz = %.0f ms)\n", g.pushes,
                 g.refills, g.starved, kBlocks, kBlockFrames, g.rate, kBlocks * kBlockFrames * 1000.0 / g.rate);
}

// Runs on the pushing side, once the loader's answer is known. On failure only the state changes,
// and audio_push then stays with the virtual ring.
void finish_open(bool success) {
    if (!success) {
        std::fprintf(stderr, g_error == 1   ? "[sdat] no audio driver available -- silent\n"
                             : g_error == 4 ? "[sdat] the dummy audio driver plays nothing -- silent\n"
                                            : "[sdat] audio device open failed at 32768 and 48000 Hz -- silent\n");
        g.state = -1;
        return;
    }
    const double now = now_ms();
    // Blocks whose time has passed count as played and must not be handed over.
    for (Block& b : g.blocks)
        if (!b.free && b.due_ms <= now) b.free = true;
    int order[kBlocks];
    int in_flight = 0;
    for (int i = 0; i < kBlocks; ++i)
        if (!g.blocks[i].free) order[in_flight++] = i;
    // An insertion sort by seq: slot order is not play order once slots have been reused, and
    // queueing by slot would shuffle the sound.
    for (int i = 1; i < in_flight; ++i)  // by sequence number
        for (int k = i; k > 0 && g.blocks[order[k]].seq < g.blocks[order[k - 1]].seq; --k) std::swap(order[k], order[k - 1]);
    int skipped = 0;
    int handed = 0;
    if (g.rate != kMixerRate) {
        g.stream = SDL_NewAudioStream(AUDIO_S16SYS, 2, kMixerRate, AUDIO_S16SYS, 2, g.rate);
        // At another rate the rendered blocks are dropped, not resampled; the mixer has already
        // moved past them.
        for (int k = 0; k < in_flight; ++k) g.blocks[order[k]].free = true;
        g.dropped += in_flight;
    } else {
        for (int k = 0; k < in_flight; ++k) {
            Block& b = g.blocks[order[k]];
            int from = 0;
            // Only the oldest block can have begun playing on the virtual clock. If it began 10 ms
            // ago, 327 frames are skipped and 697 are queued, so the device joins at the current
            // position. The clamp leaves at least one frame to hand over.
            if (k == 0 && b.due_ms - kBlockMs < now) {
                from = static_cast<int>((now - (b.due_ms - kBlockMs)) * kMixerRate / 1000.0);
                from = std::clamp(from, 1, kBlockFrames - 1);
                skipped = from;
            }
            device_write(b.data + 2 * from, kBlockFrames - from);
            ++handed;
            b.free = true;
        }
    }
    // SDL opens devices paused. Starting only now means the blocks handed over are queued before
    // playback begins.
    SDL_PauseAudioDevice(g.device, 0);
    g.state = 1;
    std::fprintf(stderr, "[sdat] audio device open at %d Hz, %d x %d frames (%.0f ms)\n", g.rate, kBlocks, kBlockFrames,
                 4096000.0 / g.rate);
    std::fprintf(stderr,
                 "[sdat] device ready %.0f ms after the first sound push (driver load %.0f ms, open %.0f ms%s); %d "
                 "block(s) in flight handed over (the first from its frame %d), %d dropped\n",
                 now - g.first_push_ms, g.load_ms, g.open_ms[0] + (g.retried ? g.open_ms[1] : 0),
                 g.retried ? " incl. the 48000 Hz retry" : "", handed, skipped, g.dropped);
    const int v = audio_master_volume();
    std::fprintf(stderr, "[audio] master volume %d%%%s\n", v, v == 0 ? " (silent)" : "");
}

void device_push(const char* mode) {
    const double t0 = now_ms();
    // The queue can hold more than four blocks' worth, so the count is capped to keep free_blocks
    // from going negative. With 9000 bytes queued at 32768 Hz, 3 blocks are in flight and one is
    // rendered.
    int free_blocks = kBlocks - std::min(kBlocks, blocks_in_flight());
    ++g.pushes;
    // An empty queue means the device ran dry since the last push. The very first push finds it
    // empty anyway and is not counted.
    if (free_blocks == kBlocks && g.pushes > 1) ++g.starved;
    u32 rendered = 0;
    char written[160] = "";
    s16 frames[kBlockFrames * 2];
    for (int i = 0; i < free_blocks; ++i) {
        const u32 first = static_cast<u32>(g.frames);
        render(frames, kBlockFrames);
        rendered += kBlockFrames;
        ++g.refills;
        device_write(frames, kBlockFrames);
        note_written(written, i, first);
    }
    const double spent = now_ms() - t0;
    if (g.slow_ms > 0 && spent >= static_cast<double>(g.slow_ms))
        std::fprintf(stderr, "[snd-slow]   out_push: %d block(s) refilled (%d free on entry), mix %.1f ms, write %.1f ms\n",
                     free_blocks, free_blocks, spent, 0.0);
    boot_trace_line(mode, free_blocks, rendered, written);
}

}  // namespace

int audio_master_volume() {
    // Settled on first use and then kept. VORNAX_VOLUME wins, clamped to 0..100, so 150 gives 100
    // and text without digits gives 0. Without it the volume is 100 when VORNAX_SOUND is present
    // and 50 otherwise.
    if (g.volume < 0) {
        const char* v = env_get("VORNAX_VOLUME");
        if (v && *v) g.volume = std::clamp(static_cast<int>(std::strtol(v, nullptr, 10)), 0, 100);
        else g.volume = env_present("VORNAX_SOUND") ? 100 : 50;
    }
    return g.volume;
}

void audio_set_master_volume(int percent) {
    const int v = std::clamp(percent, 0, 100);
    // Asking through the getter settles the starting volume first, so the new value is not
    // compared with the unset -1.
    if (v == audio_master_volume()) return;
    g.volume = v;
    std::fprintf(stderr, "[audio] master volume now %d%%%s\n", v, v == 0 ? " (silent)" : "");
}

void wav_dump_open(const char* path) {
    if (!path || !*path) return;
    // The new file is opened before the old one is closed, so a path that cannot be written leaves
    // a running dump going.
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "[sdat] cannot write %s\n", path);
        return;
    }
    if (g.wav) std::fclose(g.wav);
    g.wav = f;
    g.wav_frames = 0;
    write_wav_header(f, 0);
    register_exit();
    std::fprintf(stderr, "[sdat] wav dump -> %s\n", path);
}

void audio_open_device() {
    if (env_present("VORNAX_NO_AUDIO")) {
        std::fprintf(stderr, "[sdat] VORNAX_NO_AUDIO=1: no output device, mixer runs silently\n");
        // The blocks are still all zero here, so not marked free, but their due time of 0 has
        // passed and the first virtual_ring call frees them.
        g.state = -1;
        return;
    }
    long delay = switch_number("VORNAX_AUDIO_OPEN_DELAY_MS", 0);
    delay = std::clamp(delay, 0L, static_cast<long>(INT_MAX));
    for (Block& b : g.blocks) b = Block{{}, true, 0, 0, 0};
    g.first_push_ms = now_ms();
    register_exit();
    if (!env_present("VORNAX_AUDIO_OPEN_SYNC")) {
        // An SDL thread, so that SDL frees its per-thread error text when it ends.
        static long s_delay;
        // The thread can outlive this call, so the delay sits in static storage and not on the
        // stack.
        s_delay = delay;
        SDL_Thread* loader = SDL_CreateThread(
            [](void*) -> int {
                // The release store comes after device_load has written the device, the rate, the
                // timings and the error code. The acquire load that sees a nonzero answer
                // therefore sees those values too.
                g_answer.store(device_load(static_cast<int>(s_delay)), std::memory_order_release);
                return 0;
            },
            "audio-open", nullptr);
        const bool started = loader != nullptr;
        if (loader) SDL_DetachThread(loader);
        if (started) {
            // Waits for 200 sleeps of 1 ms, so that a quick open goes straight to the device
            // without using the virtual ring.
            for (int i = 0; i < 200; ++i) {
                if (int a = g_answer.load(std::memory_order_acquire)) {
                    finish_open(a > 0);
                    return;
                }
                sleep_ms(1);
            }
            g.state = 2;
            std::fprintf(stderr,
                         "[sdat] audio device opening in the background (delay %d ms); the ring runs on the real clock until it answers\n",
                         static_cast<int>(delay));
            return;
        }
    }
    // Reached when a synchronous open is asked for or the thread could not be created; the caller
    // then blocks for the whole open.
    finish_open(device_load(static_cast<int>(delay)) > 0);
}

void audio_push() {
    if (!g.first_push_done) {
        g.first_push_done = true;
        if (const char* p = env_get("VORNAX_AUDIO_BOOT_TRACE"); p && *p) g.boot_trace = std::fopen(p, "w");
        if (const char* p = env_get("VORNAX_AUDIO_DEV_DUMP"); p && *p) g.dev_dump = std::fopen(p, "wb");
        g.dev_silent = env_present("VORNAX_AUDIO_DEV_SILENT");
        g.slow_ms = switch_number("VORNAX_SND_SLOW_MS", 0);
        if (g.boot_trace)
            std::fprintf(g.boot_trace,
                         "# n = push, t = ms since the first push, rend = frames rendered this push, cum = frames since boot, tick = 192 Hz frames that total implies, w = blocks written (header@first frame)\n");
        // Must be set before the open starts, because device_load, perhaps on its own thread,
        // overwrites it with the rate it obtained.
        g.rate = kMixerRate;
        audio_open_device();
    }
    const char* mode = "dev";
    if (g.state == 2) {
        // Polled once per push. While the answer is 0 the virtual ring renders; the first nonzero
        // answer completes the open here, and this same push goes on to the device or the silent
        // ring.
        const int a = g_answer.load(std::memory_order_acquire);
        if (a == 0) {
            virtual_ring("virt");
            return;
        }
        finish_open(a > 0);
        mode = "hand";
    }
    if (g.state == -1) {
        // No device: the virtual ring keeps the real rate.
        virtual_ring("nodev");
        return;
    }
    if (g.state == 1) device_push(mode);
}

AudioCounters audio_counters() { return {g.state, g.rate, g.pushes, g.refills, g.starved, g.frames, g.device_frames}; }

// Lets the queue play out for at most one second, so that a stalled device cannot hold up the
// exit. Clearing the device and setting the state to -1 makes a second call, such as the one from
// at_exit, return at once.
void audio_close_for_exit() {
    if (g.state != 1 || !g.device) return;
    const double until = now_ms() + 1000;
    while (SDL_GetQueuedAudioSize(g.device) > 0 && now_ms() < until) sleep_ms(2);
    print_summary();
    SDL_CloseAudioDevice(g.device);
    g.device = 0;
    g.state = -1;
    if (g.stream) SDL_FreeAudioStream(g.stream);
    g.stream = nullptr;
}
