// What the online play code offers the idle wait: a pump called in every halt
// while a session runs, and the number of halts a wait lets pass meanwhile
// (declared with the idle wait).
#pragma once

#include "hal/threads/threads_services.h"
