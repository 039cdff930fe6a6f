/*
 * Wraps a test's info section and texts in a message file image and points the game's message
 * globals into it. One buffer serves every publish, so pointers from an earlier one go stale.
 */
#include "tests/support/message_bank_publish.h"

#include <cstring>

#include "diag/probes/message_bank.h"

namespace {
std::vector<u8>& published_file() {
    static std::vector<u8>* file = new std::vector<u8>;
    return *file;
}
}  // namespace

void publish_message_bank(const std::vector<u8>& info) {
    std::vector<u8>& file = published_file();
    file.assign(kMessageBankHeader, 0);
    std::memcpy(file.data(), "MESGbmg1", 8);
    file.insert(file.end(), info.begin(), info.end());
    file.shrink_to_fit();
    MessageGlobals& g = message_globals_word();
    g = MessageGlobals{};
    g.bank = file.data();
    g.info = file.data() + kMessageBankHeader;
    g.size = static_cast<u32>(file.size());
    if (info.size() >= 8) {
        u32 section;
        std::memcpy(&section, file.data() + kMessageBankHeader + 4, 4);
        // With the 32-byte header, a caller's size word of 24 becomes 56.
        section += kMessageBankHeader;
        std::memcpy(file.data() + kMessageBankHeader + 4, &section, 4);
        g.entries = g.info + kMessageInfoHeader;
        // A section reaching past the file leaves g.text as the reset set it.
        if (u64(kMessageTextBase) + section <= file.size()) g.text = file.data() + kMessageTextBase + section;
    }
}

void forget_message_bank() { message_bank_forget(); }
