// Child processes of this program that live only as long as it does: started
// with an environment of their own, their standard streams on one file, and
// tied to the parent (the child asks the kernel to end it when the parent
// goes, see child_die_with_parent).
#pragma once

#include <string>
#include <vector>

struct ChildStart {
    std::string program;               // the executable to start
    std::vector<std::string> env;      // "NAME=value" each: the child's whole environment
    std::string working_dir;           // empty: this process's
    std::string stdio_path;            // standard input, output and error; empty: /dev/null
    bool stdio_create = false;         // create (truncate) stdio_path rather than open it
};

// Starts the child; its process id in *pid. False with the system's error
// number in *error (a file that could not be opened, a program that could not
// be started).
bool child_start(const ChildStart& start, int* pid, int* error = nullptr);
// True while the child runs; once it has ended it is reaped and false.
bool child_running(int pid);
// Ends the child (SIGKILL) and waits for it up to `wait_ms`; true when it was
// reaped in that time.
bool child_end(int pid, int wait_ms);

// In a child: has the kernel send SIGKILL when the parent ends, and checks
// that the parent is still the process `parent` (it may have ended before the
// request took hold). False when it is not.
bool child_die_with_parent(long parent);
// The environment of this process as "NAME=value" texts.
std::vector<std::string> environment_copy();
