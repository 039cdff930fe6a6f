/*
 * Mixes sixteen channels of sampled sound into stereo 16-bit frames and clocks the sequencer while
 * doing so. mixer_render cuts each request at the 192 Hz boundaries: the channels render up to the
 * boundary, sseq_tick changes notes and settings, then frame_update steps sweep, oscillator, pitch
 * and envelope for the next stretch. A note takes a channel from mixer_chan_alloc, fills it with
 * mixer_chan_start and is then adjusted through setters that ignore an inactive channel. All state
 * sits in the static m without a lock, so calls must not overlap. Master volume, mute and the
 * sample hook act on the finished mix.
 */
#include "hal/sdat/playback/mixer.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hal/sdat/voice_trace.h"
#include "host/settings/env_switch.h"
#include "platform/env.h"

namespace {

// Search order of mixer_chan_alloc, each channel once. A later entry has to be strictly better to
// be chosen, so with all channels idle and equal the first, channel 4, is taken.
constexpr int kOrder[kMixerChannels] = {4, 5, 6, 7, 2, 0, 3, 1, 8, 9, 10, 11, 14, 12, 15, 13};
// Multipliers for attacks 109..127, indexed by attack - 109. Smaller means a faster rise, and the
// final 0 reaches full level in one update.
constexpr int kAttackHigh[19] = {143, 137, 132, 127, 123, 116, 109, 100, 92, 84, 73, 63, 51, 38, 26, 14, 5, 1, 0};
const char* const kStateName[5] = {"off", "atk", "dec", "sus", "rel"};

// The last line printed for a channel. trace_channels compares against it, so a note that holds
// still adds no lines.
struct TraceRecord {
    bool printed;
    bool ended;
    double rate;
    int vol, pan, state, start_count;
};

struct Mixer {
    MixerChannel ch[kMixerChannels];
    // Place inside the current 192 Hz frame: each output frame adds 192 and 32768 completes it.
    // The remainder is carried over in integers, so the tick rate cannot drift.
    int phase;
    unsigned trace_frame;
    TraceRecord trace[kMixerChannels];
    int muted;
    SndSampleHook hook;
    bool opened;
    FILE* chan_trace;
};
Mixer m;

// A quarter wave from 0 at j = 0 to 127 at j = 32, built on first use. j must stay within 0..32.
int sine_table(int j) {
    static int table[33];
    static bool built = false;
    if (!built) {
        for (int i = 0; i <= 32; ++i) table[i] = static_cast<int>(std::floor(std::sin(i * M_PI / 64) * 127 + 0.5));
        built = true;
    }
    return table[j];
}

// Unfolds the quarter wave into a cycle of 128 steps: 40 mirrors to entry 24, 100 gives minus
// entry 28. i must be 0..127, which frame_update ensures by keeping the phase below 32768 and
// dropping 8 bits.
int osc_sine(int i) {
    if (i < 32) return sine_table(i);
    if (i < 64) return sine_table(64 - i);
    if (i < 96) return -sine_table(i - 64);
    return -sine_table(128 - i);
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

bool valid(int channel) { return channel >= 0 && channel < kMixerChannels && m.ch[channel].active; }

// Loudness in tenths of a dB for ranking channels; env_level counts 1/128 of that unit. The
// oscillator's swing is left out.
int attenuation(const MixerChannel& c) { return c.env_level / 128 + c.volume; }

// Frees the channel but leaves its level and volume in place, and mixer_chan_alloc still compares
// those. Priority 0 ranks it below a releasing channel, which has 1.
void end_channel(int n, const char* why) {
    MixerChannel& c = m.ch[n];
    if (snd_pitch_dump_on())
        snd_pitch_dump("end f=%d ch=%d prio=%d why=%s\n", sseq_frame(), n, c.priority, why);
    c.active = 0;
    c.priority = 0;
}

void open_chan_trace() {
    const char* target = env_get("VORNAX_CHAN_TRACE");
    if (!target || !*target) return;
    if (!std::strcmp(target, "1") || !std::strcmp(target, "-")) m.chan_trace = stderr;
    else m.chan_trace = std::fopen(target, "w");
    if (m.chan_trace)
        std::fprintf(m.chan_trace,
                     "[ct] f = 192 Hz frame; rate = sample frames per output frame at %d Hz; vol = envelope + external volume in tenths of a dB (-723 = silent); pan 0..127\n",
                     kMixerRate);
}

void trace_channels() {
    ++m.trace_frame;
    for (int n = 0; n < kMixerChannels; ++n) {
        const MixerChannel& c = m.ch[n];
        TraceRecord& t = m.trace[n];
        if (!c.active) {
            if (t.printed && !t.ended) {
                std::fprintf(m.chan_trace, "[ct] f=%u ch=%d end\n", m.trace_frame, n);
                t.ended = true;
            }
            continue;
        }
        int vol = (c.env_level >> 7) + c.volume + c.osc_volume;
        if (vol < -723) vol = -723;
        const int pan = clamp_int(c.pan + c.osc_pan, 0, 127);
        // start_count tells a restarted channel from a continuing one even when all the traced
        // values are equal.
        const bool started = !t.printed || t.start_count != c.start_count;
        if (!started && !t.ended && t.rate == c.rate && t.vol == vol && t.pan == pan && t.state == c.env_state) continue;
        std::fprintf(m.chan_trace, "[ct] f=%u ch=%d %s rate=%.6f vol=%d pan=%d%s\n", m.trace_frame, n,
                     kStateName[clamp_int(c.env_state, 0, 4)], c.rate, vol, pan, started ? " start" : "");
        t = TraceRecord{true, false, c.rate, vol, pan, c.env_state, c.start_count};
    }
}

// A rate outside the range, or not a number, is dropped and the channel keeps the one it had.
void apply_rate(MixerChannel& c, double rate) {
    if (rate > 0 && rate <= 64) c.rate = rate;
}

void frame_update() {
    for (int n = 0; n < kMixerChannels; ++n) {
        MixerChannel& c = m.ch[n];
        if (!c.active) continue;
        int s = 0;
        // The offset shrinks linearly to zero: pitch 768 over length 4 gives 768, 576, 384, 192,
        // then nothing. The counter test also keeps a length of 0 away from the division.
        if (c.sweep_pitch != 0 && c.sweep_counter < c.sweep_length) {
            s = static_cast<int>(static_cast<s64>(c.sweep_pitch) * (c.sweep_length - c.sweep_counter) / c.sweep_length);
            ++c.sweep_counter;
        }
        int v = 0;
        if (c.osc_depth != 0 && c.osc_delay_counter >= c.osc_delay)
            v = c.osc_depth * c.osc_range * osc_sine(c.osc_phase >> 8);
        // The phase stands still during the delay, so the swing begins at the zero crossing. At
        // speed 16 it moves 1024 a frame, a cycle of 32 frames or 6 Hz.
        if (c.osc_delay_counter < c.osc_delay) ++c.osc_delay_counter;
        else c.osc_phase = (c.osc_phase + c.osc_speed * 64) % 32768;
        int osc_pitch = 0;
        c.osc_volume = 0;
        c.osc_pan = 0;
        if (v != 0) {
            // With depth 127 and range 1 the peak v is 127 x 127 = 16129: 63 pitch units, just
            // under a semitone, or 59 tenths of a dB, or 63 pan steps.
            if (c.osc_type == 0) osc_pitch = v >> 8;
            else if (c.osc_type == 1) c.osc_volume = (v * 60) >> 14;
            else if (c.osc_type == 2) c.osc_pan = v >> 8;
        }
        c.mod_pitch = s + osc_pitch;
        if (c.has_base_rate) {
            const int total = c.mod_pitch + c.pitch_units;
            // The power is computed only when the total has moved since the last time; 768 units
            // double the rate.
            if (total != c.last_total_pitch) {
                c.last_total_pitch = total;
                apply_rate(c, c.base_rate * std::pow(2.0, total / 768.0));
            }
        }
        switch (c.env_state) {
        case kEnvAttack:
            // Moves the level toward 0 by a fixed ratio: from -92544 with coefficient 255 it
            // becomes -92182. Shifting the positive magnitude rounds it down, so even -1 reaches 0
            // and the attack always ends.
            c.env_level = static_cast<int>(-((-static_cast<s64>(c.env_level) * c.attack) >> 8));
            if (c.env_level >= 0) {
                c.env_level = 0;
                c.env_state = kEnvDecay;
            }
            break;
        case kEnvDecay:
            c.env_level -= c.decay_rate;
            if (c.env_level <= c.sustain_level) {
                c.env_level = c.sustain_level;
                c.env_state = kEnvSustain;
            }
            break;
        case kEnvRelease:
            c.env_level -= c.release_rate;
            // Release is the one state that frees a channel by its level. A note that has decayed
            // to a silent sustain keeps its channel until it is released or stolen.
            if (c.env_level < kEnvSilence + 1) {
                snd_voice_trace("chan %2d off: envelope release reached silence\n", n);
                end_channel(n, "relfloor");
                c.env_state = kEnvOff;
            }
            break;
        default: break;
        }
    }
    if (m.chan_trace) trace_channels();
}

// One frame of a channel into out[0] and out[1]: the sample at the position,
// linearly interpolated toward the next, added with the channel's gains.
// Both sides at once: each out + value x gain, truncated toward zero and
// limited to -32768..32767 (the saturating pack limits it: a sum is at most
// 65536 from zero, well inside the conversion's range).
inline void mix_frame(s16* out, double value, const __m128d gains) {
    u32 pair;
    std::memcpy(&pair, out, 4);
    // Each 16-bit side is doubled into both halves of a 32-bit lane, so the arithmetic shift
    // leaves it sign-extended.
    const __m128i sides = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int>(pair)), _mm_cvtsi32_si128(static_cast<int>(pair))), 16);
    const __m128d sum = _mm_add_pd(_mm_cvtepi32_pd(sides), _mm_mul_pd(_mm_set1_pd(value), gains));
    pair = static_cast<u32>(_mm_cvtsi128_si32(_mm_packs_epi32(_mm_cvttpd_epi32(sum), _mm_setzero_si128())));
    std::memcpy(out, &pair, 4);
}

