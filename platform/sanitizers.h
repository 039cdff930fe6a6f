// Which sanitizers this unit is built under, tested in one place: g++ defines
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang only answers
// __has_feature. Code that annotates memory or stacks for a sanitizer tests
// VORNAX_ASAN and VORNAX_TSAN (each 0 or 1) and nothing else; with
// AddressSanitizer or ThreadSanitizer on, its interface headers are included
// here.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VORNAX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNAX_ASAN 1
#endif
#endif
#ifndef VORNAX_ASAN
#define VORNAX_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define VORNAX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORNAX_TSAN 1
#endif
#endif
#ifndef VORNAX_TSAN
#define VORNAX_TSAN 0
#endif

#if VORNAX_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if VORNAX_TSAN
#include <sanitizer/tsan_interface.h>
#endif
