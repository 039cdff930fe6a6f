// Runs the built program as a child process in a folder of its own, with a
// chosen environment, and collects what it did.
#pragma once

#include <map>
#include <string>
#include <vector>

struct VornaxRun {
    int exit_code = -1;      // the exit status, or -1 when killed by a signal
    int signal = 0;          // the signal that ended it, or 0
    bool timed_out = false;
    std::string out;         // standard output
    std::string err;         // standard error (before the play log took it over)
    std::vector<std::string> files;  // every file left in the folder, relative, sorted
};

struct VornaxRunOptions {
    std::map<std::string, std::string> env;  // added to a minimal environment
    std::vector<std::string> unset;          // taken out of it (VORNAX_NO_DIALOG, say)
    std::vector<std::string> args;
    std::string folder;          // where the program runs; a new temporary folder when empty
    std::string working_dir;     // the current folder of the child; `folder` when empty
    bool copy_binary = true;     // run a copy placed in the folder (its program folder), for `program` too
    int timeout_seconds = 60;
    std::string program;         // another program to run instead of vornax
    // What the program started and left running (the copy a return to its
    // front door starts) outlives it, for the test to play and end; the
    // test's own end still ends it.
    bool keep_successor = false;
};

VornaxRun run_vornax(const VornaxRunOptions& options);

// A temporary folder removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    // Writes (creating folders as needed) and reads files below the folder.
    void write(const std::string& relative, const std::string& contents) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::string path_;
};

// Every file below `folder`, relative to it, sorted.
std::vector<std::string> list_files(const std::string& folder);
