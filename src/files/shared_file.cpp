/*
 * Reads whole cartridge files into heap blocks and shares them through counted handles. The first
 * Load of a handle measures and loads the file and notes its unpacked size; later ones only add a
 * reference, and the last Release drops what was noted about the block and frees it. myFS_LoadFile
 * does the reading and LZ77 unpacking, and ends in a refusal or a crash where it cannot deliver.
 * The block models and key variant models are taken and given back through the same handles, so
 * each load needs its matching release.
 */
#include "src/files/shared_file.h"

#include <cstdio>
#include <cstring>

#include "hal/boot/crash.h"
#include "hal/cartridge/file_refusal.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/fs_services.h"
#include "hal/threads/os_thread.h"
#include "hosting/image_band.h"
#include "hosting/init/init_services.h"
#include "hosting/romdata/game_data.h"
#include "src/framework/heap.h"
#include "src/models/animation.h"
#include "src/models/bmd.h"

namespace {

// The game status word whose bit 0x80 records a file error, the block models'
// handles and the id of the handle last used: the world's, so in the image.
struct SharedFileWords {
    SharedFilePtr block_models[2];
    u32 status_word;
    u16 last_file_id;
    bool block_models_built;
};
VX_IMAGE_BAND_OBJECT(SharedFileWords, vx_shared_file_words, 32);

// The name kept for the download-play child's report.
const char* g_error_name = nullptr;

constexpr u32 kBootTypeWord = 0x027FFC40;

bool booted_as_download_child() {
    u16 type;
    std::memcpy(&type, reinterpret_cast<const void*>(std::uintptr_t{kBootTypeWord}), sizeof type);
    return type == 2;
}

}  // namespace

// The class's static member is a reference to the word in the image, so both names write the same
// storage.
u16& SharedFilePtr::lastFileID = vx_shared_file_words.last_file_id;

// Finds the unpacked size from the first eight bytes: a four-byte LZ77 tag and the stream's size
// word. A file of 5 bytes is read for 5, cannot match, and gives its plain size; a range that ends
// before it starts gives 0.
u32 file_extent_probe(u32 file_id) {
    FsFile request;
    fs_open_by_id(&request, file_id);
    const u32 size = request.file.bottom >= request.file.top ? request.file.bottom - request.file.top : 0;
    u8 head[8] = {};
    const s32 want = size < 8 ? s32(size) : 8;
    const s32 read = FsFile::Read(&request, head, want);
    myFS_CloseFile(&request);
    if (read == 8 && size > 8 && std::memcmp(head, "LZ77", 4) == 0) return lz77_stream_size(head + 4);
    return size;
}

// ---- myFS ----

void myFS_ReportError(const char* name) {
    // The status bit is set on every boot type, but only a download-play child stops here,
    // sleeping again whenever it is woken. Elsewhere the function returns and the caller must deal
    // with the failure. The name is kept as a pointer, so it must stay valid.
    vx_shared_file_words.status_word |= 0x80;
    if (!booted_as_download_child()) return;
    g_error_name = name;
    for (;;) OS_SleepThread(nullptr);
}

bool myFS_IsLZ77(const void* data) { return std::memcmp(data, "LZ77", 4) == 0; }

// Returns only with an open file: a failed open is reported and ends in Crash, so callers never
// see false.
bool myFS_OpenFileFast(FsFile* request, FsArchive* archive, u32 file_id) {
    if (FS_OpenFileById(request, archive, file_id)) return true;
    myFS_ReportError("myFS_OpenFileFast");
    Crash();
}

// Any count other than the full length is an error, including a negative result, which the message
// shows as 0 bytes.
s32 myFS_ReadFile(FsFile* request, void* buffer, s32 length) {
    const s32 read = FsFile::Read(request, buffer, length);
    if (read != length) {
        myFS_ReportError("myFS_ReadFile");
        char problem[96];
        std::snprintf(problem, sizeof problem, "could be read only %d of its %d bytes", read < 0 ? 0 : read, length);
        game_file_refuse(request->file.file_id, problem);
    }
    return read;
}

