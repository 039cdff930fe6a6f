/*
 * Loads the game's message file, checks its layout, points the game's message globals into it and
 * can print single messages as hex and readable text. A load asks the cartridge's file system for
 * the size, reads the whole file and then adopts the block. The dump works from the globals and
 * relies on the offset checks made at adoption. The globals point into the block and hold no copy,
 * so the block must stay allocated until they are cleared or replaced.
 */
#include "diag/probes/message_bank.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/probes/probe_services.h"
#include "hal/cartridge/fs_requests.h"
#include "hal/cartridge/fs_services.h"
#include "hal/cartridge/load_file.h"
#include "platform/env.h"
#include "src/framework/heap.h"
#include "src/message/text_services.h"
#include "src/scenes/scenes_services.h"
#include "hosting/image_band.h"
#include "hosting/p32.h"

namespace {

// Joins the bytes lowest first, so the address needs no alignment: 34 12 00 00 gives 0x1234.
u32 rd32(const u8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24); }
u16 rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }

constexpr int kTextBytes = 160;
constexpr std::size_t kRenderedChars = 634;
constexpr int kDefaultIds[] = {0, 1, 2, 8, 42, 131, 100, 500};

// How one text byte reads.
void render_byte(std::string& out, u8 c) {
    char buf[8];
    if (c == 0xFD) {
        out += "\\n";
    } else if (c == 0xFE) {
        out += "[FN]";
    } else if (c <= 9) {
        out += char('0' + c);
    } else if (c <= 35) {
        // Code 10 is A, so 12 gives C; lower case starts the same way at 45, so 47 gives c.
        out += char('A' + c - 10);
    } else if (c >= 45 && c <= 70) {
        out += char('a' + c - 45);
    } else if (c == 77) {
        out += ' ';
    } else {
        std::snprintf(buf, sizeof buf, "{%02x}", c);
        out += buf;
    }
}

// The byte count of the file a handle names, as the cartridge's file system
// gives it; 0 when the handle names no file or the file is not there (the
// loader itself stops the program on a missing file).
u32 file_bytes(u32 asset) {
    FsFile request;
    FsFile::Init(&request);
    const u32 file_id = handle_to_file_id(asset);
    if (!file_id || !(data_020a8074.flags & FS_ARCHIVE_LOADED) || !FS_OpenFileById(&request, &data_020a8074, file_id))
        return 0;
    // A reversed range counts as empty instead of wrapping round to a huge unsigned size.
    const u32 size = request.file.bottom > request.file.top ? request.file.bottom - request.file.top : 0;
    myFS_CloseFile(&request);
    return size;
}

}  // namespace

// Languages other than 2 to 5 share the default file, so an unexpected number still names one.
u32 message_asset_for_language(u32 language) {
    switch (language) {
    case 2: return 0x432;
    case 3: return 0x433;
    case 4: return 0x434;
    case 5: return 0x435;
    default: return 0x431;
    }
}

// Returns null when the layout holds, else the reason for refusal. The order matters: the first
// check makes the section size readable, the section checks keep the entry table inside the file,
// and the count check keeps the loop inside that table.
const char* message_bank_fault(const u8* data, u32 size) {
    if (!data || size < kMessageBankHeader + kMessageInfoHeader) return "shorter than its header and info header";
    const u8* info = data + kMessageBankHeader;
    // Held in 64 bits so that a section size close to the 32-bit limit cannot wrap in the sums
    // below and pass the check.
    const u64 section = rd32(info + 4);
    if (section < kMessageInfoHeader) return "its info section is smaller than its own header";
    // The text section's 8-byte header follows the info section.
    if (u64(kMessageTextBase) + section > size) return "its info section runs past the end of the file";
    const u32 count = rd16(info + 8);
    if (u64(kMessageInfoHeader) + u64(count) * kMessageEntryBytes > section)
        return "its message count is larger than its entry table";
    const u64 text = kMessageTextBase + section;
    for (u32 i = 0; i < count; ++i) {
        const u32 offset = rd32(info + kMessageInfoHeader + kMessageEntryBytes * i);
        // An offset equal to the remaining size is refused too, so each message has at least one
        // byte to read.
        if (text + offset >= size) return "a message's text offset lies past the end of the file";
    }
    return nullptr;
}

bool message_bank_adopt(const u8* data, u32 size, u32 asset) {
    MessageGlobals& g = message_globals_word();
    // Cleared before the check, so a refused file leaves no bank loaded rather than the previous
    // one.
    g = MessageGlobals{};
    if (const char* why = message_bank_fault(data, size)) {
        std::fprintf(stderr, "[msg] message file 0x%x (%u bytes) refused: %s; the message bank did not load\n", asset,
                     size, why);
        return false;
    }
    const u8* info = data + kMessageBankHeader;
    const u32 section = rd32(info + 4);
    g.bank = data;
    g.info = info;
    g.entries = info + kMessageInfoHeader;
    g.text = data + kMessageTextBase + section;
    g.size = size;
    g.asset = asset;
    std::printf("[msg] bank loaded: asset 0x%x, base %p, %u messages, info magic '%.4s', section size 0x%x\n", asset,
                static_cast<const void*>(data), rd16(info + 8), reinterpret_cast<const char*>(info), section);
    return true;
}

