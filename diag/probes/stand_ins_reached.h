// Which stand-ins a run reached: those of seams/ and the idle slots of the
// rows marked unbuilt (hosting/units/unit_unbuilt.h), in one list. The seams
// library is compiled with entry hooks, and every stand-in lies in one section
// (the WEAK mark of seams/weak.h): the hook notes each stand-in once, the
// first time it runs; an unbuilt row's idle slot notes itself as
// "<class>::<slot>".
// With VORNAX_STAND_INS set, the run's end prints the list on standard error:
//   "[stand-ins] N reached" and then one "[stand-ins]   NAME" line each.
#pragma once

#include <string>
#include <vector>

// The names of the stand-ins reached so far, sorted.
std::vector<std::string> stand_ins_reached();
// Prints the list as above on standard error.
void stand_ins_report();
