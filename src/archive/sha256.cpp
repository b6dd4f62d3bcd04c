#include "archive/sha256.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>
#else
#include <nettle/sha2.h>
#endif

namespace zepa {
namespace {

#ifdef _WIN32

// Windows' own SHA-256 (CNG), one hash object for the whole input.
bool systemSha256(std::span<const std::uint8_t> bytes, Sha256Digest& digest)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool done = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    // Its lengths are 32-bit: a longer input goes in in pieces.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t at = 0; done && at < bytes.size(); at += kPiece) {
        const std::size_t length = std::min(kPiece, bytes.size() - at);
        done = BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + at), ULONG(length), 0));
    }
    done = done && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), ULONG(digest.size()), 0));
    if (hash)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return done;
}

#else

// Nettle's SHA-256.
bool systemSha256(std::span<const std::uint8_t> bytes, Sha256Digest& digest)
{
    static_assert(SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256Digest>);
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    sha256_digest(&context, digest.size(), digest.data());
    return true;
}

#endif

}   // namespace

Sha256Digest sha256(std::span<const std::uint8_t> bytes)
{
    Sha256Digest digest{};
    // Only a system without memory to spare, or with its SHA-256 switched
    // off, fails here. A digest that is not the bytes' would file an upload
    // under another set's name and key: the program stops rather than go on.
    if (!systemSha256(bytes, digest))
        std::abort();
    return digest;
}

std::string hexText(const Sha256Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}   // namespace zepa
