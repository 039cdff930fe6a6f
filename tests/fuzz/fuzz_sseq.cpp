// Raw sequences: the input as a sequence's command stream, right before an
// inaccessible page, played by two players (from its start and from its
// middle) with a bank of the synthetic archive for one second of mixer output.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hal/sdat/playback/mixer.h"
#include "hal/sdat/playback/sseq_state.h"
#include "hal/sdat/sdat_archive.h"
#include "hal/sdat/sseq.h"
#include "platform/fixed_memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/synthetic_sdat.h"

namespace {

constexpr std::size_t kRoom = 1 << 16;

struct World {
    u8* room = nullptr;  // kRoom bytes, then an inaccessible page
    const u8* bank = nullptr;
    World() {
        const std::size_t page = page_size();
        room = static_cast<u8*>(low_map(kRoom + page));
        if (!room || !mem_protect(room + kRoom, page, MemProt::None)) fuzz_finding("no guarded room");
        const std::string path = fuzz_scratch() + "/sound_data.sdat";
        if (!write_bytes(path, synthetic_sdat().bytes)) fuzz_finding("the archive could not be written");
        setenv("VORNAX_SDAT", path.c_str(), 1);
        fuzz_run_low([&] {
            if (!sdat_open()) fuzz_finding("the synthetic archive does not open");
            bank = sdat_file_data(SyntheticSdat::kBank0);
            if (sdat_bank_link_wavearcs(bank) != 1) fuzz_finding("the synthetic bank links no wave archive");
        });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size == 0 || size > kRoom) return 0;
    u8* at = world.room + kRoom - size;
    std::memcpy(at, data, size);
    fuzz_run_low([&] {
        snd_pitch_dump_reset();
        snd_chan_trace_reset();
        sseq_start_player_sized(0, at, static_cast<u32>(size), 0, world.bank);
        sseq_start_player_sized(1, at, static_cast<u32>(size), static_cast<u32>(size / 2), world.bank);
        static std::vector<s16> out(2 * 1024);
        for (int chunk = 0; chunk < 32; ++chunk) mixer_render(out.data(), 1024);
        for (int p = 0; p < 2; ++p) {
            const SseqPlayer& player = sseq_player(p);
            for (const SseqTrack& t : player.tracks)
                if (t.active && t.pc > size) fuzz_finding("a track's counter left its sequence");
        }
        sseq_stop_player(0);
        sseq_stop_player(1);
    });
    return 0;
}
