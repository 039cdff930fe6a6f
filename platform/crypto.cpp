/*
 * Wraps libcrypto for SHA-256, HMAC and tag comparison, and takes random bytes from the kernel
 * first. An HmacSha256 carries failure in ok_: after a refused step the later ones do nothing and
 * final returns false, so callers need to check only there.
 */
#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>

bool crypto_keep_for_process() {
    // The first start decides whether the library registers its own clean-up
    // at exit; without it the library outlives every exit hook.
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}

HmacSha256::HmacSha256(std::span<const std::uint8_t> key) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    mac_ = mac;
    ctx_ = ctx;
    // The parameter takes a non-const pointer, hence a local array; length 0 has the library
    // measure the text.
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
    ok_ = ctx && EVP_MAC_init(ctx, key.data(), key.size(), params) == 1;
}

// Both free calls accept null, so a constructor that got only part of the way is cleaned up too.
HmacSha256::~HmacSha256() {
    EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(ctx_));
    EVP_MAC_free(static_cast<EVP_MAC*>(mac_));
}

void HmacSha256::update(const void* data, std::size_t size) {
    if (ok_ && size)
        ok_ = EVP_MAC_update(static_cast<EVP_MAC_CTX*>(ctx_), static_cast<const unsigned char*>(data), size) == 1;
}

bool HmacSha256::final(std::uint8_t out[32]) {
    std::size_t length = 0;
    if (ok_) ok_ = EVP_MAC_final(static_cast<EVP_MAC_CTX*>(ctx_), out, &length, 32) == 1 && length == 32;
    return ok_;
}

// Part boundaries leave no trace in the tag: "ab" then "c" gives the same as "a" then "bc".
// Callers that need them apart must put lengths in the message.
bool hmac_sha256(std::span<const std::uint8_t> key, std::span<const CryptoPart> parts, std::uint8_t out[32]) {
    HmacSha256 mac(key);
    for (const CryptoPart& part : parts) mac.update(part.data, part.size);
    return mac.final(out);
}

bool sha256_parts(std::span<const CryptoPart> parts, std::uint8_t out[32]) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return false;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    for (const CryptoPart& part : parts)
        if (ok && part.size) ok = EVP_DigestUpdate(ctx, part.data, part.size) == 1;
    unsigned int length = 0;
    // The output holds a digest only when this returns true.
    if (ok) ok = EVP_DigestFinal_ex(ctx, out, &length) == 1 && length == 32;
    EVP_MD_CTX_free(ctx);
    return ok;
}

bool tags_equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    return CRYPTO_memcmp(a, b, size) == 0;
}

bool random_fill(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        // getrandom may return fewer bytes than asked, so the loop continues from what is done; on
        // an error other than EINTR, libcrypto's generator fills the rest.
        ssize_t n = getrandom(bytes + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return RAND_bytes(bytes + done, static_cast<int>(size - done)) == 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
