// Stand-in until the session hand-off is built: a solo run has no shared save.
#include "host/startup/session.h"

__attribute__((weak)) bool shared_save_restore() { return true; }
