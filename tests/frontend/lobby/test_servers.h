// The lobby tests' own servers: certificate authorities and certificates made
// at test time, an HTTPS (or plain HTTP) server on 127.0.0.1 answering with
// scripted replies, and a UDP relay answering discovery requests signed with a
// test key made at test time. Nothing leaves the machine.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lobby_test {

// A key and its certificate, in PEM files of a folder of the test's own.
struct Identity {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string cert_file;
    std::string key_file;
};

// A self-signed certificate authority.
Identity make_authority(const std::string& folder, const std::string& name);
// A server certificate for `names` (subject alternative names such as
// "IP:127.0.0.1"), signed by `ca`.
Identity make_server_identity(const std::string& folder, const std::string& name, const Identity& ca,
                              const std::string& names);
void free_identity(Identity& id);

// One request as the server received it.
struct SeenRequest {
    std::string request_line;
    std::vector<std::string> headers;  // as sent, without line ends
    std::string body;
};

// What the server does with a request.
struct ScriptedReply {
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // extra header lines
    bool stall_before_reply = false;   // read the request, then send nothing
    bool stall_in_body = false;        // send the headers and part of the body, then nothing
};

class HttpServer {
public:
    // TLS with `identity` when it is given, plain HTTP otherwise.
    explicit HttpServer(const Identity* identity);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string base_url() const;
    void set_reply(const ScriptedReply& reply);
    // The replies to the next requests of one action (the last part of the
    // path), in order, the last one repeating; other actions get set_reply's.
    void script(const std::string& action, const std::vector<ScriptedReply>& replies);
    // Answers every request from now on (on the server's thread, under the
    // server's lock), in place of the scripts: a lobby that keeps its own state.
    using Handler = std::function<ScriptedReply(const SeenRequest& request)>;
    void set_handler(Handler handler);
    std::vector<SeenRequest> requests();
    int handshakes_failed() const { return handshakes_failed_; }

private:
    void run();
    void serve(int fd);

    void* ctx_ = nullptr;  // SSL_CTX, or null for plain HTTP
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_failed_{0};
    std::mutex lock_;
    ScriptedReply reply_;
    std::map<std::string, std::vector<ScriptedReply>> scripts_;
    Handler handler_;
    std::vector<SeenRequest> seen_;
    std::thread thread_;
};

// A 2048-bit RSA test key, made once per process for each index.
EVP_PKEY* test_rsa_key(int index);
// The key's public half as a 276-byte public key blob, in Base64.
std::string key_blob_base64(EVP_PKEY* key);
std::vector<std::uint8_t> key_blob(EVP_PKEY* key);
std::string base64(const std::vector<std::uint8_t>& bytes);
// The RSA PKCS #1 v1.5 SHA-256 signature of the bytes, least significant
// byte first.
std::vector<std::uint8_t> sign_le(EVP_PKEY* key, const std::vector<std::uint8_t>& data);

// How the relay answers one request.
struct RelayAnswer {
    std::string payload = "{}";
    EVP_PKEY* signer = nullptr;      // test_rsa_key(0) when null
    bool flip_bit = false;           // one bit of the signed bytes changed after signing
    bool wrong_nonce = false;
    bool no_reply = false;
    std::size_t pad_to = 0;          // payload padded with blanks to make the datagram this long
    bool omit_payload = false;       // tag, nonce and signature only (276 bytes)
};

class UdpRelay {
public:
    // Bound to 127.0.0.1 on `port` (0: any free port).
    explicit UdpRelay(int port = 0);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    bool bound() const { return fd_ >= 0; }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The answers to the next requests, in order; the last one repeats.
    void set_answers(const std::vector<RelayAnswer>& answers);
    std::vector<std::vector<std::uint8_t>> requests();

private:
    void run();

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<RelayAnswer> answers_;
    std::vector<std::vector<std::uint8_t>> seen_;
    std::thread thread_;
};

// A port on 127.0.0.1 nothing listens on (TCP and UDP), for the moment.
int closed_port();

}  // namespace lobby_test
