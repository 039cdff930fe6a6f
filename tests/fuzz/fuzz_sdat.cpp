// The sound archive with its sequences: the input as sound_data.sdat, opened by
// the host's reader (whose buffer ends in a poisoned tail), asked every lookup
// the sequencer and the mixer make, its banks linked and their waves decoded,
// then every sequence it holds (each SSEQ, the first entries of each SSAR)
// started with its bank and played through the mixer for half a second.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sdat_bytes.h"
#include "hal/sdat/sseq.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/sdat_drive.h"

namespace {

// The bank an SSEQ plays with: its sequence record's bank number, that bank's
// record, its file.
const u8* bank_of_sequence(u32 file_id) {
    for (u32 i = 0; i < sdat_info_count(kSdatListSeq) && i < 256; ++i) {
        const u8* seq = sdat_info_entry(kSdatListSeq, i);
        if (!seq || (sdat_rd32(seq, 0) & 0xFFFF) != (file_id & 0xFFFF)) continue;
        const u8* bank = sdat_info_entry(kSdatListBank, sdat_rd16(seq, 4));
        return bank ? sdat_file_data(sdat_rd32(bank, 0)) : nullptr;
    }
    return nullptr;
}
const u8* bank_by_number(u32 number) {
    const u8* bank = sdat_info_entry(kSdatListBank, number);
    return bank ? sdat_file_data(sdat_rd32(bank, 0)) : nullptr;
}

// Starts every sequence on a player of its own (at most 16).
int start_sequences(u32 files) {
    int player = 0;
    for (u32 id = 0; id < files && player < kSseqPlayers; ++id) {
        const u8* data = sdat_file_data(id);
        const u32 size = sdat_file_size(id);
        if (!data || size < 28) continue;
        const u32 start = sdat_rd32(data, 24);
        if (start >= size) continue;
        if (sdat_magic(data, "SSEQ")) {
            sseq_start_player(player++, data + start, 0, bank_of_sequence(id));
        } else if (sdat_magic(data, "SSAR") && size >= 32) {
            const u32 count = sdat_rd32(data, 28);
            for (u32 e = 0; e < count && e < 4 && player < kSseqPlayers && sdat_fits(32 + 12 * e, 12, size); ++e)
                sseq_start_player(player++, data + start, sdat_rd32(data, 32 + 12 * e),
                                  bank_by_number(sdat_rd16(data, 32 + 12 * e + 4)));
        }
    }
    return player;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (4u << 20)) return 0;
    static const std::string path = fuzz_scratch() + "/sound_data.sdat";
    static const bool once = [] {
        setenv("VORNAX_SDAT", path.c_str(), 1);
        return true;
    }();
    (void)once;
    fuzz_write(path, data, size);
    fuzz_run_low([&] {
        sdat_reset_for_tests();
        snd_pitch_dump_reset();
        snd_chan_trace_reset();
        if (!sdat_open()) return;
        const u32 files = sdat_file_count() < 256 ? sdat_file_count() : 256;
        sdat_drive_reader();
        if (start_sequences(files) == 0) return;
        static std::vector<s16> out(2 * 1024);
        for (int chunk = 0; chunk < 16; ++chunk) mixer_render(out.data(), 1024);
        for (int p = 0; p < kSseqPlayers; ++p) sseq_stop_player(p);
        for (int c = 0; c < kMixerChannels; ++c)
            if (mixer_chan_active(c) && mixer_channel(c).sample_count == 0) fuzz_finding("a channel plays no samples");
    });
    return 0;
}
