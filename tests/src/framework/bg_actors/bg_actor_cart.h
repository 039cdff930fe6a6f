// The one fixture cartridge of the solid-actor tests (booted once per program,
// so that the arrow sign and brick block suites share it): the arrow signs'
// and brick blocks' models and collision files, and a damaged collision file.
#pragma once

#include <cstring>
#include <functional>

#include "hal/cartridge/card.h"
#include "hal/cartridge/fs_catalogue.h"
#include "hal/cartridge/orvelfs.h"
#include "platform/env.h"
#include "platform/low_stack.h"
#include "tests/support/card_mount.h"
#include "tests/support/cartridge_fixture.h"
#include "tests/support/kcl_builder.h"
#include "tests/support/synthetic_model.h"

namespace bg_actor_cart {

inline void run_low(const std::function<void()>& body) {
    run_on_low_stack(
        256 * 1024, [](void* f) { (*static_cast<const std::function<void()>*>(f))(); return 0; },
        const_cast<std::function<void()>*>(&body));
}

inline FixtureCart& cart() {
    static FixtureCart* c = [] {
        Bytes kcl = kcl_fixture::build(kcl_fixture::test_scene());
        Bytes damaged = kcl;
        const u32 past = u32(damaged.size()) * 2;
        std::memcpy(&damaged[12], &past, 4);
        return mount_world_cart({{"BUILDTIME", Bytes(40, 'x')},
                                 {"obj/arrow_l.bmd", synthetic_model::bmd()},
                                 {"obj/arrow_l.kcl", kcl},
                                 {"obj/arrow_r.bmd", synthetic_model::bmd()},
                                 {"obj/arrow_r.kcl", kcl},
                                 {"obj/broken.kcl", damaged},
                                 {"obj/brick.bmd", synthetic_model::bmd()},
                                 {"obj/brick.kcl", kcl},
                                 {"obj/black.bmd", synthetic_model::bmd()},
                                 {"obj/black.kcl", kcl},
                                 {"obj/wall.bmd", synthetic_model::bmd()},
                                 {"obj/wall.kcl", kcl}});
    }();
    return *c;
}

}  // namespace bg_actor_cart
