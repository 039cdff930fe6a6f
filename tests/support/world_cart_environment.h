// A cartridge of only its build stamp where the program looks for its game,
// mounted before a test program's first case, so that every case finds it
// whatever ran before: the sound, started on the first sound a case plays,
// finds no sound archive on it and stays silent, each sound dropped with its
// line, as it does in the program over such a cartridge.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/card_mount.h"

class WorldCartEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        static FixtureCart* const cart = mount_world_cart({{"BUILDTIME", Bytes(40, 'x')}});
        (void)cart;
    }
};

// Registers the mount for the program (call once, from a namespace-scope
// initialiser of one of its files).
inline ::testing::Environment* world_cart_before_the_cases() {
    return ::testing::AddGlobalTestEnvironment(new WorldCartEnvironment);
}