// If the close command fails, the request is left unchanged; it is cleared only after a successful
// close.
bool myFS_CloseFile(FsFile* request) {
    if (!FsFile::RunCommand(request, FS_CMD_CLOSE)) return false;
    request->flags &= ~(FS_FILE_IS_FILE | FS_FILE_IS_DIR);
    request->archive = nullptr;
    request->command = FS_CMD_NONE;
    return true;
}

// Expects an opened request, and closes it after loading. The file is first read whole into a
// temporary block, then unpacked or copied into the block that is returned, which the caller has
// to free.
void* myFS_LoadFile(FsFile* request, bool) {
    const u32 file_id = request->file.file_id;
    char problem[128];
    // Must come before the subtraction below, which is unsigned: a file from 0x200 to 0x100 would
    // get a length of 0xFFFFFF00.
    if (request->file.bottom < request->file.top) {
        std::snprintf(problem, sizeof problem, "ends (%#x) before it starts (%#x) in the cartridge's file table",
                      request->file.bottom, request->file.top);
        game_file_refuse(file_id, problem);
    }
    const u32 length = request->file.bottom - request->file.top;
    // More than 8 bytes guarantees that the tag and the size word can be read, and that length - 4
    // below cannot wrap.
    if (length <= 8) {
        std::snprintf(problem, sizeof problem, "is %u bytes long, too short to be a game file (more than 8 bytes)",
                      length);
        game_file_refuse(file_id, problem);
    }
    u8* staging = static_cast<u8*>(Memory::AllocTail(length, -4));
    if (!staging) Crash();
    myFS_ReadFile(request, staging, s32(length));
    u8* block;
    u32 size;
    if (myFS_IsLZ77(staging)) {
        size = lz77_stream_size(staging + 4);
        // A size word past what the stream can unpack to is damage, not a
        // block to ask the heap for.
        if (size > lz77_most_unpacked(length - 4)) {
            std::snprintf(problem, sizeof problem,
                          "has damaged packed data: it says it unpacks to %u bytes, more than its %u packed bytes can "
                          "hold",
                          size, length - 4);
            game_file_refuse(file_id, problem);
        }
        // A stream that unpacks to nothing still gets a 4-byte block, so the heap is not asked for
        // 0 bytes.
        block = static_cast<u8*>(Memory::AllocAligned4(size ? size : 4));
        if (!block) Crash();
        const char* error = nullptr;
        // Both the packed and the unpacked length are passed as bounds, and an error refuses the
        // file before the partly filled block can be returned.
        const std::size_t n = lz77_decode(staging + 4, length - 4, block, size, &error);
        if (error) {
            std::snprintf(problem, sizeof problem, "has damaged packed data: %s (%zu of %u bytes unpacked)", error, n,
                          size);
            game_file_refuse(file_id, problem);
        }
    } else {
        size = length;
        block = static_cast<u8*>(Memory::AllocAligned4(length));
        if (!block) Crash();
        std::memcpy(block, staging, length);
    }
    Memory::FreeToHeap(staging, nullptr);
    myFS_CloseFile(request);
    fs_drop_on_demand_archive();
    file_extent_note(block, size);
    return block;
}

// ---- SharedFilePtr ----

SharedFilePtr* SharedFilePtr::Construct(SharedFilePtr* file, u32 id) {
    file->data = nullptr;
    file->ref_count = 0;
    // Values from 0x8000 up are file ids and are kept, as 32779 is; lower ones are looked up in
    // the handle table first.
    file->file_id = u16(id > 0x7FFF ? id : handle_to_file_id(id));
    return file;
}

void SharedFilePtr::NoteFileId(SharedFilePtr* file) { lastFileID = file->file_id; }

// Only a count of 0 reaches the cartridge. If loading leaves no data, the count stays 0, so the
// next call tries again.
void* SharedFilePtr::Load(SharedFilePtr* file) {
    lastFileID = file->file_id;
    if (file->ref_count == 0) {
        const u32 size = file_extent_probe(file->file_id);
        file->data = nullptr;
        LoadData(file);
        if (!file->data) return nullptr;
        file_extent_note(file->data.get(), size);
        file->ref_count = 1;
        return file->data.get();
    }
    // At 255 references the call returns null although the file is loaded. No reference is added,
    // so that call must not be paired with a Release.
    if (file->ref_count == 255) return nullptr;
    ++file->ref_count;
    return file->data.get();
}

