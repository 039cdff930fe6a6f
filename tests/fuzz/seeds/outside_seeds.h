// The seeds of the harnesses whose input comes from outside the cartridge:
// picture files of every kind a player or a pack supplies, editor channel
// sessions, mods folders and relay traffic. Written by fuzz_cart_seeds.
#pragma once

#include <string>

// Writes them under `folder`, one folder per harness; false when a file could
// not be written.
bool write_outside_seeds(const std::string& folder);
