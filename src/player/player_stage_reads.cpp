// What the Stage reads of a Player's record through its own services: the
// flight form (the flight song at the boot, the flight bits of the frame's
// drawing) and whether it stands at its start (the versus countdown).
#include "src/player/player.h"
#include "src/stage/stage_services.h"

bool player_flight_form(const Player* p) { return p->mFlightForm != 0; }
// The entrance's last step sets the byte before it waits for the versus
// countdown: from then on the player stands at its start.
bool player_at_start_position(const Player* p) { return p->mEntranceDone != 0; }
