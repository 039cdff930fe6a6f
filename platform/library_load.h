// Loading a shared library into the process by name.
#pragma once

// Loads the library at `path` (a file name is searched for as the system loader
// does) and keeps it for the life of the process. False when it cannot be loaded.
bool library_load(const char* path);
