/*
 * Keeps the process's single UDP transport behind one global pointer and presents it to the comms
 * seam as a table of small forwarding functions. Configuration builds the transport from the
 * session variables and two host settings, installs the table, and then seats the session request
 * and the sleep pump, in that order. The status, voice and player-count queries read the same
 * pointer and give idle answers while it is null.
 */
#include "hal/online/comms_config.h"

#include <cstdio>
#include <cstdlib>

#include "hal/boot/boot_services.h"
#include "hal/online/comms_conductor.h"
#include "hal/online/comms_seam.h"
#include "host/settings/settings.h"
#include "platform/crypto.h"
#include "platform/env.h"
#include "src/wireless/wl_session.h"

namespace {

UdpTransport* g_transport = nullptr;

// Dereferences without a check, so a table entry may run only while g_transport is set.
UdpTransport& t() { return *g_transport; }

// The entries are matched by position, so they must keep the member order of CommsTransport. The
// lambdas capture nothing and reach the transport through t().
const CommsTransport kTable = {
    "loopback (udp 127.0.0.1)",
    [](unsigned mode) { t().open(mode); },
    [] { t().close(); },
    [] { t().become_parent(); },
    [] { t().become_child(); },
    [] { return t().state(); },
    [] { return t().own_slot(); },
    [] { return t().player_count(); },
    [](const u8* record, u16* out) { return t().exchange_round(record, out); },
    [](int slot) { return t().peer_record(slot); },
    [] { t().poll(); },
    [] { t().abandon_round(); },
    [](const void* buffer, int length) { return t().aux_send(buffer, length); },
    [](void* buffer, int capacity) { return t().aux_recv(buffer, capacity); },
    kCommsTransportVersion,
};

// At exit the game's wireless session is asked to end.
void end_wireless_session() { wl_go_off(); }

}  // namespace

// A repeated call returns true without reading the session variables again. The report is
// registered first, so it is printed at exit even when no transport gets configured.
bool loopback_configure() {
    vblank_pump_report_register();
    if (g_transport) return true;
    UdpConfig config;
    if (!udp_config_read([](const char* name) { return env_get(name); }, settings_net_rollback() != 0,
                         settings_owner_sync() != 0, &config))
        return false;
    auto* transport = new UdpTransport(config);
    // Set before the install, so the table's entries have a target from the moment the seam can
    // call them. A refused install clears the pointer and frees the object.
    g_transport = transport;
    if (!comms_install_transport(&kTable)) {
        g_transport = nullptr;
        delete transport;
        return false;
    }
    comms_seat_request(config.role == kUdpParent ? 1u : 2u);
    comms_pump_install();
    // Outlives loopback_reset_for_tests, so configuring again after a reset does not register the
    // exit hook twice.
    static bool hook_registered = false;
    if (!hook_registered) {
        hook_registered = true;
        // The hook's leave datagram is sealed: the crypto library must still
        // be up when it runs, after the exit hooks registered before it.
        if (!crypto_keep_for_process())
            std::fputs("[comms:loopback] the crypto library did not start; sealed datagrams will be refused\n", stderr);
        std::atexit(end_wireless_session);
    }
    std::fprintf(stderr, "[comms:loopback] installed as %s, port base %d\n",
                 config.role == kUdpParent ? "parent" : "child", config.port_base);
    return true;
}

UdpTransport* loopback_transport() { return g_transport; }

int loopback_players_configured() { return g_transport ? g_transport->cfg.players : 0; }

void loopback_status_print(const char* tag) {
    if (g_transport) {
        g_transport->print_status(tag);
        return;
    }
    std::fprintf(stderr,
                 "[loopback:%s] role=none slot=0 port=0 live=0x0 round=0 sent=0 recvd=0 dropped=0 resends=0 stale=0 "
                 "testdrop=0 mode=loopback paired=0 hsrtt=-1 resendms=4 delayms=0 jitterms=0 delayovf=0 dup=1 "
                 "auxambig=0 indelay=0 starved=0\n",
                 tag ? tag : "-");
}

int loopback_voice_recv(void* buffer, int capacity, int* slot) {
    return g_transport ? g_transport->voice_recv(buffer, capacity, slot) : 0;
}

void loopback_reset_for_tests() {
    // Detaches the table before the delete, because its entries would otherwise reach a freed
    // object. A different transport installed in the meantime is left alone.
    if (g_transport && comms_get_transport() == &kTable) comms_install_transport(nullptr);
    delete g_transport;
    g_transport = nullptr;
}

// The transport's snapshot for the callers that only ask whether a session exists (player hooks,
// name tags, menus).
LoopbackStatus loopback_get_status() {
    // Zeroed first, so callers see an empty snapshot when there is no transport.
    LoopbackStatus s{};
    if (UdpTransport* t = loopback_transport()) t->status(&s);
    return s;
}
