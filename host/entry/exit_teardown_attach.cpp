// Linked into the program itself: registers the exit teardown's reports during
// static initialisation, ahead of the default-priority static initialisers, so
// that they are torn down after those.
#include "host/frame/exit_teardown.h"

namespace {
struct ExitTeardownAttach {
    ExitTeardownAttach() { exit_teardown_static_register(); }
};
__attribute__((init_priority(1000))) ExitTeardownAttach g_exit_teardown_attach;
}  // namespace
