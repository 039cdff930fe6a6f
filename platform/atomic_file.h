// Replacing a file so that a reader sees either the old or the new contents,
// never a mix: the data goes to a temporary file beside it, is flushed to disk,
// and the temporary file is renamed over the target.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>

// Writes `size` bytes to `temp_path` (default: path + ".tmp"), fsyncs it and
// renames it over `path`, then fsyncs the folder. On any failure the temporary
// file is removed, the target is left as it was, and *error says why.
// `before_commit`, when given, runs once the new contents are whole on disk and
// before they replace the target (to keep the old file under another name, say);
// when it returns false nothing is replaced and the temporary file is removed.
bool atomic_replace(const std::string& path, const void* data, std::size_t size,
                    std::string* error = nullptr, const std::string& temp_path = {},
                    const std::function<bool(std::string* error)>& before_commit = {});

// The same with the contents given as parts written one after the other, so a
// large file is written straight from where its pieces live.
struct AtomicPart {
    const void* data;
    std::size_t size;
};
bool atomic_replace_parts(const std::string& path, std::span<const AtomicPart> parts, std::string* error = nullptr,
                          const std::string& temp_path = {});

// The same for a file only its owner may read or write (mode 0600 from the
// moment the temporary file is made): keys and sealed copies.
bool atomic_replace_private(const std::string& path, const void* data, std::size_t size,
                            std::string* error = nullptr);

// Test hook: the next atomic_replace fails at the given point, as a crash or a
// full disk would there (the target must survive). Points: "open", "write" (after
// half the data), "fsync", "rename". An empty text clears it.
void atomic_replace_fail_next(const std::string& point);
