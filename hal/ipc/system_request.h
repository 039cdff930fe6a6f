// System request 14 over channel 8 of the inter-processor FIFO, the request the
// soft-reset key watcher sends: the reply word, or the send's error.
#pragma once

#include "hosting/types.h"

// Sends the request with a callback that stores the reply, spins until the
// channel is no longer busy and returns the reply; a refused send returns the
// send's error (1, busy). A request the far side never answers gives 0.
u32 OS_SystemRequest14();
