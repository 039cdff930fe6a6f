// The host's four static file handles, made by the start-up's static
// initialisers and written into the last-file word by the exit teardown.
#include "hosting/static_init.h"
#include "src/files/shared_file.h"

namespace {
struct StaticHandle {
    u16 id;
    SharedFilePtr handle;
};
StaticHandle g_static_handles[] = {{0x4A1, {}}, {0x616, {}}, {0x617, {}}, {0x622, {}}};

}  // namespace

SharedFilePtr* shared_file_static_handle(u16 file_id) {
    for (StaticHandle& h : g_static_handles)
        if (h.id == file_id) return &h.handle;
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
