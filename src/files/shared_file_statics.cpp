// The host's four static file handles, made by the start-up's static
// initialisers and written into the last-file word by the exit teardown.
#include "hosting/image_band.h"
#include "hosting/static_init.h"
#include "src/files/shared_file.h"

namespace {
// The file ids of the four handles, and the handles: the world's, so they
// live in the image.
constexpr u16 kStaticIds[4] = {0x4A1, 0x616, 0x617, 0x622};
struct StaticHandles {
    SharedFilePtr handles[4];
};
VX_IMAGE_BAND_OBJECT(StaticHandles, vx_static_file_handles, 32);
}  // namespace

SharedFilePtr* shared_file_static_handle(u16 file_id) {
    for (int i = 0; i < 4; ++i)
        if (kStaticIds[i] == file_id) return &vx_static_file_handles.handles[i];
    return nullptr;
}

// The four host statics are made from cartridge file ids (not handles), so no
// handle table is needed at start-up.
void shared_file_static_make(u16 file_id) {
    if (SharedFilePtr* h = shared_file_static_handle(file_id)) {
        h->file_id = file_id;
        h->ref_count = 0;
        h->data = nullptr;
    }
}

void shared_file_static_exit(u16 file_id) {
    if (SharedFilePtr* h = shared_file_static_handle(file_id)) {
        SharedFilePtr::NoteFileId(h);
        return;
    }
    SharedFilePtr::lastFileID = file_id;
}
