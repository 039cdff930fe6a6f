#include "platform/shared_map.h"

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

}  // namespace

bool shared_map_create(const std::string& name, std::size_t size, SharedMap* out, int* error) {
    if (!out || name.size() < 2 || name[0] != '/' || size == 0) return fail(error, EINVAL);
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(error, errno);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        const int code = errno;
        close(fd);
        shm_unlink(name.c_str());
        return fail(error, code);
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int code = errno;
    close(fd);
    if (data == MAP_FAILED) {
        shm_unlink(name.c_str());
        return fail(error, code);
    }
    out->data = data;
    out->size = size;
    out->name = name;
    out->owner = true;
    return true;
}

bool shared_map_open(const std::string& name, std::size_t size, SharedMap* out, int* error) {
    if (!out || name.size() < 2 || name[0] != '/' || size == 0) return fail(error, EINVAL);
    const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return fail(error, errno);
    struct stat st{};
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

void shared_map_close(SharedMap* map) {
    if (!map) return;
    if (map->data) munmap(map->data, map->size);
    if (map->owner && !map->name.empty()) shm_unlink(map->name.c_str());
    *map = SharedMap{};
}

void shared_map_unlink(const std::string& name) {
    if (name.size() > 1 && name[0] == '/') shm_unlink(name.c_str());
}
