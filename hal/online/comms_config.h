// hal/online: online play as the rest of the host reaches it: the transport's
// configuration, the pump that the idle wait calls, and the frame loop's
// download-play step. Calls hal/memory and hosting.
//
// The online transport's configuration, read from the environment at start-up.
#pragma once

void loopback_configure();
