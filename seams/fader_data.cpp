// Stand-ins for the faders' and window wipe's words of the game's image until
// its own data is hosted: a black backdrop colour, no wipe mesh file ids (every
// stage wipe keeps the whole-screen fade) and black wipe colours.

#include "hosting/seats/fader_seats.h"
#include "seams/weak.h"
#include "src/fader/fader_services.h"

WEAK u16 game_fader_backdrop_colour() { return 0; }
WEAK const u16* game_wipe_mesh_file_ids(int) { return nullptr; }
WEAK WipeColours game_wipe_colours() { return {0, 0, 0, 0}; }

// The four fader tables as host tables of the same shape.
WEAK u32* image_fader_table(FaderTable table) {
    static u32 words[4][12] = {};
    return words[static_cast<int>(table)];
}
