// The program's own location and plain file-system helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The program file's full path (from /proc/self/exe), or empty on failure.
std::string program_path();
// The folder that holds the program file, without a trailing slash ("/" for the root).
std::string program_dir();

std::string current_dir();
bool set_current_dir(const std::string& path);

bool file_exists(const std::string& path);   // a regular file
bool dir_exists(const std::string& path);
bool dir_is_enterable(const std::string& path);  // a folder this process may enter (errno set when not)
bool make_dir(const std::string& path);      // one level; an existing folder is fine
bool make_dirs(const std::string& path);     // every missing level
// Every missing level, the last one 0700: a folder only this user may enter.
// An existing last level must be a folder of this user's (not a link), and is
// closed to others when it was open; false otherwise, with why in *error.
bool make_private_dirs(const std::string& path, std::string* error);
bool remove_file(const std::string& path);   // a missing file is not an error
// The names of the entries of a folder ("." and ".." left out), unsorted; empty
// when it cannot be read.
std::vector<std::string> list_folder(const std::string& folder);
// Makes `to` (which must not exist) a second name of the file `from`, or, where
// the file system has no such names, a copy of it flushed to disk. `from` stays.
bool keep_file_as(const std::string& from, const std::string& to, std::string* error = nullptr);
std::string join_path(const std::string& a, const std::string& b);

// Reads one line of at most `cap - 1` characters without its line end (LF or
// CR LF); the rest of a longer line is dropped. False at the end of the file.
bool read_text_line(std::FILE* file, char* line, std::size_t cap);

// Whole-file reads and writes. On failure the text in *error says why.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string* error = nullptr);
bool read_text_file(const std::string& path, std::string& out, std::string* error = nullptr);
