// Stand-in for the further dBase_c table, a host seat (the host's own
// zero-initialised table that only its filler writes; no cartridge bytes).

#include "hosting/framework/framework_services.h"
#include "hosting/seats/seat_services.h"
#include "seams/weak.h"

WEAK ProcessSeat& dbase_host_table() {
    static ProcessSeat table;
    return table;
}