void message_bank_forget() { message_globals_word() = MessageGlobals{}; }

bool message_bank_loaded() { return message_globals_word().bank != nullptr; }

bool message_bank_load() { return message_bank_load_file(message_asset_for_language(GetLanguage())); }

bool message_bank_load_file(u32 asset) {
    const u32 size = file_bytes(asset);
    // The whole-file loader takes files of more than 8 bytes only.
    void* block = size > 8 ? LoadFile(asset) : nullptr;
    if (!block) {
        message_bank_forget();
        std::fprintf(stderr, "[msg] LoadFile(0x%x) returned no bytes; the message bank did not load\n", asset);
        return false;
    }
    if (!message_bank_adopt(static_cast<const u8*>(block), size, asset)) {
        // Adoption has already cleared the globals, so nothing in them points into the block when
        // it is freed. After a success the block is kept, because they do.
        Memory::FreeDefault(block);
        return false;
    }
    message_dump_switch();
    return true;
}

void message_dump_switch() {
    const char* text = env_get("VORNAX_MSG_DUMP");
    if (!text || !*text) return;
    const bool digit = std::isdigit(static_cast<unsigned char>(text[0])) != 0;
    // A comma or a leading number above 1 makes the text a list of ids: 42 dumps message 42, and
    // "1," dumps message 1 alone. Without a comma, 1 or a word dumps the default ids, and 0 dumps
    // nothing.
    if (std::strchr(text, ',') || (digit && std::strtol(text, nullptr, 10) > 1)) {
        const char* at = text;
        while (*at) {
            char* end = nullptr;
            const long id = std::strtol(at, &end, 10);
            // No number was found, so the position would not move and the loop would not end;
            // "4,,7" dumps message 4 and stops here.
            if (end == at) break;
            message_dump(static_cast<int>(id));
            at = end;
            if (*at != ',') break;
            ++at;
        }
        return;
    }
    if (text[0] == '0') return;
    for (int id : kDefaultIds) message_dump(id);
}

void message_dump(int id) {
    const MessageGlobals& g = message_globals_word();
    if (!g.bank) {
        std::fprintf(stderr, "[msg] dump id %d: no bank loaded\n", id);
        return;
    }
    const u32 count = rd16(g.info + 8);
    if (id < 0 || static_cast<u32>(id) >= count) {
        std::fprintf(stderr, "[msg] dump id %d: out of range (%u messages)\n", id, count);
        return;
    }
    const u8* entry = g.entries + kMessageEntryBytes * static_cast<u32>(id);
    const u32 offset = rd32(entry);
    const u8* text = g.text + offset;
    std::fprintf(stderr, "[msg] id %d: entry textOffset=0x%x info=%02x %02x %02x %02x  text@%p\n", id, offset, entry[4],
                 entry[5], entry[6], entry[7], static_cast<const void*>(text));
    // The load checked that the text starts inside the bank; no byte past it
    // is read.
    const u64 room = g.size - static_cast<u64>(text - g.bank);
    // With 20 bytes left in the bank the limit is 20, so a text that lacks its 0xFF end mark still
    // stops at the bank's end.
    const int limit = room < kTextBytes ? static_cast<int>(room) : kTextBytes;
    std::string hex, rendered;
    int n = 0;
    bool rendering = true;
    for (; n < limit && text[n] != 0xFF; ++n) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x ", text[n]);
        hex += buf;
        if (!rendering) continue;
        std::string rendered_byte;
        render_byte(rendered_byte, text[n]);
        // A piece takes up to four characters, so 160 bytes can need 640. After 158 such pieces
        // the text holds 632, and the next would pass 634. Rendering then stops for good, so that
        // no shorter piece follows a gap, while the hex line goes on.
        if (rendered.size() + rendered_byte.size() > kRenderedChars) {
            rendering = false;
            continue;
        }
        rendered += rendered_byte;
    }
    std::fprintf(stderr, "[msg]   bytes (%d): %s\n", n, hex.c_str());
    std::fprintf(stderr, "[msg]   text : \"%s\"\n", rendered.c_str());
}

// The game's four pointers to the loaded message bank.
// The pointers travel with the image, as the bank they point into lies in the
// game heap.
VX_IMAGE_BAND_OBJECT(MessageGlobals, vornax_band_message_globals, 48);

// Both accessors return the same object, but only this one lets the caller change it.
MessageGlobals& message_globals_word() { return vornax_band_message_globals; }
const MessageGlobals& message_globals() { return vornax_band_message_globals; }

// The loaded bank's base word, which the title copies into the text routines' base word: where the
// bank's text begins (0 while no bank is loaded).
u32 message_bank_base() {
    const MessageGlobals& g = message_globals();
    return g.bank && g.text ? p32_narrow(g.text) : 0;
}
