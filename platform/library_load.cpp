/*
 * Loads a shared library with its symbols resolved at once and visible to libraries loaded later.
 */
#include "platform/library_load.h"

#include <dlfcn.h>

// The handle is dropped on success, so nothing can close the library through it.
bool library_load(const char* path) { return dlopen(path, RTLD_NOW | RTLD_GLOBAL) != nullptr; }
