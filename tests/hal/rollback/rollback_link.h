// Two ends of a rollback session in one process: the installed transport as
// the parent on free loopback ports and a second UDP end as the child, linked
// in rollback before a case runs its rounds over them.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "hal/online/comms_config.h"
#include "hal/online/comms_seam.h"
#include "hal/online/rollback_transport.h"
#include "platform/env.h"
#include "tests/hal/online/udp/udp_fixture.h"
#include "tests/support/fresh_process.h"

struct RollbackLink {
    CommsTransport* t = nullptr;
    std::unique_ptr<UdpTransport> child;

    // Links the two ends (`salt` picks the free ports); true once both are
    // linked in rollback.
    bool link(Checks& c, int salt) {
        const int base = udp_test::free_port_base(salt);
        env_set("VORNAX_COMMS_ROLE", "parent");
        env_set("VORNAX_COMMS_PORT", std::to_string(base).c_str());
        env_set("VORNAX_NETMODE", "rollback");
        c.expect(loopback_configure(), "the parent's transport installed");
        t = comms_get_transport();
        if (!t) return false;
        comms_transport_open(t, 1);
        t->become_parent();
        child = udp_test::end({{"VORNAX_COMMS_ROLE", "child"}, {"VORNAX_COMMS_PORT", std::to_string(base)},
                               {"VORNAX_NETMODE", "rollback"}});
        if (!child) return false;
        child->open(1);
        child->become_child();
        for (int i = 0; i < 2000 && (child->link_state != 4 || t->state() != 3); ++i) settle(1);
        c.expect(rollback_transport_active(), "linked in rollback");
        return rollback_transport_active();
    }

    // Both ends polled for about `ms` milliseconds.
    void settle(int ms) {
        for (int i = 0; i < ms; ++i) {
            t->poll();
            child->poll();
            usleep(500);
        }
    }
};
