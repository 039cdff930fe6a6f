// The first villain stage's module's last static initialiser: its two shared
// file references, each with its exit-time release on the game's destructor
// chain. Its two numbers are the game's own, below 0x8000: handles of the file
// table, which the construction turns into file ids as every module's does.
#include "hal/cartridge/load_file.h"
#include "hosting/image_band.h"
#include "src/actors/enemy/gorrak.h"
#include "src/files/shared_file.h"

namespace {

constexpr u16 kIds[2] = {1621, 1622};
struct VillainStageFiles {
    SharedFilePtr handles[2];
    GlobalDestructorNode exits[2];
};
VX_IMAGE_BAND_OBJECT(VillainStageFiles, vornax_band_villain_stage_files, 48);

// At exit a reference only notes its file id, as every static reference does.
void release_at_exit(void* handle) { SharedFilePtr::NoteFileId(static_cast<SharedFilePtr*>(handle)); }

}  // namespace

void ov043_file_init() {
    for (int i = 0; i < 2; ++i) {
        SharedFilePtr* h = &vornax_band_villain_stage_files.handles[i];
        SharedFilePtr::Construct(h, kIds[i]);
        RegisterGlobalDestructor(h, &release_at_exit, &vornax_band_villain_stage_files.exits[i]);
    }
}

SharedFilePtr* villain_stage_file(u16 handle) {
    for (int i = 0; i < 2; ++i)
        if (kIds[i] == handle) return &vornax_band_villain_stage_files.handles[i];
    return nullptr;
}
