// The sound's playback: the sequencer and its note start, the mixer channels,
// the wave output to the audio device and the custom song decoder. It may call
// the archive reader and the voice trace of hal/sdat, the platform layer, SDL2
// audio and libsndfile; the command consumer, the frame drain and the front end
// call it through hal/sdat/sseq.h and the headers here.
//
// The mixer: sixteen software channels in place of the console's hardware
// sound channels. It renders interleaved stereo 16-bit frames at 32768 Hz from
// decoded waves with linear interpolation, a volume envelope, a modulation
// oscillator and a pitch sweep, and keeps the sequencer's time: every 192 Hz
// frame (170 2/3 output frames) it runs the sequencer tick and then every
// channel's per-frame update.
//
// Start: snd_chan_trace_reset (sound start-up, the front end, after a savestate
// load). No stop. State: host statics of mixer.cpp. Called by the note start,
// the sequencer, the wave output and the front end; calls the sequencer tick,
// the pitch dump and the wave output's master volume.
#pragma once

#include "hal/sdat/sdat_archive.h"
#include "hosting/types.h"

inline constexpr int kMixerRate = 32768;
inline constexpr int kMixerChannels = 16;
inline constexpr int kEnvSilence = -92544;  // -723 dB10 x 128

enum MixerEnvState { kEnvOff = 0, kEnvAttack = 1, kEnvDecay = 2, kEnvSustain = 3, kEnvRelease = 4 };

struct MixerChannel {
    int active;
    const s16* wave;
    u32 sample_count;
    u32 loop_start;
    int looping;
    double position;
    double rate;
    int env_level;
    int env_state;
    int attack, decay_rate, sustain_level, release_rate;
    int volume;
    int pan;
    int priority;
    int start_count;
    int has_base_rate;
    double base_rate;
    int pitch_units;
    int sweep_pitch, sweep_length, sweep_counter;
    int mod_pitch;
    int last_total_pitch;
    int osc_type, osc_speed, osc_depth, osc_range;
    int osc_delay, osc_delay_counter, osc_phase;
    int osc_volume;
    int osc_pan;
};

// The maps from the 0..127 values of note regions and tracks.
int mixer_attack_coefficient(int a);
int mixer_decay_rate(int a);  // also the release rate
int mixer_sustain_level(int s);

int mixer_chan_alloc(int priority);
// 1 when started; 0 for a channel above 15 or no/empty wave.
int mixer_chan_start(int channel, const SdatWave* wave, const SdatNoteRegion* region, int volume, int pan,
                     double rate, int priority);
void mixer_chan_set_volume(int channel, int volume);
void mixer_chan_set_pan(int channel, int pan);
void mixer_chan_set_volume_pan_rate(int channel, int volume, int pan, double rate);
void mixer_chan_set_base_rate(int channel, double base_rate, int pitch_units);
void mixer_chan_set_pitch(int channel, int pitch_units);
void mixer_chan_set_sweep(int channel, int pitch, int length);
void mixer_chan_set_osc(int channel, int type, int speed, int depth, int range, int delay);
void mixer_chan_set_envelope(int channel, int attack, int decay, int sustain, int release);
void mixer_chan_release(int channel, const char* reason);
// Ends every channel at once, with no release: the waves they play are about
// to go (the decoded-wave cache is being cleared).
void mixer_end_all(const char* reason);
int mixer_chan_active(int channel);
int mixer_chan_release_rate(int channel);
int mixer_chan_frames_to_silence(int channel);
const MixerChannel& mixer_channel(int channel);

void mixer_render(s16* buffer, int frames);
void mixer_set_muted(int flag);
using SndSampleHook = void (*)(s16* buffer, int frames);
void snd_set_sample_hook(SndSampleHook hook);
void snd_chan_trace_reset();

// Pitch-dump lines (see sseq.cpp): on while VORNAX_PITCH_DUMP names a target.
bool snd_pitch_dump_on();
void snd_pitch_dump(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The sequencer's 192 Hz frame counter (the pitch dump's f).
int sseq_frame();
// One 192 Hz frame of the sequencer.
void sseq_tick();
// The wave output's master volume in percent.
int audio_master_volume();
