/*
 * Converts bytes to and from Base64, hashes them, draws random values, and reads or converts
 * wall-clock time. Each random value comes from one fill routine that ends the process on failure,
 * so its callers need no error path. Both sources of time yield FILETIME ticks of 100 nanoseconds
 * since 1601, which are divided by 10 and shifted to 1970. The decoder and the calendar conversion
 * report bad input by returning false.
 */
#include "ixo_encoding.h"

#include "ixo_string_util.h"
#include "ixo_windows.h"

#include <bcrypt.h>
#include <gcrypt.h>

#include <atomic>
#include <limits>

namespace ixo_client {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int64_t kMicrosFrom1601To1970 = 11644473600000000LL;

// 0..63 for alphabet characters, -1 otherwise ("=" included).
struct DecodeTable {
  // Filled at compile time and indexed by unsigned char, so bytes from 0x80 up reach a -1 entry
  // instead of becoming a negative index.
  int8_t value[256];
  constexpr DecodeTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};
constexpr DecodeTable kDecode;

std::string EncodeBase64(const unsigned char* p, size_t size) {
  // Four characters per started group of three; refuse sizes whose encoded
  // length would not fit.
  if (size > (std::numeric_limits<size_t>::max() / 4) * 3 - 2) return std::string();
  std::string out;
  // Rounds up to whole groups: 4 bytes make 2 groups and so 8 characters, and empty input makes
  // none.
  out.resize(((size + 2) / 3) * 4);
  char* o = out.data();
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // "Man" is 0x4D616E, cut into the 6-bit values 19, 22, 5 and 46, which spell "TWFu".
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const uint32_t v = uint32_t{p[i]} << 16;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = '=';
    *o++ = '=';
  } else if (size - i == 2) {
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = '=';
  }
  return out;
}


// Atomic, so a test may set or clear the observer while other threads draw.
std::atomic<RandomDrawObserver> g_draw_observer{nullptr};

void FillRandom(void* buffer, size_t size) {
  const size_t whole = size;
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // BCryptGenRandom takes a 32-bit count, so a larger buffer is filled in pieces of at most 1
    // GiB.
    const ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      // A predictable value is worse than no process.
      ixo_win::FastFail(FAST_FAIL_FATAL_APP_EXIT);
    }
    p += chunk;
    size -= chunk;
  }
  // Loaded once, so the pointer tested is the pointer called. By now p has moved to the end, hence
  // buffer and whole.
  if (RandomDrawObserver observer = g_draw_observer.load()) {
    observer(static_cast<const uint8_t*>(buffer), whole);
  }
}

uint64_t RandUint64() {
  uint64_t value;
  FillRandom(&value, sizeof(value));
  return value;
}

}  // namespace

void EnsureGcrypt() {
  // A static local is initialised once, and concurrent first callers wait for it. The version
  // check comes first because it initialises the library; a setup already finished elsewhere in
  // the process is left alone.
  static const bool ready = [] {
    gcry_check_version(nullptr);
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    return true;
  }();
  (void)ready;
}

std::string Base64EncodeBytes(std::span<const uint8_t> bytes) {
  return EncodeBase64(bytes.data(), bytes.size());
}

std::string Base64Encode(std::string_view bytes) {
  return EncodeBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool Base64Decode(std::string_view text, std::string* out) {
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  // With a length that is a multiple of four, a non-empty text has at least four characters, so
  // the one before the last can be read.
  if (!text.empty() && text.back() == '=') {
    padding = text[text.size() - 2] == '=' ? 2 : 1;
  }
  std::string decoded;
  decoded.resize(text.size() / 4 * 3 - padding);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  char* o = decoded.data();
  const size_t groups = text.size() / 4;
  for (size_t g = 0; g < groups; ++g, p += 4) {
    const bool last = g + 1 == groups;
    const size_t pad = last ? padding : 0;
    int v[4];
    for (size_t k = 0; k < 4 - pad; ++k) {
      v[k] = kDecode.value[p[k]];
      if (v[k] < 0) return false;  // outside the alphabet, or "=" before the end
    }
    // v[2] and v[3] stay unset where padding stands, so they are read only under the pad checks.
    const uint32_t bits = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) |
                          (pad < 2 ? uint32_t(v[2]) << 6 : 0) | (pad < 1 ? uint32_t(v[3]) : 0);
    *o++ = static_cast<char>(bits >> 16);
    if (pad < 2) *o++ = static_cast<char>(bits >> 8);
    if (pad < 1) *o++ = static_cast<char>(bits);
  }
  *out = std::move(decoded);
  return true;
}

