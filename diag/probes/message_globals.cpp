// The game's four pointers to the loaded message bank (a unit of its own, so
// that neither the loader nor the text routines' view brings the other).
#include "diag/probes/message_bank.h"
#include "hosting/image_band.h"

// The pointers travel with the image, as the bank they point into lies in the
// game heap.
VX_IMAGE_BAND_OBJECT(MessageGlobals, vornax_band_message_globals, 48);

MessageGlobals& message_globals_word() { return vornax_band_message_globals; }
const MessageGlobals& message_globals() { return vornax_band_message_globals; }
