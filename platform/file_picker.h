// The desktop's file picker for opening one file: zenity when it is
// installed; without it, a path typed at the terminal the program was started
// from (when its standard input is one).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct FilePickRequest {
    std::string title;
    std::string filter_name;      // "Pictures (PNG, JPEG, BMP)"
    // The patterns separated by ';' ("*.png;*.jpg"); each also matches its
    // name in capitals.
    std::string filter_patterns;
};

enum class FilePick { kChosen, kCancelled, kUnavailable };

// The chosen path in *path when kChosen.
FilePick file_pick_open(const FilePickRequest& request, std::string* path);

// Runs zenity with `args` (its own name first) and takes its standard output,
// at most about `limit` bytes, line ends trimmed. False when zenity could not
// be started (or a wrapper answered 127, "not found"); otherwise *answered
// says whether it exited 0 with one line.
bool zenity_ask(std::vector<std::string> args, std::size_t limit, std::string* out, bool* answered);
