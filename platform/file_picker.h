// The desktop's file picker for opening one file: zenity when it is
// installed; without it, a path typed at the terminal the program was started
// from (when its standard input is one).
#pragma once

#include <string>

struct FilePickRequest {
    std::string title;
    std::string filter_name;      // "Pictures (PNG, JPEG, BMP)"
    std::string filter_patterns;  // "*.png *.jpg"
};

enum class FilePick { kChosen, kCancelled, kUnavailable };

// The chosen path in *path when kChosen.
FilePick file_pick_open(const FilePickRequest& request, std::string* path);
