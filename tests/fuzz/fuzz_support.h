// Shared pieces of the fuzz harnesses: a scratch folder of the process's own
// for the parsers that read files, and running game-side code on a stack below
// 4 GiB (the game's records hold 32-bit addresses of locals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// A folder made once per process under the temporary folder and removed at exit.
const std::string& fuzz_scratch();
// Writes the bytes to the file (folders made as needed); aborts when it cannot,
// so that a full disk is never taken for a clean run.
void fuzz_write(const std::string& path, const void* data, std::size_t size);
void fuzz_write(const std::string& path, const std::string& text);
// Removes the folder and everything in it.
void fuzz_remove_all(const std::string& path);
// Brings up the console's fixed ranges and I/O registers once.
void fuzz_console_up();
// Level data in main memory: the console up and the page at `end` made a
// guard page (a read past the data faults); the span's first byte, `span`
// bytes before it.
std::uint8_t* fuzz_guarded_span(std::uint32_t end, std::uint32_t span);
// Makes [begin, end) the harness's level data: one object of the game data,
// mounted over the build's tables, so that its span is that range.
void fuzz_level_data_set(const std::uint8_t* begin, const std::uint8_t* end);
// Binds `size` bytes at `home` under the game-data key `key` (a name of
// hosting/romdata/data_keys.tsv), mounted over the build's tables for the rest
// of the run; the caller keeps the bytes alive.
void fuzz_data_bind(const char* key, const void* home, std::uint32_t size);
// Runs the body on a stack below 4 GiB.
void fuzz_run_low(const std::function<void()>& body);
// A broken rule of the parser under test: prints it and aborts, which the
// fuzzer reports as a finding.
[[noreturn]] void fuzz_finding(const char* what);
