// SHA-256 (FIPS 180-4), HMAC-SHA-256 (RFC 2104) and PBKDF2-HMAC-SHA-256
// (RFC 8018) for the protected form of the root password.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSha256Size = 32;

void Sha256(const void* data, size_t length, uint8_t out[kSha256Size]);

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length, uint8_t out[kSha256Size]);

// Derives outLength bytes (at most 32 here: one block).
void Pbkdf2HmacSha256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                      uint32_t iterations, uint8_t* out, size_t outLength);
