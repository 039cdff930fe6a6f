// The virtual cartridge that the game's file system reads.
#pragma once

// The start-up step that main runs once: seeds the cartridge-header mirror and
// runs the game's file-system initialisation over the virtual cartridge image.
void orvelfs_boot();
