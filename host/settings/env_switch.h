// Environment switches: host options read from VORNAX_* and PORT_* variables.
// Callers cache the answer themselves (a function-local static) where a switch
// is read once.
#pragma once

// Set: the variable exists, whatever its value.
bool switch_present(const char* name);
// Zero-off: on unless the value is exactly "0" (unset is off).
bool switch_zero_off(const char* name);
// Default-on: on when unset, off only for the exact value "0".
bool switch_default_on(const char* name);
// Nonzero-on: on unless unset, empty or beginning with "0".
bool switch_nonzero_on(const char* name);
// A decimal number by the C library's rules (leading digits; none gives 0);
// `fallback` when the variable is unset.
long switch_number(const char* name, long fallback = 0);
// Whether the value is set and not empty.
bool switch_nonempty(const char* name);