// Adds a channel to the buffer. Envelope, volume, pan and rate are read once, which holds because
// mixer_render never passes a stretch that crosses a 192 Hz update.
void render_channel(int n, s16* out, int frames) {
    MixerChannel& c = m.ch[n];
    const int att = (c.env_level >> 7) + c.volume + c.osc_volume;
    // Returning here leaves the position untouched: a silent channel does not move through its
    // sample and goes on from the same place once it is audible.
    if (att < -722) return;
    // Tenths of a dB to a linear factor: -200 gives 0.1. Sums above 0 are held at 0, so the
    // oscillator cannot amplify.
    const double amp = std::pow(10.0, (att < 0 ? att : 0) / 200.0);
    const int w = clamp_int(c.pan + c.osc_pan, 0, 127);
    const double lg = amp * (127 - w) / 127, rg = amp * w / 127;
    const __m128d gains = _mm_set_pd(rg, lg);
    const s16* const wave = c.wave;
    const u32 count = c.sample_count;
    const double rate = c.rate;
    for (int f = 0; f < frames; ++f) {
        u32 i = static_cast<u32>(c.position);
        if (i >= count) {
            if (!c.looping || c.loop_start >= count) {
                snd_voice_trace("chan %2d off: sample ran out (%u samples, no loop)\n", n, count);
                end_channel(n, "sampleend");
                return;
            }
            // Keeps the fraction and copes with a step longer than the loop: with 100 samples,
            // loop start 40 and position 101.5, the remainder is 61.5 mod 60 = 1.5 and the
            // position 41.5.
            c.position = c.loop_start + std::fmod(c.position - c.loop_start, count - c.loop_start);
            i = static_cast<u32>(c.position);
        }
        const double s0 = wave[i];
        // A loop start at or past the end is no loop: the last sample holds.
        const bool loops = c.looping && c.loop_start < count;
        const double s1 = i + 1 < count ? wave[i + 1] : loops ? wave[c.loop_start] : s0;
        mix_frame(out + 2 * f, s0 + (c.position - i) * (s1 - s0), gains);
        c.position += rate;
        // The frames that follow while the position stays a whole sample
        // short of the end (the sum drifts from position + k x rate by far
        // less than that sample): the same steps without the end's tests.
        if (!(rate > 0)) continue;
        double position = c.position;
        // Steps that fit before the last two samples, so wave[j + 1] stays in range: 100 samples,
        // position 10 and rate 0.5 give 176, cut to the frames still wanted.
        const double room = (static_cast<double>(count) - 2.0 - position) / rate;
        const int run = room < 1 ? 0 : room >= frames - f - 1 ? frames - f - 1 : static_cast<int>(room);
        for (int k = 0; k < run; ++k) {
            const u32 j = static_cast<u32>(position);
            const double a = wave[j], b = wave[j + 1];
            mix_frame(out + 2 * (f + 1 + k), a + (position - j) * (b - a), gains);
            position += rate;
        }
        c.position = position;
        f += run;
    }
}

}  // namespace

