// The current Stage as the rest of the host reads it: the Stage seat's word
// (hosting/seats/stage_seat.h), null while no Stage is current.
#pragma once

void* stage_current();
