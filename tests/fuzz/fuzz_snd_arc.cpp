// The game-side loading of the sound archive: the input as sound_data.sdat,
// opened by the host's reader and copied as the game's own archive open copies
// its INFO and FAT blocks (each copy followed by a poisoned guard); the
// residency seat, then the game's lookups, group and file loads, sound starts,
// the consumer, a frame drain and the sound heap's release, over the game's
// copy and over the host's own record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hal/sdat/sound.h"
#include "platform/fixed_memory.h"
#include "src/framework/heap.h"
#include "src/system/pxi.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/sdat_drive.h"
#include "tests/support/synthetic_sdat.h"

namespace {

// The sound started once over the synthetic archive, as at the program's
// start-up; every input then replaces the archive.
struct World {
    SndHeap* heap = nullptr;
    std::string path = fuzz_scratch() + "/sound_data.sdat";
    World() {
        fuzz_console_up();
        if (!write_bytes(path, synthetic_sdat().bytes)) fuzz_finding("the archive could not be written");
        setenv("VORNAX_SDAT", path.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card: nothing is played
        // The sound heap comes out of the game's root heap.
        void* block = low_map(4u << 20);
        Heap* root = block ? ExpandingHeap::CreateInPlace(block, 4u << 20) : nullptr;
        if (!root) fuzz_finding("no root heap");
        root->MakeCurrent();
        fuzz_run_low([&] {
            PXI_Init();
            sound_init_hosted();
            heap = snd_sound_heap();
        });
        if (!heap) fuzz_finding("the sound start-up made no sound heap");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    if (size > (4u << 20)) return 0;
    fuzz_write(world.path, data, size);
    fuzz_run_low([&] {
        sdat_reset_for_tests();
        sdat_open();
        SdatGameCopy copy;
        copy.make(data, size);
        SndArc_SetCurrent(&copy.record);
        sdat_seat_residency();
        sdat_drive_game(world.heap);
        // As after a restore in a process that never seated: the host's own
        // record is the game's current archive.
        SndArc_SetCurrent(const_cast<SdatArchive*>(&sdat_archive_record()));
        sdat_drive_game(world.heap);
        SndArc_SetCurrent(nullptr);
        copy.release();
    });
    return 0;
}
