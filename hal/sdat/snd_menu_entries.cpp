/*
 * Passes requests for a player straight to the sequencer once the player number is checked, and
 * finds a bank's data through its archive info record and file number.
 */
#include "hal/sdat/snd_menu_entries.h"

#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/sseq.h"
#include "hal/sdat/playback/sseq_state.h"

namespace {
constexpr int kPlayers = 16;
bool valid_player(int player) { return player >= 0 && player < kPlayers; }
}  // namespace

void snd_player_stop(int player) {
    if (valid_player(player)) sseq_stop_player(player);
}

void snd_player_set_volume(int player, int volume) {
    if (valid_player(player)) sseq_set_player_volume(player, volume < 0 ? 0 : volume > 127 ? 127 : volume);
}

bool snd_sequence_start(int player, const u8* sequence, u32 length, int bank) {
    if (!valid_player(player) || !sequence || length == 0 || bank < 0) return false;
    const u8* record = sdat_info_entry(kSdatListBank, static_cast<u32>(bank));
    if (!record) return false;
    const u32 file = sdat_rd32(record, 0);
    const u8* data = sdat_file_data(file);
    // The size is tested before the magic, which needs four bytes to read.
    if (!data || sdat_file_size(file) < 4 || !sdat_magic(data, "SBNK")) return false;
    // The links are made before the start, so the bank is ready when the sequencer receives it.
    sdat_bank_link_wavearcs(data);
    return sseq_start_player_sized(player, sequence, length, 0, data) != 0;
}

void snd_engine_step() { audio_push(); }
