// Stand-ins for the later courses' actors until they are built: the clock
// course's window reads are not rebound.

#include "hosting/overlays/overlay_services.h"
#include "seams/weak.h"

WEAK void clk_seat_bind(int) {}
