// Voice capture and the voice frame: the user's voice settings, the choice
// and opening of a recording device, 20 ms frames read from it (or the test
// tone), two frames a packet to the other players while the session is live,
// then the receive, gain and report steps.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hal/online/comms_seam.h"
#include "hal/sdat/playback/mixer.h"
#include "hal/voice/voice.h"
#include "host/settings/settings.h"
#include "platform/audio_capture.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace {

constexpr int kNameMax = 96;
// Compared with absolute 16-bit sample values. A device is live only above this, so a peak of
// exactly 32 still counts as silent.
constexpr int kFloor = 32;
constexpr int kMeasureMs = 150;
// Checked before each device, not during a measurement, so a device begun just under 600 ms still
// gets its full 150 ms.
constexpr int kScanMs = 600;

// All the state of capture, kept in one struct so that the test reset can assign a fresh one.
// Three copies of the request (name and index) exist for different comparisons: sel_ is what the
// open device was opened for, failed_ is the last request that failed, and seen_ is the setting
// voice_frame last read.
struct Capture {
    bool first = true;
    bool tone = false, report = false, devices = false, selftest = false, probe = false;
    bool no_device_read = false, no_device = false;
    bool enabled = false;
    // The device.
    bool open = false;
    unsigned handle = 0;
    int device = -1;
    int sel_index = -1;
    char sel_name[kNameMax] = {};
    bool failed = false;
    int failed_index = -1;
    char failed_name[kNameMax] = {};
    // Set once a scan has begun, whatever it finds: auto_device -1 with this set means the scan
    // settled on the default device, not that it has yet to run.
    bool auto_cached = false;
    int auto_device = -1;
    bool attempted = false;
    u32 attempt_tick = 0;
    bool seen_setting = false;
    int seen_index = -1;
    char seen_name[kNameMax] = {};
    bool hook_installed = false;
    // The audio system's recording side: tried once.
    bool wavein_tried = false;
    bool wavein_present = false;
    // Sending.
    s16 pending[2][kVoiceFrameSamples] = {};
    int pending_count = 0;
    // Counts frames, not packets, so it goes up by two for each packet.
    u32 sequence = 0;
    double tone_phase = 0;
    bool tone_started = false;
    u32 tone_tick = 0;
    bool reported = false;
    u32 report_tick = 0;
};

Capture g;

