// Console threads and interrupts are process-wide and read their switches once,
// so every case runs in a forked child with its own environment. The child
// fills a record in shared memory that the parent then checks, and its
// standard error comes back as text.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

struct ChildRun {
    int exit_code = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string err;
};

using ChildEnv = std::map<std::string, std::string>;

// Runs body() in a child process with the variables of `env` set; the child
// ends with exit code 0 after the body unless the body exits itself. A child
// that runs longer than `timeout_seconds` is killed.
ChildRun run_in_child_fn(const ChildEnv& env, const std::function<void()>& body, unsigned timeout_seconds);

void* child_shared_alloc(std::size_t bytes);
void child_shared_free(void* block, std::size_t bytes);

// Runs body(record) in a child; the record the child leaves is copied back.
template <class T, class F> ChildRun run_in_child(const ChildEnv& env, T& record, F&& body, unsigned timeout = 20) {
    static_assert(std::is_trivially_copyable_v<T>);
    T* shared = static_cast<T*>(child_shared_alloc(sizeof(T)));
    *shared = record;
    ChildRun run = run_in_child_fn(env, [&] { body(*shared); }, timeout);
    record = *shared;
    child_shared_free(shared, sizeof(T));
    return run;
}

// In a child: brings the register layer up and clears the interrupt registers.
// False when the layer does not keep what is written.
bool child_registers_ready();
