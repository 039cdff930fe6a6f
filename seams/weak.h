// The mark of a stand-in: a weak definition, so that a real body built in the
// core takes its place at link time.
#pragma once

#define WEAK __attribute__((weak))
