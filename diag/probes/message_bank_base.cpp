// The loaded bank's base word, which the title copies into the text routines'
// base word: where the bank's text begins (0 while no bank is loaded). A unit
// of its own, like the bank's view.
#include "diag/probes/message_bank.h"
#include "hosting/p32.h"
#include "src/scenes/scenes_services.h"

u32 message_bank_base() {
    const MessageGlobals& g = message_globals();
    return g.bank && g.text ? p32_narrow(g.text) : 0;
}
