// 32-bit pointer fields. Game structures keep the console's layouts, so every
// pointer inside them is a 32-bit word. Everything the game can point at lies
// below 4 GiB (fixed console ranges, the non-PIE image, the low arena, low
// stacks); a native pointer that does not fit is a broken invariant and stops the
// process instead of being truncated.
#pragma once

#include <cstdint>
#include <type_traits>

#include "hosting/types.h"
#include "platform/fatal.h"

// Checked narrowing of a native pointer to a 32-bit word.
inline u32 p32_narrow(const volatile void* pointer) {
    auto value = reinterpret_cast<std::uintptr_t>(pointer);
    if (value > 0xFFFFFFFFu) {
        fatal("pointer %p does not fit in a 32-bit field", const_cast<const void*>(pointer));
    }
    return static_cast<u32>(value);
}

template <class T> inline T* p32_widen(u32 word) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(word));
}

// A 32-bit pointer to T. Trivially copyable and exactly 4 bytes, so a struct of
// P32 fields has its 32-bit layout.
template <class T> struct P32 {
    u32 raw;

    P32() = default;
    P32(std::nullptr_t) : raw(0) {}
    P32(T* pointer) : raw(p32_narrow(pointer)) {}
    // A pointer to a derived class converts to a pointer to its base, as a
    // native pointer does (the base subobject's address, null staying null).
    template <class U, class = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>>>
    P32(P32<U> derived) : raw(derived.raw ? p32_narrow(static_cast<T*>(derived.get())) : 0) {}

    static P32 from_raw(u32 word) {
        P32 p;
        p.raw = word;
        return p;
    }

    T* get() const { return p32_widen<T>(raw); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    U& operator*() const { return *get(); }
    explicit operator bool() const { return raw != 0; }

    P32& operator=(T* pointer) {
        raw = p32_narrow(pointer);
        return *this;
    }
    P32& operator=(std::nullptr_t) {
        raw = 0;
        return *this;
    }
};

static_assert(sizeof(P32<int>) == 4);
static_assert(std::is_trivially_copyable_v<P32<int>>);
static_assert(std::is_standard_layout_v<P32<int>>);

// A 32-bit host entry point (a seat word or a callback word in game data).
template <class Fn> struct Fn32 {
    static_assert(std::is_function_v<Fn>, "Fn32 takes a function type");
    u32 raw;

    Fn32() = default;
    Fn32(std::nullptr_t) : raw(0) {}
    Fn32(Fn* function) : raw(p32_narrow(reinterpret_cast<const void*>(function))) {}

    // The entry point a word of game data already holds.
    static Fn32 from_raw(u32 word) {
        Fn32 f;
        f.raw = word;
        return f;
    }

    Fn* get() const { return reinterpret_cast<Fn*>(static_cast<std::uintptr_t>(raw)); }
    explicit operator bool() const { return raw != 0; }
    template <class... A> decltype(auto) operator()(A&&... args) const {
        return get()(static_cast<A&&>(args)...);
    }
};

static_assert(sizeof(Fn32<void()>) == 4);
