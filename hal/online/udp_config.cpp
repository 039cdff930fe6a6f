// The UDP transport's configuration: the session variables in their order,
// with their clamps and lines, the session key, and host-and-port addresses.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hal/online/udp_transport.h"

namespace {


// A decimal value as a signed integer; false when unset or empty.
bool number(const UdpEnvLookup& env, const char* name, long* out, const char** text = nullptr) {
    // A value that is set but not numeric still returns true, because strtol yields 0 for "abc"
    // and 12 for "12x". Callers therefore range-check or clamp what they get.
    const char* v = env(name);
    // The raw text is handed back before the empty test, so a caller's warning can quote exactly
    // what was typed instead of the parsed number.
    if (text) *text = v;
    if (!v || !*v) return false;
    *out = std::strtol(v, nullptr, 10);
    return true;
}

// Covers unset and empty together; several settings below treat an empty variable as if it were
// not there.
bool nonempty(const char* v) { return v && *v; }

// Used where an out-of-range request is pulled to the nearest end. Other settings reject such a
// value and keep their default, so check which style a variable uses before changing it.
long clamp(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }

bool iequal(const char* a, const char* b) {
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop stops at the shorter string's end, so this holds only when both ended together:
    // "roll" against "rollback" compares 0 with 'b' and is unequal.
    return *a == *b;
}

// Accepts both letter cases. The -1 for anything else lies outside 0..15, so parse_key can tell a
// bad character from the digit 0.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The session key: 64 hexadecimal digits.
bool parse_key(const char* text, u8 key[kSessionKeyBytes]) {
    // The exact length is checked first, so the loop below can index two characters for each key
    // byte without meeting the terminator.
    if (std::strlen(text) != kSessionKeyBytes * 2) return false;
    for (int i = 0; i < kSessionKeyBytes; ++i) {
        const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
        // A bad digit can leave the earlier bytes of the key already written. That does no harm in
        // udp_config_read, which drops its local configuration on failure.
        if (hi < 0 || lo < 0) return false;
        // The first character of each pair is the high half: "a7" gives 10 * 16 + 7 = 167.
        key[i] = static_cast<u8>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

void format_sockaddr(const UdpAddress& a, char* buffer, int size) {
    // Nothing is written for a null or zero-sized buffer. The longest result is 21 characters plus
    // the terminator, so the 32-byte buffers used by the link code hold it; a smaller buffer gets
    // a truncated but terminated string.
    if (!buffer || size <= 0) return;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%lu.%lu.%lu.%lu:%u", static_cast<unsigned long>(a.ip[0]),
                  static_cast<unsigned long>(a.ip[1]), static_cast<unsigned long>(a.ip[2]),
                  static_cast<unsigned long>(a.ip[3]), static_cast<unsigned>(a.port));
}

// Splits "host:port", resolves the host and writes the result to out only on success, so a failed
// call leaves the caller's address as it was. Without a colon the default port is used.
bool udp_resolve_address(const char* text, int default_port, UdpAddress* out, bool loopback_only) {
    if (!text || !out) return false;
    const std::string whole(text);
    std::string host = whole;
    int port = default_port;
    // The split is at the last colon, so "myhost:9000" becomes host "myhost" and port 9000.
    const std::size_t colon = whole.rfind(':');
    if (colon != std::string::npos) {
        host = whole.substr(0, colon);
        // Missing or non-numeric text after the colon parses as 0, which falls outside 1..65535. A
        // bad port is only a warning and the default port stands; a bad host fails the whole call.
        const long p = std::strtol(whole.c_str() + colon + 1, nullptr, 10);
        if (p >= 1 && p <= 65535)
            port = static_cast<int>(p);
        else
            std::fprintf(stderr, "[comms:loopback] port in '%s' is out of range; using %d\n", text, default_port);
    }
    // Text such as ":9000" leaves an empty host and stops here, before either lookup is tried.
    if (host.empty() || host.size() >= 256) {
        std::fprintf(stderr, "[comms:loopback] '%s' is not a usable address\n", text);
        return false;
    }
    UdpAddress a{};
    a.port = static_cast<u16>(port);
    bool found = udp_parse_dotted(host.c_str(), a.ip);
    // The name lookup runs only when the text is not a dotted address, and loopback-only mode
    // skips it altogether. In that mode a host name fails even if it would resolve to this
    // machine.
    if (!found && !loopback_only) found = udp_lookup_host(host.c_str(), a.ip);
    // Loopback-only mode accepts just the addresses whose first number is 127, which is the IPv4
    // loopback block.
    if (found && loopback_only && a.ip[0] != 127) found = false;
    if (!found) {
        std::fprintf(stderr, "[comms:loopback] could not resolve '%s'\n", text);
        return false;
    }
    *out = a;
    return true;
}

// Builds the configuration in a local copy and assigns it to out only at the end, so every early
// false leaves out unchanged. The numbered steps depend on one another: the role and link must be
// settled before the key check, the link's default timings and delay come before the explicit
// ones, and the net mode comes before adaptive sizing.
bool udp_config_read(const UdpEnvLookup& env, bool settings_rollback, bool owner_sync, UdpConfig* out) {
    UdpConfig c;
    // The one field taken from the caller's struct as an input. It is copied before any address is
    // resolved, since both calls to udp_resolve_address depend on it.
    c.loopback_only = out->loopback_only;
    long n = 0;
    const char* text = nullptr;

    // 1. The role.
    const char* role = env("VORNAX_COMMS_ROLE");
    // No role means that online play was not asked for, so this exit prints nothing, unlike the
    // false returns further down.
    if (!nonempty(role)) return false;
    if (!std::strcmp(role, "parent") || !std::strcmp(role, "0"))
        c.role = kUdpParent;
    else if (!std::strcmp(role, "child") || !std::strcmp(role, "1"))
        c.role = kUdpChild;
    else {
        std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_ROLE='%s' is not 'parent'/'child' (the seam's spelling) or '0'/'1' (the relay wire's, 0 parent "
            "1 child); nothing installed, the seam keeps its solo answers\n",
            role);
        return false;
    }
    const bool parent = c.role == kUdpParent;

    // 2. The session size.
    if (number(env, "VORNAX_VS_PLAYERS", &n, &text)) {
        // An out-of-range count keeps the default instead of being clamped. More than 4 players
        // also widens the child's slot range, here in step 20 and again in open().
        if (n >= 1 && n <= 16)
            c.players = static_cast<int>(n);
        else
            std::fprintf(stderr, "[comms:loopback] VORNAX_VS_PLAYERS=%s out of range 1..%d; this session stays on the four-player wire\n", text, 16);
    }
    if (c.players > 4)
        std::fprintf(stderr, "[comms:loopback] WIDE SESSION: %d players, wire version %u, %d-byte datagram. This is a MOD of the cartridge's four-player protocol and a peer speaking the four-player wire will be refused.\n",
            c.players, 3u, 532);

    // 3. The port base.
    if (number(env, "VORNAX_COMMS_PORT", &n, &text)) {
        // Each slot binds the base plus its slot number, so the upper limit leaves room for the
        // whole range: 65519 + 15 = 65534 still fits a 16-bit port.
        if (n >= 1025 && n <= 65519)
            c.port_base = static_cast<int>(n);
        else
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_PORT=%s out of range; using %d\n", text, c.port_base);
    }

    // 4. Test drop.
    if (number(env, "VORNAX_COMMS_DROP", &n)) {
        // The ceiling is 99 percent, so even the harshest test setting lets some packets through.
        c.test_drop = static_cast<int>(clamp(n, 0, 99));
        if (c.test_drop > 0)
            std::fprintf(stderr, "[comms:loopback] TEST SCAFFOLDING: dropping %d%% of received lockstep packets (VORNAX_COMMS_DROP)\n", c.test_drop);
    }

    // 5. Relay or direct host.
    const char* relay = env("VORNAX_COMMS_RELAY");
    const char* host = env("VORNAX_COMMS_HOST");
    // The relay is examined first and wins when both variables are set. An unresolved relay or a
    // missing code ends the whole read instead of falling back to the host or to loopback.
    if (nonempty(relay)) {
        if (!udp_resolve_address(relay, kRelayDefaultPort, &c.relay, c.loopback_only)) {
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_RELAY='%s' could not be resolved; NOT installing, so the seam keeps its solo answers rather than pretending to have a session\n",
                relay);
            return false;
        }
        const char* code = env("VORNAX_COMMS_CODE");
        if (!nonempty(code)) {
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_RELAY needs VORNAX_COMMS_CODE too (up to 8 ASCII). NOT installing.\n");
            return false;
        }
        const std::size_t length = std::strlen(code);
        if (length > 8) std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_CODE '%s' is longer than %d bytes; using the first %d\n", code, 8, 8);
        // Copies at most 8 bytes and no terminator, so the field is not a C string when the code
        // is 8 characters long. Anything that prints it must bound the read, as open() does with
        // "%.8s".
        std::memcpy(c.code, code, length > 8 ? 8 : length);
        c.link = kLinkRelay;
        if (nonempty(host)) std::fprintf(stderr, "[comms:loopback] both VORNAX_COMMS_RELAY and VORNAX_COMMS_HOST are set; using the RELAY\n");
    } else if (nonempty(host)) {
        if (!parent) {
            if (!udp_resolve_address(host, c.port_base, &c.direct_parent, c.loopback_only)) {
                std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_HOST='%s' could not be resolved; NOT installing\n", host);
                return false;
            }
            // open() reads this flag to decide whether slot 0 already has an address. Without it a
            // direct child would have nowhere to send its JOIN.
            c.direct_parent_known = true;
        } else {
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_HOST is a CHILD knob; the parent learns each child's address from its JOIN. Ignored.\n");
        }
        // Reached by the parent as well: its host text is ignored, yet the presence of the
        // variable still selects the direct link, and with it the need for a key.
        c.link = kLinkDirect;
    }

    // 6. Every interface.
    if (number(env, "VORNAX_COMMS_BIND_ANY", &n) && n != 0) c.bind_any = true;
    // Runs after step 5 so that it only promotes a parent still on loopback; a relay stays a
    // relay. A child with this variable set keeps its loopback link.
    if (parent && c.bind_any && c.link == kLinkLoopback) {
        c.link = kLinkDirect;
        std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_BIND_ANY on a parent means DIRECT mode: children are learned from their JOINs and answered at the address they came from\n");
    }
    if (parent && c.link == kLinkDirect && !c.bind_any)
        std::fprintf(stderr, "[comms:loopback] DIRECT MODE PARENT WITHOUT VORNAX_COMMS_BIND_ANY=1. The socket will bind 127.0.0.1 and no child off this machine can reach it. Set VORNAX_COMMS_BIND_ANY=1 to accept a session on every interface.\n");

    // The session key: a direct or relay session runs only with one.
    const char* key = env("VORNAX_COMMS_KEY");
    // The link must be final by now, because it decides whether a missing key is allowed. A
    // malformed key is refused on every link, loopback included, so a typing error never turns
    // into a keyless session.
    if (nonempty(key)) {
        if (!parse_key(key, c.key)) {
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_KEY is not %d hexadecimal digits; NOT installing, so this game plays solo\n",
                kSessionKeyBytes * 2);
            return false;
        }
        c.key_set = true;
    } else if (c.link != kLinkLoopback) {
        std::fprintf(stderr, "[comms:loopback] a %s session needs its session key (VORNAX_COMMS_KEY, which the lobby's plan gives every member); NOT "
            "installing, so this game plays solo\n",
            c.link == kLinkRelay ? "relay" : "direct");
        return false;
    } else {
        // The documented keyless form: sealed under 32 zero bytes, which
        // every local process knows.
        std::fprintf(stderr, "[comms:loopback] no VORNAX_COMMS_KEY: this loopback session is sealed under the all-zero key, so ANY process on this machine can join it; give every copy the same VORNAX_COMMS_KEY to keep it private\n");
    }

