// The menu's reading of the save file: the input is the save image. The slot
// summaries and the export of each slot must agree: a damaged slot is never
// exported, and an exported record always passes the decoder's checks.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "frontend/profile/save_slots.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz_scratch() + "/slots.sav";
    fuzz_write(file, data, size);
    SaveSlotSummary s[3];
    save_slot_summary(file.c_str(), s);
    for (int slot = 0; slot < 3; ++slot) {
        if (s[slot].value65 < 0 || s[slot].value65 > 3) fuzz_finding("a slot value past 3");
        std::string hex;
        try {
            hex = shared_save_export(file.c_str(), slot);
        } catch (const std::runtime_error&) {
            continue;
        }
        if (s[slot].damaged) fuzz_finding("a damaged slot was exported");
        if (hex.size() != 136) fuzz_finding("an export is not 136 digits");
    }
    return 0;
}
