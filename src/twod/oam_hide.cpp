// Both sprite lists emptied with every entry hidden.
#include "src/twod/twod_game.h"

void OAM::HideAll() {
    for (int l = 0; l < 2; ++l) {
        OamList& list = oam_list(l);
        for (auto& entry : list.entries) {
            entry[0] = 0x0200;  // not affine, disabled
            entry[1] = entry[2] = 0;
        }
        list.count = 0;
        list.affineCount = 0;
    }
}
