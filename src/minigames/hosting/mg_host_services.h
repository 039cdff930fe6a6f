// What the minigame hosting needs of the host's scene loop (hal/level): the
// scene a scene run names and the beat's count of a graphics block's hooks.
#pragma once

// The scene id that VORNAX_SCENE names (cached); 1 or -1 without one.
int scene_index_from_env();
// Counts an entry into hook `slot` (0-3) of a registered graphics block, and
// an entry whose block is not the installed graph callback.
void graph_block_face_count(int slot, void* block);