int mixer_attack_coefficient(int a) {
    if (a < 109) return 255 - a;
    return kAttackHigh[clamp_int(a, 109, 127) - 109];
}

// The level lost per update, in 1/128 of a tenth of a dB: 49 gives 99, 50 gives 7680 / 76 = 101,
// 125 gives 7680. At 127 the 65535 crosses the whole range in two updates.
int mixer_decay_rate(int a) {
    if (a >= 127) return 65535;
    if (a == 126) return 15360;
    if (a >= 50) return 7680 / (126 - a);
    return 2 * a + 1;
}

int mixer_sustain_level(int s) { return sdat_decibel(s) * 128; }

// Picks the lowest priority and, among equals, the quietest. An equal request may steal; if even
// the best candidate outranks it the result is -1. The channel is not reserved, so
// mixer_chan_start has to follow before the next allocation.
int mixer_chan_alloc(int priority) {
    int best = kOrder[0];
    for (int k = 1; k < kMixerChannels; ++k) {
        const int n = kOrder[k];
        const MixerChannel &c = m.ch[n], &b = m.ch[best];
        if (c.priority < b.priority || (c.priority == b.priority && attenuation(c) < attenuation(b))) best = n;
    }
    MixerChannel& c = m.ch[best];
    if (priority >= c.priority) {
        if (c.active) {
            snd_voice_trace("chan %2d STOLEN for priority %d (victim priority %d, atten %d dB10)\n", best, priority,
                            c.priority, attenuation(c));
            end_channel(best, "stolen");
        }
        c.active = 0;
        return best;
    }
    if (snd_voice_trace_on()) {
        snd_voice_trace("chan ALLOC FAILED: quietest lowest-priority channel is %d at priority %d, above the requested %d\n",
                        best, c.priority, priority);
        for (int n = 0; n < kMixerChannels; ++n)
            snd_voice_trace("    chan %2d: prio %3d, %s, atten %d dB10%s\n", n, m.ch[n].priority,
                            kStateName[clamp_int(m.ch[n].env_state, 0, 4)], attenuation(m.ch[n]),
                            m.ch[n].active ? "" : ", INACTIVE");
    }
    return -1;
}

