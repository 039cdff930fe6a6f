// The wave output: carries the mixer's frames to the SDL audio device through
// a ring of four blocks of 1024 stereo 16-bit frames. Pushes (once per game
// frame from the sound drain, and from the front end's menu) refill what the
// device has played, so the mixer renders as fast as the device plays and the
// sequencer's time follows the device. The device is opened on a short-lived
// thread at the first push; until it answers, and when there is none, a
// virtual ring on the monotonic clock keeps the mixer running in real time.
//
// Start: the first audio_push. No stop: the process's exit closes the device,
// the WAV dump and prints the ring's summary. State: host statics of
// audio_out.cpp; the loader thread only opens the device and stores its answer.
#pragma once

#include "hosting/types.h"

void audio_push();
void audio_open_device();
int audio_master_volume();
void audio_set_master_volume(int percent);
void wav_dump_open(const char* path);

// What the ring has done since the process started.
struct AudioCounters {
    int state;       // 0 not opened, 1 open, 2 opening, -1 no device
    int rate;        // device rate
    int pushes, refills, starved;
    u64 frames;      // 32768 Hz frames rendered
    u64 device_frames;  // frames handed to the device (at its rate)
};
AudioCounters audio_counters();
// Waits until the device has played everything handed to it, then closes it
// (the process's exit does the same).
void audio_close_for_exit();