// An empty value and exactly "0" are off; anything else is on, "false" included.
bool switch_set(const char* name) {
    const char* v = env_get(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

// The process clock, which voice_clock_set does not replace. Measuring a device needs real time to
// pass, even where a test drives the voice clock.
u32 real_ms() { return static_cast<u32>(monotonic_ns() / 1000000u); }

// Equal without regard to case, and only when both strings end together. The casts matter: tolower
// is undefined for a negative char.
bool same_letters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return !*a && !*b;
}

bool contains_letters(const char* hay, const char* needle) {
    const std::size_t n = std::strlen(needle);
    for (const char* h = hay; *h; ++h) {
        std::size_t i = 0;
        while (i < n && h[i] &&
               std::tolower(static_cast<unsigned char>(h[i])) == std::tolower(static_cast<unsigned char>(needle[i])))
            ++i;
        if (i == n) return true;
    }
    return n == 0;
}

// Cuts a long name to 95 characters and the terminator; null becomes the empty string.
void copy_name(char* out, const char* in) { std::snprintf(out, kNameMax, "%s", in ? in : ""); }

// The device's name, or the fallback.
const char* device_name(int device, char* buffer, const char* fallback) {
    if (device >= 0 && audio_capture_device_name(device, buffer, kNameMax)) return buffer;
    return fallback;
}

void clear_pending() { g.pending_count = 0; }

void forget_auto() {
    g.auto_cached = false;
    g.auto_device = -1;
}

// Expects both pending frames to be filled. With a transport the sequence moves on by two even
// when the send fails, so the loss shows as a gap in the numbering. Without one the frames are
// dropped and the sequence stands still.
void send_pending() {
    CommsTransport* t = comms_get_transport();
    if (t && t->aux_send) {
        u8 packet[kVoicePacketBytes];
        // The two rows of pending are adjacent, so the pointer to the first sample covers all 640.
        const int n = voice_build_packet(packet, t->own_slot(), g.sequence, &g.pending[0][0], 2);
        if (t->aux_send(packet, n) == n) ++voice_counters().tx;
        g.sequence += 2;
    }
    clear_pending();
}

// One frame of the source: the test tone or the device.
bool next_frame(s16* frame) {
    if (!g.tone) return voice_capture_read(frame) != 0;
    const u32 now = voice_now();
    // The first call only starts the clock; the first frame falls due 20 ms later.
    if (!g.tone_started) {
        g.tone_started = true;
        g.tone_tick = now;
        return false;
    }
    if (static_cast<s32>(now - g.tone_tick) < 20) return false;
    // Stepping by 20 instead of jumping to now keeps the average rate. After a 50 ms gap two
    // frames are due, and the remaining 10 ms count towards the third.
    g.tone_tick += 20;
    // About 0.173 radians a sample. A frame holds 8.8 periods of the tone, so the phase has to
    // carry over between frames or each boundary would click.
    const double step = 2.0 * M_PI * 440.0 / kVoiceRate;
    for (int k = 0; k < kVoiceFrameSamples; ++k) {
        frame[k] = static_cast<s16>(16000.0 * std::sin(g.tone_phase));
        g.tone_phase += step;
        if (g.tone_phase >= 2.0 * M_PI) g.tone_phase -= 2.0 * M_PI;
    }
    return true;
}

// Takes at most eight frames, 160 ms of sound, in one call, so a backlog cannot hold up the game's
// frame.
void capture_pump(bool sending) {
    for (int i = 0; i < kVoiceCaptureBuffers; ++i) {
        s16 frame[kVoiceFrameSamples];
        if (!next_frame(frame)) return;
        ++voice_counters().cap;
        // Frames are read and counted even when they are not sent. This empties the source, so
        // that old sound is not waiting when a session begins.
        if (!sending) continue;
        std::memcpy(g.pending[g.pending_count++], frame, sizeof frame);
        // Sending resets the count to 0, which keeps the index in the copy above at 0 or 1.
        if (g.pending_count == 2) send_pending();
    }
}

void list_devices() {
    char names[16][kNameMax];
    const int n = voice_list_devices(names, 16);
    // The count can be larger than the 16 names there is room for, so the loop stops at 16 and the
    // rest are only counted.
    const int count = n < 0 ? 0 : n;
    std::fprintf(stderr, "[voice] %d recording device%s on this machine\n", count, count == 1 ? "" : "s");
    for (int i = 0; i < count && i < 16; ++i) std::fprintf(stderr, "[voice]   device %d: '%s'\n", i, names[i]);
    if (count > 16) std::fprintf(stderr, "[voice]   (%d more, not listed)\n", count - 16);
}

void report_line() {
    const u32 now = voice_now();
    // The first report comes at once, later ones at least 1000 ms apart on the voice clock.
    if (g.reported && now - g.report_tick < 1000) return;
    g.reported = true;
    g.report_tick = now;
    const VoiceCounters& c = voice_counters();
    using ull = unsigned long long;
    char line[512];
    int used = std::snprintf(line, sizeof line,
                             "[voice] %s: on=%d tone=%d dev=%d cap=%llu tx=%llu rx=%llu bad=%llu dup=%llu vol=%d near=%d far=%d",
                             "1s", g.enabled ? 1 : 0, g.tone ? 1 : 0, g.open ? g.device : -1, ull(c.cap), ull(c.tx),
                             ull(c.rx), ull(c.bad), ull(c.dup), settings_voice_volume(), settings_voice_near_radius(),
                             settings_voice_far_radius());
    // snprintf returns the length it wanted, not the length it wrote, so used can pass the end of
    // the buffer. Testing it before each slot keeps the size subtraction below from wrapping
    // round.
    for (int s = 0; s < kVoicePeers && used > 0 && used < static_cast<int>(sizeof line) - 1; ++s) {
        const VoicePeer* p = voice_peer(s);
        if (!p->playing && !p->fill && p->distance < 0) continue;
        used += std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used), " | s%d d=%d g=%.3f buf=%d", s,
                              p->distance, p->target_gain, p->fill / kVoiceFrameSamples);
    }
    std::fprintf(stderr, "%s\n", line);
}

