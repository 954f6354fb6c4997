// Base64 (strict), SHA-1, random bytes and identifiers from the system's
// preferred generator, and wall-clock time as microseconds since 1970 UTC.
// No shared state; any thread. A failing random generator ends the process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

// Standard RFC 4648 alphabet, "=" padding, no line breaks.
std::string Base64EncodeBytes(std::span<const uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);
// Strict: length a multiple of four, standard alphabet, padding only at the
// end, no whitespace. `out` is replaced on success and untouched on failure.
[[nodiscard]] bool Base64Decode(std::string_view text, std::string* out);

// Sets libgcrypt up once for the process; every user calls it first.
void EnsureGcrypt();

// The raw 20-byte digest.
std::string Sha1Digest(std::string_view bytes);

std::vector<uint8_t> RandBytes(size_t count);
// Uniform in [0, range); range is at least 1 (0 answers 0).
uint64_t RandUint64InRange(uint64_t range);
// 36 lower-case characters, version 4, RFC 4122 variant.
std::string GenerateRandomUuid();
// Tests only: sees every draw of the system's generator after it is made
// and changes none. Null stops it.
using RandomDrawObserver = void (*)(const uint8_t* bytes, size_t size);
void SetRandomDrawObserverForTesting(RandomDrawObserver observer);

struct UtcTimeFields {
  int32_t year = 0;
  int32_t month = 0;  // 1..12
  int32_t day_of_week = 0;  // ignored
  int32_t day_of_month = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t millisecond = 0;
};

// Microseconds since 1970-01-01 00:00:00 UTC.
int64_t TimeNowMicros();
// False and 0 when the fields do not form a valid time.
[[nodiscard]] bool SystemTimeToMicros(const UtcTimeFields& fields, int64_t* out);
// Truncates towards zero.
int64_t MicrosToMillis(const int64_t& micros);
double MicrosToSecondsF(const int64_t& micros);

}  // namespace ixo_client
