// The voice trace: lines about what the sound side does with players and
// channels, on standard error behind "[vt] ", while VORNAX_VOICE_TRACE is set
// (read once). The consumer, the sequencer, the note start and the mixer share it.
#pragma once

bool snd_voice_trace_on();
// Prints "[vt] " and the formatted text when the trace is on.
void snd_voice_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