// The switches are read here once and hold until voice_reset_for_tests makes the next frame a
// first call again.
void first_call() {
    g.first = false;
    g.tone = switch_set("VORNAX_VOICE_TEST_TONE");
    g.report = switch_set("VORNAX_VOICE_REPORT");
    g.devices = switch_set("VORNAX_VOICE_DEVICES");
    g.selftest = switch_set("VORNAX_VOICE_CODEC_SELFTEST");
    g.probe = switch_set("VORNAX_VOICE_MIC_PROBE");
    voice_reset_peers();
    if (g.devices) list_devices();
    if (g.selftest) voice_codec_selftest();
    if (g.probe) voice_mic_probe();
    if (g.tone)
        std::fprintf(stderr, "[voice] VORNAX_VOICE_TEST_TONE=1: a generated 440 Hz tone replaces the microphone and NO "
                             "recording device is opened\n");
}

}  // namespace

// ---- The device ----

bool voice_capture_is_open() { return g.open; }

// Lets a request that failed be tried again and makes the next auto-pick scan afresh. voice_frame
// calls it when voice is switched on or off and when the microphone setting changes.
void voice_forget_selection() {
    g.failed = false;
    forget_auto();
}

// Returns the full device count, which may exceed capacity; only the first capacity names are
// written.
int voice_list_devices(char (*names)[96], int capacity) {
    const int n = audio_capture_device_count();
    if (n < 0) return 0;
    for (int i = 0; i < n && i < capacity; ++i) audio_capture_device_name(i, names[i], kNameMax);
    return n;
}

// Blocks the caller for up to budget_ms, but stops after the first frame whose peak passes the
// floor, so a live device is settled quickly. Frames already queued are read back to back; it
// sleeps only when none is ready.
long voice_measure_peak(u32 handle, int budget_ms, int floor) {
    const u32 start = real_ms();
    long peak = 0;
    while (static_cast<s32>(real_ms() - start) < budget_ms && peak <= floor) {
        s16 frame[kVoiceFrameSamples];
        if (audio_capture_read(handle, frame, kVoiceFrameSamples)) {
            for (s16 s : frame) {
                // Widened before negating, because -32768 has no positive counterpart in 16 bits.
                const long a = s < 0 ? -static_cast<long>(s) : s;
                if (a > peak) peak = a;
            }
            continue;
        }
        sleep_ms(2);
    }
    return peak;
}

