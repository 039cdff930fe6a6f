#include "tests/support/message_bank_publish.h"

#include <cstring>

#include "diag/probes/message_bank.h"
#include "platform/low_arena.h"

namespace {
std::vector<u8>& published_file() {
    static std::vector<u8>* file = new std::vector<u8>;
    return *file;
}
}  // namespace

namespace {

// The file (its 32-byte header, then `info`) at `file`, which has room for it,
// made the loaded bank.
void publish_at(u8* file, const std::vector<u8>& info) {
    std::memset(file, 0, kMessageBankHeader);
    std::memcpy(file, "MESGbmg1", 8);
    if (!info.empty()) std::memcpy(file + kMessageBankHeader, info.data(), info.size());
    const std::size_t size = kMessageBankHeader + info.size();
    MessageGlobals& g = message_globals_word();
    g = MessageGlobals{};
    g.bank = file;
    g.info = file + kMessageBankHeader;
    g.size = static_cast<u32>(size);
    if (info.size() >= 8) {
        u32 section;
        std::memcpy(&section, file + kMessageBankHeader + 4, 4);
        section += kMessageBankHeader;
        std::memcpy(file + kMessageBankHeader + 4, &section, 4);
        g.entries = g.info + kMessageInfoHeader;
        if (u64(kMessageTextBase) + section <= size) g.text = file + kMessageTextBase + section;
    }
}

}  // namespace

void publish_message_bank(const std::vector<u8>& info) {
    std::vector<u8>& file = published_file();
    file.assign(kMessageBankHeader + info.size(), 0);
    file.shrink_to_fit();
    publish_at(file.data(), info);
}

void publish_message_bank_low(const std::vector<u8>& info) {
    static u8* block = nullptr;
    static std::size_t room = 0;
    const std::size_t size = kMessageBankHeader + info.size();
    if (size > room) {
        if (block) low_free(block);
        block = static_cast<u8*>(low_alloc(size, 16, "a test's message bank"));
        room = size;
    }
    publish_at(block, info);
}

void forget_message_bank() { message_bank_forget(); }
