// Stand-ins for what the versus lineup stage reads of others until they exist:
// no overlay data for the lineup in this build, and no versus entry globals
// (nobody joined, no ordinals, no winners, no match players).

#include "seams/weak.h"
#include "src/versus/vs_lineup_services.h"

WEAK const VsLineupData* vs_lineup_data() { return nullptr; }

WEAK bool vs_slot_joined(int) { return false; }
WEAK u8 vs_slot_ordinal(int) { return 255; }
WEAK bool vs_slot_winner(int) { return false; }
WEAK int vs_match_player_count() { return 0; }
