// The frame loop, the pump and the exit teardown are process-wide and read
// their switches once, so most cases run in a forked child with their own
// environment. The child fills a record in shared memory that the parent then
// checks; its standard output and standard error come back as text. A body
// may end the child itself (std::exit runs the exit functions).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

struct ChildRun {
    int exit_code = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

using ChildEnv = std::map<std::string, std::string>;

ChildRun run_child_fn(const ChildEnv& env, const std::function<void()>& body, unsigned timeout_seconds);
void* child_shared_alloc(std::size_t bytes);
void child_shared_free(void* block, std::size_t bytes);

template <class T, class F> ChildRun run_child(const ChildEnv& env, T& record, F&& body, unsigned timeout = 30) {
    static_assert(std::is_trivially_copyable_v<T>);
    T* shared = static_cast<T*>(child_shared_alloc(sizeof(T)));
    *shared = record;
    ChildRun run = run_child_fn(env, [&] { body(*shared); }, timeout);
    record = *shared;
    child_shared_free(shared, sizeof(T));
    return run;
}

// Lines of `text` that contain `part`, in order.
std::vector<std::string> lines_with(const std::string& text, const std::string& part);
// The index of the first line of `text` containing `part`, or -1.
int line_index(const std::string& text, const std::string& part);