int voice_auto_pick() {
    // A cached -1 is returned too, so a machine with only silent devices is not scanned again
    // until the selection is forgotten.
    if (g.auto_cached) return g.auto_device;
    g.auto_cached = true;
    g.auto_device = -1;
    const int count = audio_capture_device_count();
    if (count <= 0) {
        std::fprintf(stderr, "[voice] auto-pick: this machine reports NO recording devices; using the Windows default and expecting nothing from it\n");
        return -1;
    }
    std::fprintf(stderr, "[voice] auto-pick: measuring %u recording device%s at %d Hz mono, up to %d ms each, silence floor %d/32767\n",
                 unsigned(count), count == 1 ? "" : "s", kVoiceRate, kMeasureMs, kFloor);
    const u32 start = real_ms();
    int measured = 0, loudest = -1;
    long loudest_peak = -1;
    char loudest_name[kNameMax] = {};
    for (int d = 0; d < count; ++d) {
        if (real_ms() - start >= static_cast<u32>(kScanMs)) {
            std::fprintf(stderr, "[voice] auto-pick:   device %u and past: NOT measured, the %d ms scan budget is spent\n",
                         unsigned(d), kScanMs);
            break;
        }
        char name[kNameMax];
        device_name(d, name, "");
        char why[128];
        const unsigned h = audio_capture_open(d, kVoiceRate, kVoiceCaptureBuffers * kVoiceFrameSamples, why, sizeof why);
        if (!h) {
            std::fprintf(stderr, "[voice] auto-pick:   device %u '%s': will not open at the voice format (mmr %d) -- skipped\n",
                         unsigned(d), name, -1);
            continue;
        }
        const long peak = voice_measure_peak(h, kMeasureMs, kFloor);
        audio_capture_close(h);
        if (peak < 0) {
            std::fprintf(stderr, "[voice] auto-pick:   device %u '%s': opened, but the sample buffers could not be set up -- skipped\n",
                         unsigned(d), name);
            continue;
        }
        ++measured;
        std::fprintf(stderr, "[voice] auto-pick:   device %u '%s': peak %ld/32767 -- %s\n", unsigned(d), name, peak,
                     peak > kFloor ? "LIVE" : "silent");
        // Kept only for the message when all are silent. Starting from -1 lets a peak of 0
        // register, and of equal peaks the earlier device stays.
        if (peak > loudest_peak) {
            loudest_peak = peak;
            loudest = d;
            copy_name(loudest_name, name);
        }
        // The first live device wins, not the loudest: with peaks of 20, 40 and 900, device 1 is
        // chosen and device 2 is never opened.
        if (peak > kFloor) {
            std::fprintf(stderr, "[voice] auto-pick: CHOSE device %u '%s' -- first device whose peak (%ld) clears the %d/32767 silence floor\n",
                         unsigned(d), name, peak, kFloor);
            g.auto_device = d;
            return d;
        }
    }
    if (measured)
        std::fprintf(stderr,
                     "[voice] auto-pick: ALL %u measured recording device%s read SILENT (loudest was device %d '%s' at %ld/32767, floor %d). Falling back to the Windows default recording device. CHECK WINDOWS SOUND SETTINGS -- the microphone's own mute switch, Settings > System > Sound > Input > the device's input level slider, and Settings > Privacy & security > Microphone. Voice stays silent until one of those changes.\n",
                     unsigned(measured), measured == 1 ? "" : "s", loudest, loudest_name[0] ? loudest_name : "(unnamed)",
                     loudest_peak, kFloor);
    else
        std::fprintf(stderr, "[voice] auto-pick: none of the %u recording device%s could be opened and measured; falling back to the Windows default recording device\n",
                     unsigned(count), count == 1 ? "" : "s");
    return -1;
}

// The index outranks the name, and the reserved words outrank a match on device names. The result
// is a device number, or -1 for the Windows default.
int voice_select_device(const char* name, int index) {
    char buffer[kNameMax];
    if (index >= 0) {
        std::fprintf(stderr, "[voice] VoiceMicIndex %d selects device %d '%s' -- used verbatim, no auto-pick scan and no name match\n",
                     index, index, device_name(index, buffer, "(no such recording device)"));
        return index;
    }
    const char* n = name ? name : "";
    if (!*n || same_letters(n, "auto")) return voice_auto_pick();
    if (same_letters(n, "default") || same_letters(n, "system")) {
        std::fprintf(stderr, "[voice] VoiceMicDevice '%s' -- the Windows default recording device, no auto-pick scan\n", n);
        return -1;
    }
    const int count = audio_capture_device_count();
    for (int d = 0; d < count; ++d) {
        // Any part of the name matches, without regard to case, and the lowest-numbered match is
        // taken: "usb" picks the first device with "USB" in its name.
        if (!audio_capture_device_name(d, buffer, kNameMax) || !contains_letters(buffer, n)) continue;
        std::fprintf(stderr, "[voice] mic device %u '%s' matches VoiceMicDevice '%s' -- used as named, no auto-pick scan\n",
                     unsigned(d), buffer, n);
        return d;
    }
    std::fprintf(stderr, "[voice] no recording device matches VoiceMicDevice '%s' (%u on this machine); falling back to the system default\n",
                 n, unsigned(count < 0 ? 0 : count));
    return -1;
}

