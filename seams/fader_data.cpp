// Stand-in for the four fader tables until their seat is built as the host's
// own: host tables of the same shape. They are seated before main, ahead of
// the game data image's fill (and checked live after it), so their words are
// only ever the host's and no cartridge bytes are read into them.

#include "hosting/seats/fader_seats.h"
#include "seams/weak.h"

WEAK u32* image_fader_table(FaderTable table) {
    static u32 words[4][12] = {};
    return words[static_cast<int>(table)];
}
