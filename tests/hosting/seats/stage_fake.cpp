/*
 * CurrentStage holds no state: assigning to a temporary writes through to the slot.
 */
#include "tests/hosting/seats/stage_fake.h"

#include "hosting/seats/stage_seat.h"

CurrentStage& CurrentStage::operator=(void* stage) {
    stage_current_slot() = static_cast<Stage*>(stage);
    return *this;
}
CurrentStage current_stage() { return {}; }
