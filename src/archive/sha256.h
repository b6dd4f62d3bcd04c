#pragma once
// SHA-256 of a byte string: the content hash that tells two result sets apart.
// The system computes it (Nettle; on Windows its CNG): the
// digests name stored uploads and queue entries, so they never change.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zepa {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 lowercase hexadecimal digits.
std::string hexText(const Sha256Digest& digest);

}   // namespace zepa
