// What the game's wireless session driver needs of the wireless file system,
// which sits on its own port beside the data sharing.
#pragma once

// MP has started: the file system's traffic begins.
void wfs_mp_started();
// The file system stops (before every reset of the radio).
void wfs_stop();