int mixer_chan_start(int channel, const SdatWave* wave, const SdatNoteRegion* region, int volume, int pan, double rate,
                     int priority) {
    if (channel < 0 || channel >= kMixerChannels) return 0;
    if (!wave || !wave->samples || wave->count == 0) {
        snd_voice_trace("chan %2d start REFUSED: empty wave\n", channel);
        return 0;
    }
    MixerChannel& c = m.ch[channel];
    // The count survives the wipe below because the trace recognises a new note by it.
    const int starts = c.start_count + 1;
    c = MixerChannel{};
    c.start_count = starts;
    c.active = 1;
    // The channel borrows the samples, so they must stay in memory until it ends or mixer_end_all
    // is called.
    c.wave = wave->samples;
    c.sample_count = wave->count;
    c.looping = wave->loop ? 1 : 0;
    c.loop_start = wave->loop_start;
    c.rate = rate;
    c.volume = clamp_int(volume, -723, 0);
    c.pan = clamp_int(pan, 0, 127);
    c.priority = priority;
    c.osc_speed = 16;
    c.osc_range = 1;
    // Starts at silence, so nothing is heard until the first frame_update has run the attack.
    // Without a region, 127 for attack makes that update jump to full level.
    c.env_level = kEnvSilence;
    c.env_state = kEnvAttack;
    c.attack = mixer_attack_coefficient(region ? region->attack : 127);
    c.decay_rate = mixer_decay_rate(region ? region->decay : 127);
    c.sustain_level = mixer_sustain_level(region ? region->sustain : 127);
    c.release_rate = mixer_decay_rate(region ? region->release : 127);
    snd_voice_trace("chan %2d start: %u samples%s, %d dB10, pan %d, prio %d, rate %.4f (%u Hz wave, %.0f ms)\n", channel,
                    wave->count, wave->loop ? " looping" : "", c.volume, c.pan, priority, rate, wave->rate,
                    rate > 0 ? wave->count * 1000.0 / (rate * kMixerRate) : 0.0);
    return 1;
}

