// Stand-in for the versus lineup stage's overlay data: none in this build.

#include "seams/weak.h"
#include "src/versus/vs_lineup_services.h"

WEAK const VsLineupData* vs_lineup_data() { return nullptr; }
