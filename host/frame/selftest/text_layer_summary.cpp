// Sums up a text layer's screen map.
#include "host/frame/selftest/text_layer_summary.h"

#include <cstring>

#include "src/message/text_services.h"

// Compares and hashes a layer's 16-bit map entries. A missing or under-two-byte map returns zeros,
// hash included; an odd last byte is ignored.
TextLayerSummary text_layer_summary(int layer) {
    TextLayerSummary s;
    const TextMemory m = text_layer_screen(layer);
    if (!m.data || m.size < 2) return s;
    s.entries = m.size / 2;
    u16 first;
    std::memcpy(&first, m.data, 2);
    u32 h = 0x811c9dc5u;
    for (u32 i = 0; i < s.entries; ++i) {
        u16 e;
        std::memcpy(&e, m.data + 2 * i, 2);
        if (e != first) ++s.marked;
        // Hashes low byte before high, independent of the host's byte order.
        h = (h ^ (e & 0xFF)) * 16777619u;
        h = (h ^ (e >> 8)) * 16777619u;
    }
    s.hash = h;
    return s;
}
