// The instance suffix that keeps parallel instances' files apart: "." and up to
// 15 characters of VORNAX_INSTANCE taken from letters, digits, '-' and '_'
// (others skipped), or empty when the variable is unset, 64 characters or longer,
// or holds none of them. Computed once.
#pragma once

#include <string>

const char* instance_suffix();
// The rule itself, for a given value (nullptr means unset).
std::string instance_suffix_of(const char* value);
