// Shared helpers of the cartridge tests: the console ranges, a fresh file
// system state over a fixture root, and running game code on a low stack.
#pragma once

#include <functional>
#include <string>

#include "tests/support/run_vornax.h"

// Brings the console's fixed ranges and registers up (once per process).
void console_up();
// Points VORNAX_ASSET_ROOT at the folder and forgets every table, cached file
// and card state, so the next read loads from there.
void use_root(const TempDir& root);
// Runs the body on a stack below 4 GiB (game code stores addresses of locals).
void run_low(const std::function<void()>& body);
