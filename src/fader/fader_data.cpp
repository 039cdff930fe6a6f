// The faders' and the window wipe's words of the game's data: the backdrop
// colour put into colour 0 when fully black, the stage wipes' two rows of mesh
// file ids and the window wipe's four colours.
#include "hosting/romdata/game_data.h"
#include "src/fader/fader.h"
#include "src/fader/fader_services.h"

namespace {
struct WipeMeshRow {
    u16 ids[kStageWipes];
};
}  // namespace

u16 game_fader_backdrop_colour() {
    const u16* colour = data_binding<const u16>("fader.backdrop_colour");
    return colour ? *colour : 0;
}

const u16* game_wipe_mesh_file_ids(int row) {
    const DataTable<const WipeMeshRow> rows = data_table<const WipeMeshRow>("fader.wipe_mesh_files");
    return row >= 0 && static_cast<u32>(row) < rows.count ? rows[static_cast<u32>(row)].ids : nullptr;
}

WipeColours game_wipe_colours() {
    const WipeColours* colours = data_binding<const WipeColours>("fader.wipe_colours");
    return colours ? *colours : WipeColours{0, 0, 0, 0};
}
