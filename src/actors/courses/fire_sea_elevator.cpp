#include "src/actors/courses/fire_sea_elevator.h"

namespace {
constexpr u16 kProfilePlayer = 191;
}  // namespace

void FireSeaElevator::OnTouched(FireSeaElevator* e, dActor_c* toucher) {
    if (toucher && toucher->profileId == kProfilePlayer) e->stoodOn = 1;
}

void cshim_FireSeaElevator_OnTouched(dBgW*, dActor_c* owner, dActor_c* toucher) {
    FireSeaElevator::OnTouched(static_cast<FireSeaElevator*>(static_cast<dBgActor_c*>(owner)), toucher);
}
