// The tag mode's switches as the hosting layer's entries read them
// (hosting/entries/entries_services.h).
#include "hosting/entries/entries_services.h"
#include "src/versus/vs_tag.h"

const VsInfectionSwitches& vs_infection_switches() {
    static const VsInfectionSwitches s = {VsTag_IsArmed(), VsTag_TimeSet(), VsTag_TimeSeconds()};
    return s;
}
