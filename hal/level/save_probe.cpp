// The save probe (VORNAX_SAVE_PROBE "write" or "read"): once, at the scene frame
// VORNAX_SAVE_PROBE_FRAME (60) or later, a marked save record is written to
// slot 0, or slot 0 is read back and compared with the save file's own bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hal/level/title_probes.h"
#include "platform/env.h"
#include "qvo/backup/backup.h"
#include "qvo/backup/save_blocks.h"
#include "src/save/save_data.h"

namespace {

// Off is also the result of an unrecognised value, so a misspelt mode makes the probe do nothing.
enum class Mode { Off, Write, Read };
constexpr u32 kRecordBytes = kSaveFileRecordSize;
constexpr long kDefaultFrame = 60;

void put_bytes(const u8* bytes) {
    for (u32 i = 0; i < kRecordBytes; ++i) std::fprintf(stderr, "%02x", bytes[i]);
    std::fprintf(stderr, "\n");
}

// The record bytes of slot 0's first copy in the save file, after its header.
bool file_payload(const std::string& path, u8* out) {
    // A missing file gives false. A file too short to hold the whole record does too, though out
    // may then be partly filled, so callers must go by the result and not by the buffer.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fseek(f, long(kSaveBlockHeader), SEEK_SET) == 0 &&
                    std::fread(out, 1, kRecordBytes, f) == kRecordBytes;
    std::fclose(f);
    return ok;
}

}  // namespace

void save_probe(int frame) {
    static const Mode mode = [] {
        const char* v = env_get("VORNAX_SAVE_PROBE");
        if (!v) return Mode::Off;
        if (std::strcmp(v, "write") == 0) return Mode::Write;
        if (std::strcmp(v, "read") == 0) return Mode::Read;
        return Mode::Off;
    }();
    static const long at = [] {
        const char* v = env_get("VORNAX_SAVE_PROBE_FRAME");
        if (!v) return kDefaultFrame;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // When strtol finds no digits it leaves end at v, and the default holds: "abc" gives 60,
        // while "12x" gives 12.
        return end != v ? n : kDefaultFrame;
    }();
    static bool fired = false;
    // The test is "at or after", so the probe still fires if no call arrives with exactly that
    // frame. With 60, a call for frame 59 returns, 60 fires, and 61 stops at the latch.
    if (mode == Mode::Off || fired || frame < at) return;
    fired = true;
    const std::string& path = backup_save_path();
    u8 record[kRecordBytes] = {};
    if (mode == Mode::Write) {
        // Reset fills the record first, so that it cannot undo the marks set after it.
        SaveData::Reset(record);
        record[8] = 7;
        record[11] = 0xAB;
        record[16] = 0xCD;
        record[17] = 0xEF;
        record[66] = 90;
        const int ok = SaveData::WriteSlot(0, record);
        std::fprintf(stderr, "[savepx] WRITE slot0 ok=%d path=%s bytes=", ok, path.c_str());
        put_bytes(record);
        return;
    }
    const s32 rc = save_block_read(record, kRecordBytes, 0);
    // These four values must stay equal to the marks the write run sets. The buffer starts zeroed,
    // so a read that leaves it untouched reports survived=0.
    const bool survived = record[11] == 0xAB && record[16] == 0xCD && record[17] == 0xEF && record[66] == 90;
    std::fprintf(stderr, "[savepx] READ slot0 rc=%d survived=%d path=%s bytes=", rc, survived ? 1 : 0, path.c_str());
    put_bytes(record);
    // Both buffers start zeroed and would compare equal if neither read had filled them, so the
    // comparison counts only when both reads succeeded.
    u8 block[kRecordBytes] = {}, file[kRecordBytes] = {};
    const bool block_ok = save_block_read(block, kRecordBytes, 0) == kSaveBlockOk;
    const bool file_ok = file_payload(path, file);
    std::fprintf(stderr, "[savepx] READ file_payload_equals_savedata=%d\n",
                 block_ok && file_ok && std::memcmp(block, file, kRecordBytes) == 0 ? 1 : 0);
}
