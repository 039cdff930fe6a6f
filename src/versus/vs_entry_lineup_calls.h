// The versus entry's seating's calls into the lineup stage beyond those of
// src/versus/vs_lineup.h: the ripple surface's member functions seated with
// the forms the seating's switches choose, and the figures of its step entry
// for the exit report (src/versus/vs_ripple_surface.cpp).
#pragma once

#include "hosting/types.h"

// Every host entry of the surface takes its receiver; with
// `step_takes_receiver` the step counts its entries and keeps its first
// receiver. The step's host entry, or null when it is not counted.
void* vs_lineup_surface_seat(bool step_takes_receiver);
// The surface step entry's call count and first receiver; false when it was
// never entered.
bool vs_lineup_surface_step_figures(u32* calls, void** first_receiver);
