/*
 * Wraps the POSIX file calls for the rest of the program: finding the program and working folders,
 * testing and making folders, listing, copying and reading files. Failures come back as false or
 * an empty result, in several functions with a message built from errno. The folder makers build
 * on one another, from a single folder through a whole path to a private last folder, and the text
 * reader builds on the byte reader. No state is kept here, but the working folder is shared by the
 * whole process, so changing it affects relative paths everywhere.
 */
#include "platform/paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string program_path() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    // readlink writes no terminator, so the length it returned sets the end of the string.
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string program_dir() {
    std::string path = program_path();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // A program directly in the root would otherwise give an empty string, which means failure
    // here.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string current_dir() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

bool set_current_dir(const std::string& path) { return chdir(path.c_str()) == 0; }

// stat follows symbolic links, so a link to a regular file counts as one.
bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool dir_is_enterable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        // stat succeeded, so errno is set by hand to let the caller report the reason as for the
        // other failures.
        errno = ENOTDIR;
        return false;
    }
    return access(path.c_str(), X_OK) == 0;
}

bool make_dir(const std::string& path) {
    // An existing folder is a success, also when another process made it a moment earlier; an
    // existing file of that name is not.
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && dir_exists(path));
}

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    // Starting at 1 keeps a leading slash from giving an empty prefix: "/a/b" makes "/a" and then
    // "/a/b".
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (!dir_exists(prefix) && !make_dir(prefix)) return false;
        }
    }
    return true;
}

// Parent folders get the ordinary mode, and only the last folder is made private. `error` must not
// be null here.
bool make_private_dirs(const std::string& path, std::string* error) {
    const std::size_t slash = path.find_last_of('/');
    if (path.empty() || (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash)))) {
        *error = std::strerror(errno);
        return false;
    }
    // Creating the folder with its final mode leaves no moment in which others could open it.
    if (mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st;
    // lstat does not follow a symbolic link, so a link under this name fails the folder test
    // below.
    if (lstat(path.c_str(), &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        *error = "it is not a folder of this user's own";
        return false;
    }
    // A folder with mode 0755 has 055 left under this mask and is narrowed to 0700.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// A file that is already gone counts as removed.
bool remove_file(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

// Names come in the order the file system gives them. A folder that cannot be opened looks the
// same as an empty one.
std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

bool keep_file_as(const std::string& from, const std::string& to, std::string* error) {
    auto fail = [&](const char* what, int code) {
        if (error) *error = std::string(what) + ": " + std::strerror(code);
        return false;
    };
    // A hard link appears whole or not at all and does not replace an existing name. Both names
    // then share one file, whereas the copy below is independent.
    if (link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST || errno == ENOENT) return fail(errno == EEXIST ? "the name is taken" : "no such file", errno);
    // No second names here: copy the bytes.
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail("cannot open", errno);
    // O_EXCL refuses a name that has appeared since the link attempt.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // Saved first, because close may change errno.
        int code = errno;
        close(in);
        return fail("cannot create", code);
    }
    char buffer[65536];
    bool ok = true;
    int code = 0;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            code = errno;
            break;
        }
        // write may take fewer bytes than asked: if it accepts 4096 of 65536, the next turn goes
        // on at offset 4096.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                ok = false;
                code = errno;
            } else {
                done += w;
            }
        }
        if (!ok) break;
    }
    // Brings out errors that surface when the data reaches the disk, before success is reported.
    if (ok && fsync(out) != 0) ok = false, code = errno;
    close(in);
    // A failure to close counts too, but does not replace an earlier error.
    if (close(out) != 0 && ok) ok = false, code = errno;
    if (!ok) {
        // The partial file was created by this call, so removing it destroys nothing older.
        unlink(to.c_str());
        return fail("cannot copy", code ? code : EIO);
    }
    return true;
}

std::string join_path(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

// `out` is left alone when the file cannot be opened, but holds the bytes read so far when reading
// fails midway.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    out.clear();
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    if (!ok && error) *error = std::strerror(errno);
    std::fclose(f);
    return ok;
}

// `out` changes only after the whole file has been read.
bool read_text_file(const std::string& path, std::string& out, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, bytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Gives one line without its ending, cut to cap - 1 characters. With cap 8, "abcdefghij" yields
// "abcdefg". False means that nothing more could be read.
bool read_text_line(std::FILE* file, char* line, std::size_t cap) {
    if (!std::fgets(line, int(cap), file)) return false;
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
        line[--n] = 0;
    } else {
        int c;
        // Drops the rest of an overlong line, so that the next call starts at a new line and not
        // in the middle of this one.
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    // Runs after the line feed is gone, so "abc\r\n" becomes "abc".
    if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    return true;
}