std::string Sha1Digest(std::string_view bytes) {
  EnsureGcrypt();
  // Must have its 20 bytes beforehand: the hash call writes the whole SHA-1 digest and is given no
  // buffer size.
  std::string digest(20, '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), bytes.data(), bytes.size());
  return digest;
}

std::vector<uint8_t> RandBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  if (count > 0) FillRandom(bytes.data(), count);
  return bytes;
}

uint64_t RandUint64InRange(uint64_t range) {
  if (range <= 1) return 0;
  // For a power of two the low bits are already uniform: range 8 keeps three bits and needs no
  // redraw.
  if ((range & (range - 1)) == 0) return RandUint64() & (range - 1);
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // Accept only draws below the largest multiple of range, so no value is
  // more likely than another.
  const uint64_t limit = max - 1 - (max % range);
  // For range 10, max % range is 5, so the six highest draws are drawn again and the rest split
  // evenly among ten remainders.
  while (true) {
    const uint64_t draw = RandUint64();
    if (draw <= limit) return draw % range;
  }
}

void SetRandomDrawObserverForTesting(RandomDrawObserver observer) {
  g_draw_observer.store(observer);
}

std::string GenerateRandomUuid() {
  uint8_t bytes[16];
  FillRandom(bytes, sizeof(bytes));
  // The version goes into the top four bits of byte 6 and the variant into the top two of byte 8:
  // 0xFF becomes 0x4F here and 0xBF there.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  const std::string hex = HexEncodeLower(bytes, sizeof(bytes));
  std::string out;
  out.reserve(36);
  out.append(hex, 0, 8).append("-").append(hex, 8, 4).append("-").append(hex, 12, 4);
  out.append("-").append(hex, 16, 4).append("-").append(hex, 20, 12);
  return out;
}

int64_t TimeNowMicros() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10) - kMicrosFrom1601To1970;
}

bool SystemTimeToMicros(const UtcTimeFields& fields, int64_t* out) {
  *out = 0;
  // SYSTEMTIME holds 16-bit fields; out-of-range values must not wrap into
  // valid-looking ones.
  const int32_t values[] = {fields.year,   fields.month,  fields.day_of_month,
                            fields.hour,   fields.minute, fields.second,
                            fields.millisecond};
  for (int32_t v : values) {
    if (v < 0 || v > 0xFFFF) return false;
  }
  // The calendar is checked here too: not every implementation of the system
  // conversion refuses a day past the end of its month.
  if (fields.month < 1 || fields.month > 12 || fields.day_of_month < 1) return false;
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap =
      (fields.year % 4 == 0 && fields.year % 100 != 0) || fields.year % 400 == 0;
  const int days = kDaysInMonth[fields.month - 1] + (fields.month == 2 && leap ? 1 : 0);
  if (fields.day_of_month > days) return false;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(fields.year);
  st.wMonth = static_cast<WORD>(fields.month);
  st.wDayOfWeek = 0;
  st.wDay = static_cast<WORD>(fields.day_of_month);
  st.wHour = static_cast<WORD>(fields.hour);
  st.wMinute = static_cast<WORD>(fields.minute);
  st.wSecond = static_cast<WORD>(fields.second);
  st.wMilliseconds = static_cast<WORD>(fields.millisecond);
  FILETIME ft;
  // Still refuses what the checks above let through, such as a year before 1601, hour 24 or second
  // 60; *out is then still 0.
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  // Times before 1970 come out negative.
  const uint64_t ticks = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  *out = static_cast<int64_t>(ticks / 10) - kMicrosFrom1601To1970;
  return true;
}

int64_t MicrosToMillis(const int64_t& micros) { return micros / 1000; }

double MicrosToSecondsF(const int64_t& micros) { return static_cast<double>(micros) / 1000000.0; }

}  // namespace ixo_client
