// hal/online: online play as the rest of the host reaches it: the comms
// transport seam (comms_seam.h), the wireless firmware replacement with its
// receive publication (wm_arm7.h), the transport's configuration and the frame
// loop's download-play step. Calls the game's wireless code (src/wireless),
// the second processor's model (hal/ipc), hal/memory, hosting and
// host/settings.
//
// The online transport's configuration, read from the environment at start-up.
// The transport it configures installs itself through comms_install_transport.
#pragma once

// Before the game boots (and again from the versus entry scene, where it does
// nothing once a transport is installed).
void loopback_configure();