    // 7. Test delay, stall grace, jitter.
    if (number(env, "VORNAX_COMMS_DELAY_MS", &n)) c.test_delay_ms = static_cast<int>(clamp(n, 0, 2000));
    // Values outside 1000..60000 are skipped without a message and the default stays, while the
    // delay and jitter beside it are clamped: a timeout of 500 is ignored, but a jitter of 5000
    // becomes 1000.
    if (number(env, "VORNAX_COMMS_TIMEOUT_MS", &n) && n >= 1000 && n <= 60000) c.stall_grace_ms = static_cast<int>(n);
    if (number(env, "VORNAX_COMMS_JITTER_MS", &n)) c.test_jitter_ms = static_cast<int>(clamp(n, 0, 1000));
    if (c.test_delay_ms > 0 || c.test_jitter_ms > 0)
        std::fprintf(stderr, "[comms:loopback] TEST SCAFFOLDING: holding every received datagram %d ms (+/- %d) before acting on it. THIS IS ONE WAY -- with both ends running it the round trip is %d ms.\n",
            c.test_delay_ms, c.test_jitter_ms, 2 * c.test_delay_ms);

    // 8. Duplicates.
    if (number(env, "VORNAX_COMMS_DUP", &n)) {
        // The value counts total copies, so 1 means a single send with no duplicate, and 0 or a
        // negative number is raised to 1.
        c.duplicates = static_cast<int>(clamp(n, 1, 4));
        if (c.duplicates >= 2) std::fprintf(stderr, "[comms:loopback] sending each lockstep datagram %d times (VORNAX_COMMS_DUP)\n", c.duplicates);
    }

