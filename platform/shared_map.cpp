/*
 * Creates, opens and closes named POSIX shared memory. Both ways in follow the same path: turn the
 * name into an object name, open it, settle or check its size, map it, and fill the caller's
 * record only once all of that has worked. The owner flag set there decides whether closing also
 * removes the name.
 */
#include "platform/shared_map.h"

#include "platform/fixed_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool fail(int* error, int code) {
    if (error) *error = code;
    return false;
}

// The POSIX object of a mapping's name: the name itself when it begins with
// "/", else "/" and the name (a name such as "Local\Menu-1-2"); empty for a
// name shm_open cannot take (too short, or a "/" past the first character).
std::string object_of(const std::string& name) {
    const std::string object = !name.empty() && name[0] == '/' ? name : "/" + name;
    if (object.size() < 2 || object.size() > 255 || object.find('/', 1) != std::string::npos) return {};
    return object;
}

}  // namespace

bool shared_map_create(const std::string& name, std::size_t size, SharedMap* out, int* error) {
    const std::string object = object_of(name);
    if (!out || object.empty() || size == 0) return fail(error, EINVAL);
    // O_EXCL makes an existing name fail with EEXIST instead of handing its old contents to a
    // second creator.
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(error, errno);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // The number is kept before the cleanup, since close and shm_unlink may overwrite errno.
        const int code = errno;
        close(fd);
        shm_unlink(object.c_str());
        return fail(error, code);
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int code = errno;
    // The mapping holds its own reference to the object, so the descriptor is not needed after
    // mmap.
    close(fd);
    if (data == MAP_FAILED) {
        shm_unlink(object.c_str());
        return fail(error, code);
    }
    out->data = data;
    out->size = size;
    out->name = name;
    out->owner = true;
    return true;
}

bool shared_map_open(const std::string& name, std::size_t size, SharedMap* out, int* error) {
    const std::string object = object_of(name);
    if (!out || object.empty() || size == 0) return fail(error, EINVAL);
    const int fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return fail(error, errno);
    struct stat st{};
    // Touching pages past the end of the object would raise SIGBUS, so one smaller than the caller
    // expects is refused.
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(size)) {
        close(fd);
        return fail(error, EINVAL);
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int code = errno;
    close(fd);
    if (data == MAP_FAILED) return fail(error, code);
    out->data = data;
    out->size = size;
    out->name = name;
    out->owner = false;
    return true;
}

// The final reset clears the pointer and the owner flag, so a second close neither unmaps nor
// unlinks a name that someone else may have created since.
void shared_map_close(SharedMap* map) {
    if (!map) return;
    if (map->data) {
        memory_map_changed();
        munmap(map->data, map->size);
    }
    if (map->owner && !map->name.empty()) shared_map_unlink(map->name);
    *map = SharedMap{};
}

void shared_map_unlink(const std::string& name) {
    const std::string object = object_of(name);
    if (!object.empty()) shm_unlink(object.c_str());
}
