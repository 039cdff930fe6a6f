// A small set made for the tests of the named bindings and the profile index
// (tests/hosting/romdata/bindings): the build writes its tables with
// vornax_synthgen --set bindings and builds that test program from them.
//   - controls.key_maps is bound to a 96-byte table (its least size);
//   - controls.dpad_angles is bound to a 16-byte one, under its least 32;
//   - every other key of the registry is left unbound;
//   - four profile records: class ids 5, 7 and 5 again, and one too short to
//     hold an id.
#pragma once

#include "tests/support/synthetic_set.h"

const SyntheticSet& binding_set();

// The bytes of the set's bound key-map table, and the names of its records.
std::vector<u8> binding_set_key_maps();
inline constexpr const char* kBindingSetKeyMaps = "data_02000100";
inline constexpr const char* kBindingSetAngles = "data_02000200";
