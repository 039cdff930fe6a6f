#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>

bool hmac_sha256(std::span<const std::uint8_t> key, std::span<const CryptoPart> parts, std::uint8_t out[32]) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) return false;
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
    bool ok = ctx && EVP_MAC_init(ctx, key.data(), key.size(), params) == 1;
    for (const CryptoPart& part : parts)
        if (ok && part.size) ok = EVP_MAC_update(ctx, static_cast<const unsigned char*>(part.data), part.size) == 1;
    std::size_t length = 0;
    if (ok) ok = EVP_MAC_final(ctx, out, &length, 32) == 1 && length == 32;
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return ok;
}

bool sha256_parts(std::span<const CryptoPart> parts, std::uint8_t out[32]) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx) return false;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    for (const CryptoPart& part : parts)
        if (ok && part.size) ok = EVP_DigestUpdate(ctx, part.data, part.size) == 1;
    unsigned int length = 0;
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
        ssize_t n = getrandom(bytes + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return RAND_bytes(bytes + done, static_cast<int>(size - done)) == 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
