// A synthetic message bank of the message-box printer: a 32-byte header,
// section 1 (a 16-byte head, then one 8-byte entry per message: text offset,
// width, page count, a byte) and section 2 (an 8-byte head, then the texts).
#pragma once

#include <cstring>
#include <vector>

#include "hosting/types.h"

struct PrinterBankMessage {
    std::vector<u8> text;
    u16 width = 0;
    u8 pages = 0;
};

inline std::vector<u8> build_printer_bank(const std::vector<PrinterBankMessage>& messages) {
    const u32 size1 = 16 + 8 * static_cast<u32>(messages.size());
    std::vector<u8> bank(32 + size1 + 8, 0);
    std::memcpy(bank.data() + 32, "INF1", 4);
    std::memcpy(bank.data() + 36, &size1, 4);
    std::memcpy(bank.data() + 32 + size1, "DAT1", 4);
    u32 offset = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        u8* e = bank.data() + 48 + 8 * i;
        std::memcpy(e, &offset, 4);
        std::memcpy(e + 4, &messages[i].width, 2);
        e[6] = messages[i].pages;
        offset += static_cast<u32>(messages[i].text.size());
    }
    for (const PrinterBankMessage& m : messages) bank.insert(bank.end(), m.text.begin(), m.text.end());
    return bank;
}
