// The test program registers the exit teardown's reports during static
// initialisation exactly as the program does.
#include "host/entry/exit_teardown_attach.cpp"
