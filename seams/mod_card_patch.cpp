// Stand-in for the card patch pass of the mods until it is built: no mod claims
// a file.

#include "hal/cartridge/cart_services.h"
#include "seams/weak.h"

WEAK void card_patch_pass(CardPatchPlacement*) {}