void mixer_chan_set_volume(int channel, int volume) {
    if (valid(channel)) m.ch[channel].volume = clamp_int(volume, -723, 0);
}

void mixer_chan_set_pan(int channel, int pan) {
    if (valid(channel)) m.ch[channel].pan = clamp_int(pan, 0, 127);
}

void mixer_chan_set_volume_pan_rate(int channel, int volume, int pan, double rate) {
    if (!valid(channel)) return;
    MixerChannel& c = m.ch[channel];
    c.volume = clamp_int(volume, -723, 0);
    c.pan = clamp_int(pan, 0, 127);
    if (rate > 0) c.rate = rate;
}

// Leaves c.rate alone and records pitch_units as already applied, so the rate is next recomputed
// when modulation or a new pitch changes the total.
void mixer_chan_set_base_rate(int channel, double base_rate, int pitch_units) {
    if (!valid(channel)) return;
    MixerChannel& c = m.ch[channel];
    c.has_base_rate = 1;
    c.base_rate = base_rate;
    c.pitch_units = pitch_units;
    c.mod_pitch = 0;
    c.last_total_pitch = pitch_units;
}

void mixer_chan_set_pitch(int channel, int pitch_units) {
    if (!valid(channel)) return;
    MixerChannel& c = m.ch[channel];
    c.pitch_units = pitch_units;
    if (!c.has_base_rate) return;
    const int total = c.mod_pitch + pitch_units;
    c.last_total_pitch = total;
    apply_rate(c, c.base_rate * std::pow(2.0, total / 768.0));
}

void mixer_chan_set_sweep(int channel, int pitch, int length) {
    if (!valid(channel)) return;
    m.ch[channel].sweep_pitch = pitch;
    m.ch[channel].sweep_length = length;
    m.ch[channel].sweep_counter = 0;
}

void mixer_chan_set_osc(int channel, int type, int speed, int depth, int range, int delay) {
    if (!valid(channel)) return;
    MixerChannel& c = m.ch[channel];
    c.osc_type = type & 0xFF;
    c.osc_speed = speed & 0xFF;
    c.osc_depth = depth & 0xFF;
    c.osc_range = range & 0xFF;
    c.osc_delay = delay & 0xFFFF;
}

