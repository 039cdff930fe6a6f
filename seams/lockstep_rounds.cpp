// Stand-ins for the UDP transport's exchange rounds, input-delay negotiation
// and rollback guessing until they are built: no round is ever handed to the
// game (its own wait bound drops it to solo), records from peers are not
// gathered, the depth stays the configured one and nothing is reported.

#include "hal/online/udp_transport.h"
#include "seams/weak.h"

WEAK int UdpTransport::exchange_round(const u8*, u16* out) {
    if (out) *out = 0;
    poll();
    return 0;
}
WEAK void UdpTransport::handshake_reset() {}
WEAK void UdpTransport::send_report() {}
WEAK void UdpTransport::size_delay(const char*) {}
WEAK void UdpTransport::adopt_delay(int, bool) {}
WEAK void UdpTransport::distribute() {}
WEAK void UdpTransport::on_child_records(int, const u8*) {}
WEAK void UdpTransport::on_parent_records(const u8*) {}
WEAK void UdpTransport::print_rollback_summary() {}
WEAK std::string UdpTransport::starved_suffix() const { return ""; }
