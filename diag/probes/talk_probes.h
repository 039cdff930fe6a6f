// The talk and post probes of the adventure: the buddy's and the sign's talk
// driven through the game's own talk entry (VORNAX_BUDDY_TRIGGER,
// VORNAX_SIGN_TRIGGER), the sign's yaw held (VORNAX_SIGN_YAW), and the chain
// gnarl's post freed when pounded (VORNAX_GNARL_FREE) with its trace.
#pragma once

void probe_buddy_trigger(int frame);
void probe_sign_trigger(int frame);
void probe_sign_yaw();
void probe_chain_gnarl(int frame);
