// The loaded bank as the game's text routines read it (a unit of its own, so
// that a program with a bank of its own links no loader).
#include "diag/probes/message_bank.h"
#include "src/message/text_services.h"

// What the text routines read: the info section as the header, with the text
// 32 bytes nearer than its base word says (the bank header lies before it).
MessageBank message_bank() {
    const MessageGlobals& g = message_globals();
    if (!g.bank) return {nullptr, 0, 0, 0};
    return {g.info, g.size - kMessageBankHeader, kMessageInfoHeader, -static_cast<s32>(kMessageBankHeader)};
}

