// main's static-initialiser stage seats the model tables: the Model table and
// the ShadowModel table first, the animated-model tables after the collision
// mesh's dispatch.
#include "hosting/models/model_seats.h"
#include "hosting/static_init.h"

void model_seats_install() {
    model_table_seat();
    shadow_model_table_seat();
}

void model_dispatch_tables_install() { animated_model_tables_seat(); }
