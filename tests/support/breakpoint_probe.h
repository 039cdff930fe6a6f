// Whether this machine's hardware write breakpoints fire, found in a child with
// a probe of the tests' own: a counting breakpoint (no signal) on a word of the
// child's, which the child writes and then reads the count of. Tests of the
// watches that use breakpoints expect their reports only where this is true.
#pragma once

bool write_breakpoints_fire_here();
