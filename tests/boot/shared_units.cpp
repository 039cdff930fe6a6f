// The forked-child runner of the thread tests, the synthetic game-data set of
// the loader tests and the fixture cartridge of the cartridge tests, compiled
// into this program as well.
#include "tests/cartridge/fixture.cpp"
#include "tests/romdata/synthetic_set.cpp"
#include "tests/threads/child.cpp"
