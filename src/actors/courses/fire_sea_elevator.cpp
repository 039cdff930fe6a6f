/*
 * Raises stoodOn for player touches alone; null touchers and other actors change nothing.
 */
#include "src/actors/courses/fire_sea_elevator.h"

namespace {
constexpr u16 kProfilePlayer = 191;
}  // namespace

void FireSeaElevator::OnTouched(dActor_c* toucher) {
    if (toucher && toucher->profileId == kProfilePlayer) stoodOn = 1;
}

