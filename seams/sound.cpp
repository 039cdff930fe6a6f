// Stand-ins for the sequencer, the mixer channels and the wave output until
// they are built: no player starts or sounds, nothing is rendered, and the
// volume goes nowhere.

#include "hal/sdat/sseq.h"
#include "host/frame/frame_loop_services.h"
#include "seams/weak.h"

WEAK void audio_set_master_volume(int) {}
WEAK int sseq_start_player(int, const u8*, u32, const u8*) { return 0; }
WEAK void sseq_stop_player(int) {}
WEAK void sseq_pause_player(int, int) {}
WEAK void sseq_set_player_priority(int, int) {}
WEAK void sseq_set_player_volume_offset(int, int) {}
WEAK void sseq_set_player_pan(int, int) {}
WEAK void sseq_set_track_volume_offset(int, u32, int) {}
WEAK void sseq_set_track_pitch_offset(int, u32, int) {}
WEAK void sseq_set_track_mod_speed(int, u32, int) {}
WEAK void sseq_set_track_mod_depth(int, u32, int) {}
WEAK u32 sseq_active_players() { return 0; }
WEAK int snd_voice_is_active(int) { return 0; }
WEAK void snd_chan_trace_reset() {}
WEAK void snd_pitch_dump_reset() {}
WEAK void audio_push() {}
WEAK void wav_dump_open(const char*) {}
