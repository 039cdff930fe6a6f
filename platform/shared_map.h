// Shared memory that two processes of this program map by name (POSIX shared
// memory): the creator makes it private to this user (mode 0600), zeroed, and
// removes the name when it closes; the other side opens the same name. A name
// is "/..." as shm_open takes it, or a name without "/" (such as
// "Local\Menu-1-2"), whose object is "/" and the name.
#pragma once

#include <cstddef>
#include <string>

struct SharedMap {
    void* data = nullptr;
    std::size_t size = 0;
    std::string name;    // as given to create or open
    bool owner = false;  // made here: the name goes with close
};

// Makes a new mapping of `size` zero bytes under `name` (which must not exist
// yet) and maps all of it read/write. False with the system's error number in
// *error.
bool shared_map_create(const std::string& name, std::size_t size, SharedMap* out, int* error = nullptr);
// Maps an existing mapping of at least `size` bytes read/write.
bool shared_map_open(const std::string& name, std::size_t size, SharedMap* out, int* error = nullptr);
// Unmaps it; the owner also removes the name. A closed map stays closed.
void shared_map_close(SharedMap* map);
// Removes a name without mapping it (a missing name is no error).
void shared_map_unlink(const std::string& name);
