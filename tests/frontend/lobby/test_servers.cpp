/*
 * Runs the local HTTP and UDP servers that tests talk to, and makes the certificates, keys and
 * signatures for them with OpenSSL. Each server binds to loopback in its constructor and answers
 * from one background thread, which polls in 50 ms steps so that it notices stop_; the destructor
 * sets that flag, joins the thread and only then closes the socket. Tests change the answers and
 * read the recorded requests from their own thread, so both sides take lock_ for that shared
 * state. The relay signs its replies with a test key, whose public half key_blob can export.
 */
#include "tests/frontend/lobby/test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lobby_test {

namespace {

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test server set-up failed: ") + what);
}

// X509_add_ext stores a copy, so the extension made here is still this function's to free.
void add_extension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    require(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

void write_pem(Identity& id, const std::string& folder, const std::string& name) {
    id.cert_file = folder + "/" + name + ".crt";
    id.key_file = folder + "/" + name + ".key";
    FILE* f = std::fopen(id.cert_file.c_str(), "w");
    require(f && PEM_write_X509(f, id.cert) == 1, "certificate file");
    std::fclose(f);
    f = std::fopen(id.key_file.c_str(), "w");
    require(f && PEM_write_PrivateKey(f, id.key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key file");
    std::fclose(f);
}

// With ca null the certificate is its own issuer and signs itself as an authority; otherwise ca's
// key signs it as a server certificate and names fills the alternative names. The caller owns the
// result and releases it with free_identity.
Identity make_identity(const std::string& folder, const std::string& name, const Identity* ca,
                       const std::string& names) {
    // Shared by the certificates of the whole process, since an issuer must not use one serial
    // number twice.
    static std::atomic<long> serial{1};
    Identity id;
    id.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    require(id.key != nullptr, "key");
    id.cert = X509_new();
    // The stored number is one less than the version: 2 means X.509 version 3, which extensions
    // require.
    X509_set_version(id.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(id.cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(id.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(id.cert), 86400);
    X509_set_pubkey(id.cert, id.key);
    X509_NAME* subject = X509_get_subject_name(id.cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    X509* issuer = ca ? ca->cert : id.cert;
    X509_set_issuer_name(id.cert, X509_get_subject_name(issuer));
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // The subject's public key and the issuer must be set before this point: "hash" is computed
    // from the subject's key, and "keyid:always" takes the identifier from the issuer's
    // certificate.
    X509V3_set_ctx(&v3, issuer, id.cert, nullptr, nullptr, 0);
    add_extension(id.cert, &v3, NID_subject_key_identifier, "hash");
    if (ca) {
        add_extension(id.cert, &v3, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(id.cert, &v3, NID_ext_key_usage, "serverAuth");
        add_extension(id.cert, &v3, NID_subject_alt_name, names.c_str());
        add_extension(id.cert, &v3, NID_authority_key_identifier, "keyid:always");
    } else {
        add_extension(id.cert, &v3, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(id.cert, &v3, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers the fields set above; X509_sign returns the
    // signature's length, so success is a positive number.
    require(X509_sign(id.cert, ca ? ca->key : id.key, EVP_sha256()) > 0, "signature");
    write_pem(id, folder, name);
    return id;
}

bool contains_end_of_headers(const std::string& s) { return s.find("\r\n\r\n") != std::string::npos; }

}  // namespace

Identity make_authority(const std::string& folder, const std::string& name) {
    return make_identity(folder, name, nullptr, "");
}

Identity make_server_identity(const std::string& folder, const std::string& name, const Identity& ca,
                              const std::string& names) {
    return make_identity(folder, name, &ca, names);
}

// Copies of an Identity share the same two pointers, so free just one of them. Nulling the
// pointers makes a second call on the same object do nothing.
void free_identity(Identity& id) {
    if (id.cert) X509_free(id.cert);
    if (id.key) EVP_PKEY_free(id.key);
    id.cert = nullptr;
    id.key = nullptr;
}

// ---- HTTP server ----

HttpServer::HttpServer(const Identity* identity) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test program
    if (identity) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and key, so the identity may be
        // freed once the constructor returns.
        require(ctx && SSL_CTX_use_certificate(ctx, identity->cert) == 1 &&
                    SSL_CTX_use_PrivateKey(ctx, identity->key) == 1,
                "TLS context");
        ctx_ = ctx;
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    require(listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                listen(listener_, 8) == 0 && getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) == 0,
            "listener");
    port_ = ntohs(a.sin_port);
    // Started last because the thread reads listener_ and ctx_ without the lock.
    thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string HttpServer::base_url() const {
    return std::string(ctx_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void HttpServer::set_reply(const ScriptedReply& reply) {
    std::lock_guard<std::mutex> g(lock_);
    reply_ = reply;
}

void HttpServer::script(const std::string& action, const std::vector<ScriptedReply>& replies) {
    std::lock_guard<std::mutex> g(lock_);
    scripts_[action] = replies;
}

// The handler runs with lock_ held, so it must not call script, set_reply, set_handler or requests
// on this server: the mutex isn't recursive. Setting an empty handler brings the scripts back.
void HttpServer::set_handler(Handler handler) {
    std::lock_guard<std::mutex> g(lock_);
    handler_ = std::move(handler);
}

std::vector<SeenRequest> HttpServer::requests() {
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
}

void HttpServer::run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Connections are served one after another, so the five-second limits keep a silent client
        // from blocking the server for good.
        timeval t{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
        serve(fd);
        close(fd);
    }
}

void HttpServer::serve(int fd) {
    SSL* ssl = nullptr;
    if (ctx_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            ++handshakes_failed_;
            ERR_clear_error();
            SSL_free(ssl);
            return;
        }
    }
    auto read_some = [&](char* buf, int n) -> int {
        if (ssl) return SSL_read(ssl, buf, n);
        return static_cast<int>(recv(fd, buf, static_cast<std::size_t>(n), 0));
    };
    auto write_all = [&](const std::string& s) {
        std::size_t done = 0;
        while (done < s.size()) {
            int n = ssl ? SSL_write(ssl, s.data() + done, static_cast<int>(s.size() - done))
                        : static_cast<int>(send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL));
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    };
    // Waits until the client hangs up (or the server stops).
    auto hold = [&] {
        char buf[256];
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            if (read_some(buf, sizeof buf) <= 0) return;
        }
    };
    std::string in;
    char buf[4096];
    while (!contains_end_of_headers(in) && in.size() < 65536) {
        int n = read_some(buf, sizeof buf);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
    }
    // A connection that ends before the blank line, or sends 65536 bytes without one, is neither
    // recorded nor answered.
    const std::size_t end = in.find("\r\n\r\n");
    if (end != std::string::npos) {
        SeenRequest r;
        std::size_t at = 0;
        std::size_t content_length = 0;
        while (at < end) {
            std::size_t eol = in.find("\r\n", at);
            std::string line = in.substr(at, eol - at);
            if (r.request_line.empty()) {
                r.request_line = line;
            } else {
                r.headers.push_back(line);
                std::string lower = line;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                if (lower.rfind("content-length:", 0) == 0) content_length = std::stoul(line.substr(15));
            }
            at = eol + 2;
        }
        r.body = in.substr(end + 4);
        while (r.body.size() < content_length) {
            int n = read_some(buf, sizeof buf);
            if (n <= 0) break;
            r.body.append(buf, static_cast<std::size_t>(n));
        }
        ScriptedReply reply;
        {
            std::lock_guard<std::mutex> g(lock_);
            seen_.push_back(r);
            reply = reply_;
            // "POST /port/lobby/<action> HTTP/1.1": a script of that action's own first.
            const std::size_t slash = r.request_line.rfind('/', r.request_line.rfind(' '));
            // For "POST /port/lobby/join HTTP/1.1" the search for the slash starts at the last
            // blank, so it skips the one in HTTP/1.1 and the action is "join".
            const std::size_t space = r.request_line.rfind(' ');
            if (handler_) {
                reply = handler_(r);
            } else if (slash != std::string::npos && space != std::string::npos && space > slash) {
                auto found = scripts_.find(r.request_line.substr(slash + 1, space - slash - 1));
                if (found != scripts_.end() && !found->second.empty()) {
                    reply = found->second.front();
                    // The last reply stays in the list, so a script of A and B answers A, B, B and
                    // so on; an empty script falls back to reply_.
                    if (found->second.size() > 1) found->second.erase(found->second.begin());
                }
            }
        }
        if (reply.stall_before_reply) {
            hold();
        } else {
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
            // A stalled body of 20 bytes is announced as 120, so the client keeps waiting for 100
            // bytes that don't come.
            const std::size_t promised = reply.body.size() + (reply.stall_in_body ? 100 : 0);
            head += "Content-Length: " + std::to_string(promised) + "\r\nConnection: close\r\n";
            for (const std::string& h : reply.headers) head += h + "\r\n";
            head += "\r\n";
            write_all(head + reply.body);
            if (reply.stall_in_body) hold();
        }
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}

// ---- Keys and signatures ----

EVP_PKEY* test_rsa_key(int index) {
    // The keys live until the process ends and belong to this cache, so callers must not free
    // them; index must be 0, 1 or 2.
    static EVP_PKEY* keys[3] = {};
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    if (!keys[index]) {
        keys[index] = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
        require(keys[index] != nullptr, "RSA key");
    }
    return keys[index];
}

std::vector<std::uint8_t> key_blob(EVP_PKEY* key) {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    require(EVP_PKEY_get_bn_param(key, "n", &n) == 1 && EVP_PKEY_get_bn_param(key, "e", &e) == 1, "key numbers");
    // The layout is an 8-byte header, 12 bytes holding the RSA1 mark, bit length and exponent,
    // then the 256-byte modulus: 276 in all. Only 2048-bit keys fit.
    std::vector<std::uint8_t> blob(276, 0);
    blob[0] = 6;
    blob[1] = 2;
    blob[5] = 0xA4;  // the key's algorithm, 0x0000A400, least significant byte first
    std::memcpy(blob.data() + 8, "RSA1", 4);
    blob[13] = 0x08;  // 2048 bits
    const unsigned long exponent = BN_get_word(e);
    // Exponent 65537 (0x010001) becomes the bytes 01 00 01 00.
    for (int i = 0; i < 4; ++i) blob[16 + i] = static_cast<std::uint8_t>(exponent >> (8 * i));
    require(BN_bn2lebinpad(n, blob.data() + 20, 256) == 256, "modulus");
    BN_free(n);
    BN_free(e);
    return blob;
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    // EVP_EncodeBlock ends its text with a zero byte, hence the extra one, which the resize drops:
    // 276 bytes give 368 characters in a buffer of 369.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string key_blob_base64(EVP_PKEY* key) { return base64(key_blob(key)); }

std::vector<std::uint8_t> sign_le(EVP_PKEY* key, const std::vector<std::uint8_t>& data) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::vector<std::uint8_t> sig(256);
    size_t len = sig.size();
    require(EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                EVP_DigestSign(ctx, sig.data(), &len, data.data(), data.size()) == 1 && len == 256,
            "signature");
    EVP_MD_CTX_free(ctx);
    std::reverse(sig.begin(), sig.end());
    return sig;
}

// ---- UDP relay ----

UdpRelay::UdpRelay(int port) {
    answers_.push_back(RelayAnswer{});
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // Unlike HttpServer, a failed bind doesn't throw: fd_ stays -1, bound() reports it and no
        // thread starts.
        if (fd >= 0) close(fd);
        return;
    }
    fd_ = fd;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

UdpRelay::~UdpRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

// The list must hold at least one answer, because run() indexes it with the size minus one.
void UdpRelay::set_answers(const std::vector<RelayAnswer>& answers) {
    std::lock_guard<std::mutex> g(lock_);
    answers_ = answers;
}

std::vector<std::vector<std::uint8_t>> UdpRelay::requests() {
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
}

void UdpRelay::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        std::uint8_t in[2048];
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        ssize_t got = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (got < 0) continue;
        RelayAnswer answer;
        {
            std::lock_guard<std::mutex> g(lock_);
            // The number of requests seen so far picks the answer: with two answers, the first
            // request gets the first and later ones the second. Requests too short to answer count
            // as well.
            answer = answers_[std::min(seen_.size(), answers_.size() - 1)];
            seen_.emplace_back(in, in + got);
        }
        // Bytes 4 to 19 of the request are the nonce to echo, so anything under 20 bytes lacks a
        // full one.
        if (answer.no_reply || got < 20) continue;
        std::vector<std::uint8_t> data = {'V', 'X', 'D', 'S'};
        data.insert(data.end(), in + 4, in + 20);
        // Index 10 lies inside the nonce, and the change comes before signing, so the signature
        // still verifies and only the nonce is wrong.
        if (answer.wrong_nonce) data[10] ^= 0x40;
        if (!answer.omit_payload) {
            std::string payload = answer.payload;
            // The fixed 276 bytes are tag 4, nonce 16 and signature 256. With pad_to 1200 and
            // payload "{}", 922 blanks are added; a smaller pad_to never shortens the payload.
            if (answer.pad_to > 276 + payload.size()) payload.append(answer.pad_to - 276 - payload.size(), ' ');
            data.insert(data.end(), payload.begin(), payload.end());
        }
        std::vector<std::uint8_t> sig = sign_le(answer.signer ? answer.signer : test_rsa_key(0), data);
        // Changed after signing, so verification must fail. With the two-byte default payload the
        // byte hit is the last of the nonce; with three or more it is in the payload.
        if (answer.flip_bit) data[data.size() - 3] ^= 0x01;
        data.insert(data.end(), sig.begin(), sig.end());
        sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
    }
}

int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    require(fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0,
            "closed port");
    // The port was bound but never listened on. Closing releases the number, so another program
    // could take it later; use it soon.
    close(fd);
    return ntohs(a.sin_port);
}

}  // namespace lobby_test
