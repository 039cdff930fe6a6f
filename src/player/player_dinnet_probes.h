// The reproduction of Dinnet's egg and cap handling for diagnosis, one hook
// per frame: the egg window (VORNAX_DINNET_EGG_REPRO frame F, of
// VORNAX_DINNET_EGG_WIN frames, 1 when unset) aims the local player's tongue
// at the first actor of class VORNAX_DINNET_EGG_CLASS, with
// VORNAX_DINNET_SWALLOW forces the mouth transfer, and traces the state; at
// frame VORNAX_DINNET_CAP (once) the local player gets the cap of character
// VORNAX_DINNET_CAP_CHAR. Each switch is read once. Game thread only.
#pragma once

void dinnet_egg_cap_probes(int frame);
