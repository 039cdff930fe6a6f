/*
 * Records sound through SDL's own queue, with no callback. An opened device runs at once and SDL
 * collects its samples; audio_capture_read first drops what is too old, then takes one whole
 * block. The handle is SDL's device id, looked up in a small fixed table. That table has no lock,
 * so calls that open, read and close must not overlap between threads.
 */
#include "platform/audio_capture.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace {

struct Open {
    // Zero marks a free slot; SDL returns zero only for a failed open, so no open device has it.
    unsigned handle = 0;
    int backlog_bytes = 0;
};
constexpr int kMaxOpen = 4;
Open g_open[kMaxOpen];

bool audio_up() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

// Handle 0 is refused, since it would otherwise match a free slot.
Open* find(unsigned handle) {
    for (Open& o : g_open)
        if (handle && o.handle == handle) return &o;
    return nullptr;
}

}  // namespace

int audio_capture_device_count() {
    if (!audio_up()) return -1;
    // SDL may answer below zero when it cannot list the devices; that becomes 0, because -1 is
    // kept for an audio system that did not start.
    const int n = SDL_GetNumAudioDevices(1);
    return n < 0 ? 0 : n;
}

bool audio_capture_device_name(int index, char* out, int capacity) {
    if (!out || capacity <= 0) return false;
    out[0] = 0;
    if (!audio_up() || index < 0 || index >= SDL_GetNumAudioDevices(1)) return false;
    const char* name = SDL_GetAudioDeviceName(index, 1);
    std::snprintf(out, static_cast<std::size_t>(capacity), "%s", name ? name : "");
    return true;
}

unsigned audio_capture_open(int index, int rate, int backlog_samples, char* error, int error_capacity) {
    auto fail = [&](const char* why) {
        if (error && error_capacity > 0) std::snprintf(error, static_cast<std::size_t>(error_capacity), "%s", why);
        return 0u;
    };
    if (!audio_up()) return fail(SDL_GetError());
    Open* slot = nullptr;
    for (Open& o : g_open)
        if (!o.handle) slot = &o;
    if (!slot) return fail("too many capture devices open");
    // A null name asks SDL for the default device.
    const char* name = nullptr;
    if (index >= 0) {
        if (index >= SDL_GetNumAudioDevices(1)) return fail("no such recording device");
        name = SDL_GetAudioDeviceName(index, 1);
    }
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // No changes allowed: SDL converts whatever the device runs to this.
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
    if (!dev) return fail(SDL_GetError());
    // SDL opens devices paused; without this the queue would stay empty.
    SDL_PauseAudioDevice(dev, 0);
    slot->handle = dev;
    // Two bytes per mono 16-bit sample: 4800 samples make 9600 bytes. Zero or less turns the
    // trimming in audio_capture_read off.
    slot->backlog_bytes = backlog_samples * 2;
    return dev;
}

int audio_capture_read(unsigned handle, short* out, int samples) {
    Open* o = find(handle);
    if (!o || !out || samples <= 0) return 0;
    const Uint32 want = static_cast<Uint32>(samples) * 2;
    Uint32 queued = SDL_GetQueuedAudioSize(o->handle);
    // A backlog beyond what the device would have buffered is stale: the
    // oldest goes.
    while (o->backlog_bytes > 0 && queued > static_cast<Uint32>(o->backlog_bytes) + want) {
        short scrap[512];
        // With a backlog of 9600 bytes, 960 wanted and 12000 queued, the limit is 10560: two
        // chunks of 1024 go, leaving 9952. The mask below keeps chunks to whole samples.
        const Uint32 n = queued - static_cast<Uint32>(o->backlog_bytes);
        const Uint32 chunk = n < sizeof scrap ? n : sizeof scrap;
        if (!SDL_DequeueAudio(o->handle, scrap, chunk & ~1u)) break;
        queued = SDL_GetQueuedAudioSize(o->handle);
    }
    if (queued < want) return 0;
    return SDL_DequeueAudio(o->handle, out, want) == want ? samples : 0;
}

void audio_capture_close(unsigned handle) {
    Open* o = find(handle);
    if (!o) return;
    SDL_CloseAudioDevice(o->handle);
    *o = Open{};
}