bool winmm_wavein_load() {
    if (!g.wavein_tried) {
        g.wavein_tried = true;
        // A count of 0 still means the recording side is there; only a negative count means it is
        // not.
        g.wavein_present = audio_capture_device_count() >= 0;
        if (!g.wavein_present) std::fprintf(stderr, "[voice] winmm.dll not available -- no capture\n");
    }
    return g.wavein_present;
}

void voice_capture_close() {
    if (!g.open) return;
    audio_capture_close(g.handle);
    g.handle = 0;
    g.open = false;
    // g.device keeps its old number, so it means something only while g.open is set, as
    // report_line checks.
    g.sel_index = -1;
    g.sel_name[0] = 0;
    std::fprintf(stderr, "[voice] capture closed\n");
}

int voice_capture_open(const char* name, int index) {
    const char* n = name ? name : "";
    // The same request on an open device changes nothing, so the call can be repeated freely.
    if (g.open && g.sel_index == index && !std::strcmp(g.sel_name, n)) return 1;
    voice_capture_close();
    // A request that failed before is refused without touching the audio system or scanning again,
    // until the request differs or voice_forget_selection is called.
    if (g.failed && g.failed_index == index && !std::strcmp(g.failed_name, n)) return 0;
    if (!g.no_device_read) {
        g.no_device_read = true;
        g.no_device = env_present("VORNAX_VOICE_NO_DEVICE");
    }
    // Remembers the request as it was asked, not the device it resolved to, since the request is
    // what the next call is compared with.
    auto failed = [&](int device) {
        std::fprintf(stderr, "[voice] waveInOpen failed at %d Hz mono on device %d -- no capture until the device or the setting changes\n",
                     kVoiceRate, device);
        g.failed = true;
        g.failed_index = index;
        copy_name(g.failed_name, n);
        return 0;
    };
    if (!winmm_wavein_load()) return failed(-1);
    const int device = voice_select_device(n, index);
    char why[128];
    // With VORNAX_VOICE_NO_DEVICE present the handle is 0, which takes the ordinary failure path
    // without opening anything.
    const unsigned h =
        g.no_device ? 0 : audio_capture_open(device, kVoiceRate, kVoiceCaptureBuffers * kVoiceFrameSamples, why, sizeof why);
    if (!h) return failed(device);
    g.handle = h;
    g.device = device;
    g.open = true;
    g.failed = false;
    g.sel_index = index;
    copy_name(g.sel_name, n);
    char buffer[kNameMax];
    std::fprintf(stderr, "[voice] capture open: %d Hz mono, %d x %d samples (%d ms), device %d '%s' (asked for %s)\n",
                 kVoiceRate, kVoiceCaptureBuffers, kVoiceFrameSamples, 160, device,
                 device_name(device, buffer, "(the Windows default device)"),
                 index >= 0 ? "an explicit VoiceMicIndex" : (*n ? n : "auto-pick"));
    return 1;
}

int voice_capture_read(s16* frame) {
    if (!g.open || !frame) return 0;
    return audio_capture_read(g.handle, frame, kVoiceFrameSamples) ? 1 : 0;
}