    // 9. Resend interval.
    const bool wire = c.link == kLinkDirect || c.link == kLinkRelay;
    // The link's default goes in before the variable is read, so that an explicit interval
    // replaces it.
    if (wire) c.resend_ms = 50;
    if (number(env, "VORNAX_COMMS_RESEND_MS", &n)) {
        c.resend_ms = static_cast<int>(clamp(n, 1, 1000));
        // Records that the interval was chosen by the user, which resend_ms alone cannot show when
        // the chosen number equals the default.
        c.resend_set = true;
    }

    // 10. Join interval and the link's default delay.
    if (wire) {
        c.join_ms = 200;
        // A relay session starts deeper, at 5 frames against 2 for a direct one. Step 11 may
        // replace the number, and step 16 saves what is left as the value that adaptive sizing
        // falls back to.
        c.input_delay = c.link == kLinkRelay ? 5 : 2;
    }

    // 11. Explicit delay.
    if (number(env, "VORNAX_COMMS_INPUT_DELAY", &n)) {
        // Set even when the requested delay is 0, so an explicit 0 is distinct from no request: it
        // rules out adaptive sizing and selects the stop-and-wait message in step 19.
        c.delay_explicit = true;
        c.input_delay = static_cast<int>(clamp(n, 0, 15));
    }

