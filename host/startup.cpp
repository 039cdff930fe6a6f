#include "host/startup.h"

#include <cstdio>

#include "host/playlog.h"
#include "host/startup_error.h"

int vornax_main() {
    playlog_start();
    startup_error_delete();
    return 0;
}