// Runs inside the first voice_frame and holds it for about three seconds. It uses a handle of its
// own, so the capture state in g stays closed.
void voice_mic_probe() {
    std::fprintf(stderr, "[voice-probe] requesting %d Hz, 1 channel, 16-bit PCM\n", kVoiceRate);
    if (!winmm_wavein_load()) {
        std::fprintf(stderr, "[voice-probe] FAILED: winmm unavailable\n");
        return;
    }
    const int device = voice_select_device("default", -1);
    char buffer[kNameMax];
    std::fprintf(stderr, "[voice-probe] device: %s\n", device_name(device, buffer, "(unknown)"));
    char why[128];
    const unsigned h = audio_capture_open(device, kVoiceRate, 4 * kVoiceFrameSamples, why, sizeof why);
    if (!h) {
        std::fprintf(stderr, "[voice-probe] FAILED: waveInOpen error %d\n", -1);
        return;
    }
    std::fprintf(stderr, "[voice-probe] SUCCESS\n");
    const u32 start = real_ms();
    long peak = 0;
    while (real_ms() - start < 3000) {
        s16 frame[kVoiceFrameSamples];
        // Empties the queue before each sleep; the four frames of buffer hold 80 ms, well over the
        // 10 ms slept.
        while (audio_capture_read(h, frame, kVoiceFrameSamples))
            for (s16 s : frame) {
                const long a = s < 0 ? -static_cast<long>(s) : s;
                if (a > peak) peak = a;
            }
        sleep_ms(10);
    }
    audio_capture_close(h);
    std::fprintf(stderr, "[voice-probe] peak input level: %d / 32767\n", static_cast<int>(peak));
}

// ---- The frame ----

void voice_frame() {
    if (g.first) first_call();
    const bool enabled = settings_voice_enabled() != 0;
    // g.enabled starts false, so a game started with voice off does nothing here, and one started
    // with it on goes through the same steps as a later switch.
    if (enabled != g.enabled) {
        g.enabled = enabled;
        voice_forget_selection();
        g.attempted = false;
        std::fprintf(stderr, "[voice] VoiceEnabled -> %s\n", enabled ? "ON" : "off");
        if (!enabled) {
            voice_capture_close();
            voice_reset_peers();
            clear_pending();
            return;
        }
    }
    if (!enabled) return;
    if (!g.tone) {
        const char* name = settings_voice_mic_device();
        const int index = settings_voice_mic_index();
        bool changed = false;
        if (!g.seen_setting || index != g.seen_index || std::strcmp(name ? name : "", g.seen_name)) {
            // Reads seen_setting before it is set: the first sight of the setting is not a change.
            changed = g.seen_setting;
            g.seen_setting = true;
            g.seen_index = index;
            copy_name(g.seen_name, name);
            if (changed) voice_forget_selection();
        }
        const bool differs = g.open && (g.sel_index != g.seen_index || std::strcmp(g.sel_name, g.seen_name));
        if (!g.open || differs) {
            const u32 now = voice_now();
            // A new request is tried at once; otherwise attempts are at least 5000 ms apart. The
            // unsigned difference stays right when the clock wraps.
            if (changed || differs || !g.attempted || now - g.attempt_tick >= 5000) {
                voice_capture_open(g.seen_name, g.seen_index);
                g.attempted = true;
                g.attempt_tick = now;
            }
        }
    }
    // Installed on the first frame with voice on, and left in place when voice is switched off;
    // the peers are reset then.
    if (!g.hook_installed) {
        g.hook_installed = true;
        snd_set_sample_hook(voice_mix_hook);
    }
    CommsStatus s;
    comms_status_get(&s);
    // Alone in a session counts as no session. The pending frame is dropped so that it is not
    // paired with sound from a later session, and peers still holding anything are reset.
    if (!s.connected || s.players <= 1) {
        clear_pending();
        for (int slot = 0; slot < kVoicePeers; ++slot) {
            VoicePeer* p = voice_peer(slot);
            if (p->playing || p->fill || p->seen) voice_peer_reset(p);
        }
        capture_pump(false);
        return;
    }
    capture_pump(true);
    // Packets come in before the gains are worked out, and the report comes last so that it shows
    // this frame's values.
    voice_receive();
    voice_update_gains();
    if (g.report) report_line();
}

void voice_frame_step() { voice_frame(); }

void voice_reset_for_tests(u32 (*clock)()) {
    // Has to come before g is replaced, or the handle of an open device would be lost.
    voice_capture_close();
    g = Capture{};
    voice_clock_set(clock);
    voice_reset_peers();
    voice_counters() = VoiceCounters{};
    voice_encoder_index_set(0);
}
