// The mark of a stand-in: a weak definition, so that a real body built in the
// core takes its place at link time, kept in a section of its own so that the
// run can tell which stand-ins it reached (diag/probes/stand_ins_reached.h).
#pragma once

#define WEAK __attribute__((weak, section("vornax_stand_ins")))
