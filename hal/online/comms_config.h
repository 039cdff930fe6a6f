// hal/online: online play as the rest of the host reaches it: the comms
// transport seam (comms_seam.h), the UDP transport (udp_transport.h), the
// wireless firmware replacement with its receive publication (wm_arm7.h), the
// transport's configuration and the frame loop's download-play step. Calls the
// game's wireless code (src/wireless), the second processor's model
// (hal/ipc), hal/memory, hosting, platform's sockets and keyed tags, and
// host/settings.
//
// The process's one UDP transport, configured from the session variables at
// start-up and installed into the comms seam.
#pragma once

#include "hal/online/udp_transport.h"

// Before the game boots (and again from the versus entry scene): reads the
// session variables and installs the transport; true once it is installed.
bool loopback_configure();
// The configured session size (0: the four-player wire).
int loopback_players_configured();
// The transport's one status line, tagged (null: "-").
void loopback_status_print(const char* tag);
// The process's transport, or null while none is installed.
UdpTransport* loopback_transport();
// The voice reader's queue: the next voice datagram and the slot it came from.
int loopback_voice_recv(void* buffer, int capacity, int* slot);

// Tests only: forget the installed transport (the seam is reset apart).
void loopback_reset_for_tests();
