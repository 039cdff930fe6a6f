// The transport's snapshot for the callers that only ask whether a session
// exists (player hooks, name tags, menus); a unit of its own, so a test
// program that answers it itself links without the transport.
#include "hal/online/comms_config.h"

LoopbackStatus loopback_get_status() {
    LoopbackStatus s{};
    if (UdpTransport* t = loopback_transport()) t->status(&s);
    return s;
}
