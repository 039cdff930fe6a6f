// The bytes of a cartridge file by id for the host's own readers (the sub
// screen's panel, the dialogs' palettes): what the card serves for the file
// (hal/cartridge/card_patch.h: the mods' changes in, the "LZ77" wrapping of the
// extracted file undone), read on the first ask and kept for the process.
#include <map>

#include "hal/cartridge/card_patch.h"
#include "render/twod/twod_services.h"

namespace {

// The files read so far, by id; never dropped (the host reads a handful).
std::map<u32, FileBytes>& files() {
    static auto* const read = new std::map<u32, FileBytes>;
    return *read;
}

}  // namespace

const u8* cartridge_file_bytes(u32 file_id, u32* size) {
    if (size) *size = 0;
    std::map<u32, FileBytes>& read = files();
    auto it = read.find(file_id);
    if (it == read.end()) {
        FileBytes bytes;
        bool changed = false;
        // A file too large for a 32-bit size is none the host's readers take.
        if (!card_file_bytes(file_id, bytes, &changed) || !bytes.data || bytes.size > 0xFFFFFFFFu) return nullptr;
        it = read.emplace(file_id, std::move(bytes)).first;
    }
    if (size) *size = static_cast<u32>(it->second.size);
    return it->second.data;
}

void cartridge_file_bytes_reset_for_tests() { files().clear(); }
