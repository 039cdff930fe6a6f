/*
 * Reads a save image whole, takes the first valid of a slot's two stored copies and turns it into
 * a menu summary or a hex string. Both save_slot_summary and shared_save_export go through
 * read_image and then save_slot_judge, which relies on the magic and checksum tests. The summary
 * reports damage in its fields, while the export throws. Each keeps its image in a static buffer,
 * so neither may run on two threads at once.
 */
#include "frontend/profile/save_slots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/env.h"

namespace {

const u8 kMagic[8] = {'q', 'v', ' ', 'p', 'e', 'l', 'l', 'o'};
// A record is a little-endian checksum (2 bytes), the magic (8) and the payload (68): 78 bytes,
// within the 128-byte spacing of the slots.
constexpr std::size_t kRecordBytes = 2 + 8 + kSavePayloadBytes;

bool copy_valid(const u8* rec) {
    if (std::memcmp(rec + 2, kMagic, 8) != 0) return false;
    u16 stored = static_cast<u16>(rec[0] | (rec[1] << 8));
    return save_record_checksum(rec + 10) == stored;
}

bool erased(const u8* rec) {
    for (std::size_t i = 0; i < kRecordBytes; ++i)
        if (rec[i] != 0xFF) return false;
    return true;
}

int stars_of(const u8* payload) {
    int n = 0;
    // Each set bit in bytes 20 to 49 is one star, so a byte of 0x07 adds three.
    for (int i = 20; i <= 49; ++i) n += __builtin_popcount(payload[i]);
    return n;
}

void new_file_payload(u8* p) {
    std::memset(p, 0, kSavePayloadBytes);
    // These values pass the export's final checks, so a slot that was never written can still be
    // shared.
    std::memcpy(p, "8000", 4);
    p[8] = 8;
    p[65] = 3;
}

std::string hex_of(const u8* p) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < kSavePayloadBytes; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

// Reads up to 8193 bytes; -1 when the file does not exist, -2 when it cannot
// be opened for another reason.
long read_image(const char* path, u8* buffer) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return errno == ENOENT ? -1 : -2;
    // Asking for one byte beyond a full image makes an oversized file return 8193, which
    // save_slot_judge rejects by size.
    std::size_t n = std::fread(buffer, 1, kSaveImageBytes + 1, f);
    std::fclose(f);
    return static_cast<long>(n);
}

}  // namespace

u16 save_record_checksum(const u8* payload) {
    u16 sum = 0;
    for (u8 b : kMagic) sum = static_cast<u16>(sum + b);
    for (std::size_t i = 0; i < kSavePayloadBytes; ++i) {
        // Rotating before each XOR makes byte order count; 0x8001 rotates to 0x0003.
        sum = static_cast<u16>((sum << 1) | (sum >> 15));
        sum = static_cast<u16>(sum ^ payload[i]);
    }
    return sum;
}

SaveSlotSummary save_slot_judge(const u8* image, std::size_t size, int slot, u8* payload_out) {
    SaveSlotSummary s{0, 0, 0, 3};
    if (size != kSaveImageBytes || slot < 0 || slot > 2) {
        s.damaged = 1;
        return s;
    }
    // Slot 2, for example, has its copies at offsets 256 and 4352; the second is used only when
    // the first fails.
    const u8* copies[2] = {image + slot * 128, image + slot * 128 + 4096};
    for (const u8* rec : copies) {
        if (!copy_valid(rec)) continue;
        s.exists = 1;
        s.stars = stars_of(rec + 10);
        s.value65 = rec[10 + 65] > 3 ? 3 : rec[10 + 65];
        if (payload_out) std::memcpy(payload_out, rec + 10, kSavePayloadBytes);
        return s;
    }
    // Two copies filled with 0xFF mean a new slot; any other content that failed the check means
    // damage.
    if (!(erased(copies[0]) && erased(copies[1]))) s.damaged = 1;
    return s;
}

void save_slot_summary(const char* path, SaveSlotSummary out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = SaveSlotSummary{0, 0, 0, 3};
    static u8 buffer[kSaveImageBytes + 1];
    long n = read_image(path, buffer);
    if (n < 0) return;
    for (int i = 0; i < 3; ++i) out[i] = save_slot_judge(buffer, static_cast<std::size_t>(n), i, nullptr);
}

std::string menu_save_path() {
    const char* p = env_get("VORNAX_SAVE_PATH");
    return p && *p ? p : "save/vornax.sav";
}

std::string shared_save_export(const char* path, int slot) {
    if (slot < 0 || slot > 2) throw std::runtime_error("Invalid save slot");
    u8 payload[kSavePayloadBytes];
    new_file_payload(payload);
    static u8 buffer[kSaveImageBytes + 1];
    long n = read_image(path, buffer);
    if (n == -2) throw std::runtime_error("Could not read the selected save");
    if (n >= 0) {
        u8 found[kSavePayloadBytes];
        SaveSlotSummary s = save_slot_judge(buffer, static_cast<std::size_t>(n), slot, found);
        if (s.damaged) throw std::runtime_error("The selected save is damaged");
        if (s.exists) std::memcpy(payload, found, kSavePayloadBytes);
    }
    // The record the other players receive must pass their decoder's checks.
    if (std::memcmp(payload, "8000", 4) != 0 || payload[65] > 3 || payload[66] > 2)
        throw std::runtime_error("Invalid shared save");
    return hex_of(payload);
}
