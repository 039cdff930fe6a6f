// The shared save of an online session: the lobby host's save file record,
// restored into the game's save block before the world boots.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/startup/session.h"
#include "host/startup/startup_error.h"
#include "platform/env.h"
#include "qvo/backup/backup_services.h"

namespace {

constexpr std::size_t kRecord = 68;
constexpr std::size_t kSaveFileByte = 0x328;  // the current save file number
constexpr int kSaveFiles = 3;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool refuse(const char* why) {
    std::fprintf(stderr, "[coop-start] shared save refused: %s\n", why);
    startup_error_file("Invalid shared save");
    startup_error_box("Invalid shared save");
    return false;
}

}  // namespace

bool shared_save_decode(const char* text, u8 out[68]) {
    if (!text || std::strlen(text) != kRecord * 2) return false;
    for (std::size_t i = 0; i < kRecord; ++i) {
        int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<u8>(hi << 4 | lo);
    }
    return std::memcmp(out, "8000", 4) == 0 && out[65] <= 3 && out[66] <= 2;
}

bool shared_save_restore() {
    const char* text = env_get("VORNAX_SHARED_SAVE");
    if (!text) return true;
    u8 record[kRecord];
    if (!shared_save_decode(text, record)) return refuse("not 136 hexadecimal digits of a good save file record");

    // The save file number is a record index of the save block: anything but
    // 0..2 would make the game write its file over another slot's record.
    long slot = 0;
    if (const char* slot_text = env_get("VORNAX_SHARED_SAVE_SLOT")) {
        char* end = nullptr;
        errno = 0;
        slot = std::strtol(slot_text, &end, 10);
        if (end == slot_text || *end != '\0' || errno != 0 || slot < 0 || slot >= kSaveFiles) {
            std::fprintf(stderr, "[coop-start] VORNAX_SHARED_SAVE_SLOT=%s is not a save file (0..%d)\n", slot_text,
                         kSaveFiles - 1);
            return refuse("its save file number is out of range");
        }
    }
    u8* block = reinterpret_cast<u8*>(data_0209caa0());
    std::memcpy(block, record, kRecord);
    block[kSaveFileByte] = static_cast<u8>(slot);
    std::fprintf(stderr,
                 "[coop-start] shared host save restored before world boot; direct castle entry, owner sync\n");
    return true;
}
