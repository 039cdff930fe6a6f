// Audio capture: the machine's recording devices through SDL, opened for
// mono signed 16-bit samples at a rate the caller names (SDL converts and
// resamples when the device runs otherwise). Polled, never called back; at
// most a bounded backlog is kept, the oldest audio going first.
#pragma once

// Recording devices; -1 when the audio system cannot start.
int audio_capture_device_count();
// The device's name into `out` (cut to `capacity` - 1 characters); false for
// an index outside the list.
bool audio_capture_device_name(int index, char* out, int capacity);
// Opens device `index` (-1: the system default) and starts it; 0 on failure
// with the reason in `error`.
unsigned audio_capture_open(int index, int rate, int backlog_samples, char* error, int error_capacity);
// Takes exactly `samples` samples when that many are waiting; the count
// taken (0 or `samples`).
int audio_capture_read(unsigned handle, short* out, int samples);
void audio_capture_close(unsigned handle);
