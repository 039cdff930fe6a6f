// Stand-ins for what is left of the cutscene side: the common module's pointer
// words have no rows to seat.

#include "seams/weak.h"
#include "src/cutscene/cutscene_object_services.h"
#include "src/cutscene/cutscene_seats.h"
#include "src/cutscene/ending_star_services.h"
#include "src/game_services.h"
#include "src/player/player_services.h"

WEAK PointerSeatRows cutscene_pointer_seat_rows() { return {nullptr, 0}; }