// Releasing a handle with no references changes only the last file id. At the last reference the
// notes kept under the block's address are dropped before it is freed, since the heap may hand the
// same address to another file.
void SharedFilePtr::Release(SharedFilePtr* file) {
    lastFileID = file->file_id;
    if (file->ref_count == 0) return;
    if (--file->ref_count != 0) return;
    void* data = file->data.get();
    model_file_forget(data);
    bca_forget(data);
    btp_forget(data);
    file_extent_forget(data);
    Memory::FreeToHeap(data, nullptr);
    file->data = nullptr;
}

// ---- The destructor chain ----

void* RegisterGlobalDestructor(void* object, void (*destructor)(void*), GlobalDestructorNode* node) {
    // The node goes in at the head, so the chain runs from the newest entry to the oldest. The
    // node is linked, not copied, and must outlive the chain's use.
    node->next = game_dtor_chain_head();
    node->destructor = p32_narrow(reinterpret_cast<const void*>(destructor));
    node->object = p32_narrow(object);
    game_dtor_chain_head() = p32_narrow(node);
    return object;
}

namespace {
// Runs from the destructor chain and frees nothing, even if the handle still has references.
void static_file_ref_exit(void* ref) { SharedFilePtr::NoteFileId(static_cast<SharedFilePtr*>(ref)); }
}  // namespace

SharedFilePtr* static_file_ref_build(SharedFilePtr* ref, u32 id, GlobalDestructorNode* exit) {
    SharedFilePtr::Construct(ref, id);
    RegisterGlobalDestructor(ref, &static_file_ref_exit, exit);
    return ref;
}

u32* WriteWord(u32* address, u32 value) {
    *address = value;
    return address;
}

// The source comes first here, unlike in memmove, and the two ranges may overlap.
u32 CopyBytesReturnZero(const void* source, void* destination, u32 length) {
    std::memmove(destination, source, length);
    return 0;
}

// ---- Shared models and the host's static handles ----

SharedFilePtr* shared_block_model_handle(int which) {
    // The handles are built on first use, whether the first caller loads or releases. Both ids are
    // above 0x7FFF, so building them needs no handle table.
    if (!vx_shared_file_words.block_models_built) {
        SharedFilePtr::Construct(&vx_shared_file_words.block_models[0], 32779);
        SharedFilePtr::Construct(&vx_shared_file_words.block_models[1], 32793);
        vx_shared_file_words.block_models_built = true;
    }
    // Only the lowest bit counts, so any argument gives one of the two handles.
    return &vx_shared_file_words.block_models[which & 1];
}

bool shared_block_models_built() { return vx_shared_file_words.block_models_built; }

void LoadSharedBlockModels() {
    SharedFilePtr::LoadBMD(shared_block_model_handle(0));
    SharedFilePtr::LoadBMD(shared_block_model_handle(1));
}

void ReleaseSharedBlockModels() {
    SharedFilePtr::Release(shared_block_model_handle(0));
    SharedFilePtr::Release(shared_block_model_handle(1));
}

KeyVariantModelTables* key_variant_model_tables() {
    return data_binding<KeyVariantModelTables>("files.key_variant_models");
}

void LoadKeyVariantModels(u32 n) {
    // n is unsigned, so a negative argument turns into a large value and is rejected here too.
    if (n > 7) return;
    KeyVariantModelTables* t = key_variant_model_tables();
    if (!t) return;
    if (SharedFilePtr* first = t->first[n].get()) SharedFilePtr::LoadBMD(first);
    if (SharedFilePtr* second = t->second[n].get()) SharedFilePtr::LoadBMD(second);
}

// Goes through the same two slots as LoadKeyVariantModels and drops one reference from each handle
// present; a handle with no references left is not freed again.
void ReleaseBossFiles(u32 n) {
    if (n > 7) return;
    KeyVariantModelTables* t = key_variant_model_tables();
    if (!t) return;
    if (SharedFilePtr* first = t->first[n].get()) SharedFilePtr::Release(first);
    if (SharedFilePtr* second = t->second[n].get()) SharedFilePtr::Release(second);
}

