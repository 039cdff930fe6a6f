// What the probes read of the versus rules: the stars obtained in the match.
#include "diag/probes/probe_services.h"

#include "src/versus/versus_services.h"

s32 vs_stars_obtained_total() { return NumVsStarsObtained(); }