    // 12. Adaptive sizing's factors.
    if (number(env, "VORNAX_COMMS_DELAY_SAFETY", &n, &text)) {
        // These three factors are rejected when out of range, not clamped, and the message names
        // the value kept. size_delay relies on them when it turns a round trip into frames.
        if (n >= 100 && n <= 400)
            c.delay_safety = static_cast<int>(n);
        else
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_DELAY_SAFETY=%s is outside 100..400 percent; keeping %d\n", text, c.delay_safety);
    }
    if (number(env, "VORNAX_COMMS_DELAY_MARGIN", &n, &text)) {
        if (n >= 0 && n <= 8)
            c.delay_margin = static_cast<int>(n);
        else
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_DELAY_MARGIN=%s is outside 0..8 frames; keeping %d\n", text, c.delay_margin);
    }
    if (number(env, "VORNAX_COMMS_DELAY_FLOOR", &n, &text)) {
        if (n >= 0 && n <= 15)
            c.delay_floor = static_cast<int>(n);
        else
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_DELAY_FLOOR=%s is outside 0..%d frames; keeping %d\n", text, 15, c.delay_floor);
    }

    // 13. Legacy peer.
    if (env("VORNAX_COMMS_LEGACY_PEER")) {
        // Being set is enough: the value is not read, so even "0" turns this on.
        c.legacy_peer = true;
        std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_LEGACY_PEER: this end will behave like a pre-0.3.3 peer -- no round-trip report, and an adopted delay past %d dropped rather than clamped\n",
            8);
    }

    // 14. NetMode.
    c.rollback = settings_rollback;
    // The variable overrides the saved setting in both directions. An unknown word is reported and
    // leaves the setting in force.
    if (const char* mode = env("VORNAX_NETMODE")) {
        if (iequal(mode, "rollback"))
            c.rollback = true;
        else if (iequal(mode, "lockstep"))
            c.rollback = false;
        else
            std::fprintf(stderr, "[comms:loopback] VORNAX_NETMODE=%s is neither lockstep nor rollback; ignored\n", mode);
    }
    if (c.rollback && c.players > 8) {
        std::fprintf(stderr, "[comms:loopback] NetMode rollback asked for a %d-player session, but rollback is proven (determinism and cost) only up to %d players; this session runs LOCKSTEP instead\n",
            c.players, 8);
        // A session of 9 or more players drops to lockstep and keeps the input delay found so far,
        // whereas the rollback branch sets it to 0.
        c.rollback = false;
    } else if (c.rollback) {
        if (c.input_delay > 0) {
            std::fprintf(stderr, "[comms:loopback] NetMode rollback: the input delay of %d is not used (rollback runs at delay 0 and predicts instead)\n",
                c.input_delay);
            // A zero delay here also keeps adaptive sizing off, since step 16 arms only when the
            // delay is above 0.
            c.input_delay = 0;
        }
        std::fprintf(stderr, "[comms:loopback] NetMode ROLLBACK: rounds are served the frame they open, missing blocks are predicted up to %u rounds ahead, a misprediction rewinds and replays (hal/rollback); past the window this stalls %u ms and then drops the slot\n",
            8u, static_cast<unsigned>(c.stall_grace_ms));
    }

    // 15. Owner sync.
    if (owner_sync) {
        // Owner sync comes after the net mode on purpose: it overrides both an explicit delay and
        // rollback, whichever of them was chosen.
        c.owner_sync = true;
        c.input_delay = 0;
        c.rollback = false;
        std::fprintf(stderr, "[comms:loopback] owner sync: immediate local input; remote frames never stall gameplay\n");
    }

    // 16. Adaptive sizing.
    c.adaptive = parent && !c.delay_explicit && wire && c.input_delay > 0;
    // This variable can only switch sizing off. A value of 1 does not arm it for a child, an
    // explicit delay or a loopback link.
    if (number(env, "VORNAX_COMMS_ADAPTIVE_DELAY", &n) && n == 0) c.adaptive = false;
    if (c.adaptive) {
        // Saved only when sizing is armed. The negotiation code treats a negative value as having
        // no default to return to, and hold_delay then never holds a round.
        c.mode_default_delay = c.input_delay;
        std::fprintf(stderr, "[comms:loopback] adaptive input delay ARMED: this end is the parent and will size the session's depth from the worst round trip its children report (safety %d%%, margin %d, floor %d, cap %d). It is frozen before the first round and published in every ACCEPT, so every peer still runs one number.\n",
            c.delay_safety, c.delay_margin, c.delay_floor, 15);
    }

    // 17. A bare loopback has no round trip to hide.
    if (c.link == kLinkLoopback && c.input_delay > 0 && c.test_delay_ms == 0 && c.test_jitter_ms == 0) {
        std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_INPUT_DELAY is for a wire with a round trip on it; a bare loopback has none and no delay is being induced. Ignored.\n");
        // An induced test delay or jitter gives loopback a round trip, so in that case the
        // requested depth is kept.
        c.input_delay = 0;
        c.adaptive = false;
    }

    // 18. A depth older builds cannot adopt.
    if (parent && c.delay_explicit && c.input_delay > 8)
        std::fprintf(stderr, "[comms:loopback] WARNING: VORNAX_COMMS_INPUT_DELAY=%d is past the %d that every shipped build can adopt. A pre-0.3.3 peer in this session will drop it and keep its own number in silence, which is two depths in one match. Only use a depth past %d when every peer is a current build.\n",
            c.input_delay, 8, 8);

    // 19. The delay in force.
    if (c.input_delay > 0)
        std::fprintf(stderr, "[comms:loopback] input delay %d frame(s) (%s): frame R is handed the records from round R-%d, so rounds overlap the wire instead of taking turns with it. %s\n",
            c.input_delay, c.delay_explicit ? "VORNAX_COMMS_INPUT_DELAY" : "the default for this net mode",
            c.input_delay,
            parent ? "This end is the PARENT, so this is the number the whole session runs at: it goes out in every ACCEPT and every child adopts it."
                   : "This end is a CHILD, so this is PROVISIONAL -- the parent's ACCEPT carries the number the session actually runs at, and it is adopted here.");
    else if (c.delay_explicit && wire)
        std::fprintf(stderr, "[comms:loopback] input delay 0 by request: this session is STOP AND WAIT, so a frame costs a whole round trip and the frame rate is the round trip.\n");

    // 20. The child's slot.
    if (const char* s = env("VORNAX_COMMS_SLOT"); nonempty(s)) {
        if (parent) {
            std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_SLOT is a child knob; ignored for the parent, which is always slot 0\n");
        } else {
            // The limit follows the session size: 1..3 for up to four players, 1..15 for a wider
            // one. Slot 0 belongs to the parent.
            const int top = c.players > 4 ? 15 : 3;
            n = std::strtol(s, nullptr, 10);
            // A chosen slot becomes the only port open() tries, so if it is taken the open fails;
            // without one, open() walks through the range. Non-numeric text parses as 0 and is
            // refused here.
            if (n >= 1 && n <= top)
                c.preferred_slot = static_cast<int>(n);
            else
                std::fprintf(stderr, "[comms:loopback] VORNAX_COMMS_SLOT=%s out of range 1..%d; claiming the first free slot instead\n", s, top);
        }
    }
    *out = c;
    return true;
}