// A negative value leaves that stage as it is; the current level and state carry on.
void mixer_chan_set_envelope(int channel, int attack, int decay, int sustain, int release) {
    if (!valid(channel)) return;
    MixerChannel& c = m.ch[channel];
    if (attack >= 0) c.attack = mixer_attack_coefficient(attack);
    if (decay >= 0) c.decay_rate = mixer_decay_rate(decay);
    if (sustain >= 0) c.sustain_level = mixer_sustain_level(sustain);
    if (release >= 0) c.release_rate = mixer_decay_rate(release);
}

// Starts the fade; the channel stays active until the envelope or the sample ends. Priority 1
// offers it to new notes ahead of the ones still held.
void mixer_chan_release(int channel, const char* reason) {
    if (!valid(channel)) return;
    if (snd_voice_trace_on()) snd_voice_trace("chan %2d release: %s@", channel, reason);
    m.ch[channel].env_state = kEnvRelease;
    m.ch[channel].priority = 1;
}

void mixer_end_all(const char* reason) {
    for (int n = 0; n < kMixerChannels; ++n)
        if (m.ch[n].active) end_channel(n, reason);
}

int mixer_chan_active(int channel) { return valid(channel) ? 1 : 0; }

int mixer_chan_release_rate(int channel) {
    return channel >= 0 && channel < kMixerChannels ? m.ch[channel].release_rate : 0;
}

// Updates a release from the current level would need: from 0 at rate 65535, 92544 / 65535 + 1 =
// 2. An exact multiple counts one too many. -1 means unknown.
int mixer_chan_frames_to_silence(int channel) {
    if (channel < 0 || channel >= kMixerChannels) return -1;
    const MixerChannel& c = m.ch[channel];
    if (c.release_rate <= 0) return -1;
    if (c.env_level <= kEnvSilence) return 0;
    return (c.env_level - kEnvSilence) / c.release_rate + 1;
}

const MixerChannel& mixer_channel(int channel) { return m.ch[channel & 15]; }

void mixer_render(s16* buffer, int frames) {
    if (!buffer || frames <= 0) return;
    std::memset(buffer, 0, static_cast<std::size_t>(frames) * 4);
    int done = 0;
    while (done < frames) {
        // Output frames to the next boundary, rounded up. From phase 0 the stretches are 171, 171
        // and 170, leaving phases 64, 128 and 0: 512 frames for three ticks.
        int chunk = (32768 - m.phase + 191) / 192;
        if (chunk < 1) chunk = 1;
        if (chunk > frames - done) chunk = frames - done;
        for (int n = 0; n < kMixerChannels; ++n)
            if (m.ch[n].active && m.ch[n].wave) render_channel(n, buffer + 2 * done, chunk);
        done += chunk;
        m.phase += chunk * 192;
        while (m.phase >= 32768) {
            m.phase -= 32768;
            // The sequencer goes first so that a note it starts gets its first envelope step
            // before it is rendered.
            sseq_tick();
            frame_update();
        }
    }
    const std::size_t samples = static_cast<std::size_t>(frames) * 2;
    if (m.muted) {
        std::memset(buffer, 0, samples * 2);
    } else {
        const int p = audio_master_volume();
        if (p < 100)
            for (std::size_t i = 0; i < samples; ++i) buffer[i] = static_cast<s16>(buffer[i] * p / 100);
    }
    // Runs after mute and master volume, so whatever the hook adds is affected by neither.
    if (m.hook) m.hook(buffer, frames);
}

void mixer_set_muted(int flag) { m.muted = flag; }

void snd_set_sample_hook(SndSampleHook hook) { m.hook = hook; }

// Clears channels, trace records and phase together; mute and the hook stay. The trace target is
// read from the environment on the first call only.
void snd_chan_trace_reset() {
    for (int n = 0; n < kMixerChannels; ++n) m.ch[n] = MixerChannel{};
    for (auto& t : m.trace) t = TraceRecord{};
    m.phase = 0;
    if (!m.opened) {
        m.opened = true;
        (void)snd_voice_trace_on();
        open_chan_trace();
    }
}
