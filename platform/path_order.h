// The one order in which folder listings are walked, so that scans give the
// same result on every file system: paths compared element by element, each
// element by its code units, a path before the longer ones it begins.
#pragma once

#include <filesystem>

bool path_less(const std::filesystem::path& a, const std::filesystem::path& b);
