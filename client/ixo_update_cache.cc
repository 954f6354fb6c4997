/*
 * Reads the update feed and keeps one downloaded installer on disk beside a small text record that
 * describes it. ParseAppcast turns the feed into an UpdateOffer, Store copies the download for
 * that offer into the cache, and Read returns it while record and file agree.
 * OpenVerifiedInstaller checks the Ed25519 signature and hands back an open file handle. Neither
 * Store nor Read checks the signature, so that call has to come before the installer is started.
 * An empty dir_ turns the cache off.
 */
#include "ixo_update_cache.h"

#include <gcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ixo_encoding.h"
#include "ixo_logging.h"

namespace ixo_client {

namespace {

// Read takes this many bytes of update.txt at most; later ones are ignored.
constexpr size_t kRecordReadLimit = 4095;

// Tells "<item>" and "<item " from a longer name such as "<items>". Text that stops right after
// the name does not count as a tag.
bool EndsTagName(std::string_view text, size_t pos) {
  if (pos >= text.size()) return false;
  const char c = text[pos];
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

// strtoull's reading: leading white space and a sign are taken, digits until
// the first other character; out of range saturates.
uint64_t ReadUnsigned(std::string_view text) {
  // strtoull needs a terminating zero, which a view into a longer text does not have.
  const std::string copy(text);
  return std::strtoull(copy.c_str(), nullptr, 10);
}

// Where one version component sorts: components that start below "0" (the
// empty one too), then those that start with a digit, by that number and then
// by what follows it bytewise, then those that start above "9". Digits-only
// components thus compare as numbers, and every comparison of two components
// is one of whole keys, so no three versions can order themselves in a ring
// ("1.1b" < "1.9" < "1.10" < "1.1b" when "1b" and "10" compared bytewise).
struct VersionKey {
  int rank = 0;
  uint64_t number = 0;
  std::string_view rest;
};

// "10b" gives rank 1, number 10, rest "b"; "beta" gives rank 2; "-1" gives rank 0, since '-' sorts
// below '0'.
VersionKey VersionKeyOf(std::string_view component) {
  size_t digits = 0;
  while (digits < component.size() && component[digits] >= '0' && component[digits] <= '9') {
    ++digits;
  }
  if (digits > 0) return {1, ReadUnsigned(component.substr(0, digits)), component.substr(digits)};
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would rank
  // below the digits.
  const bool low = component.empty() || static_cast<unsigned char>(component[0]) < '0';
  return {low ? 0 : 2, 0, component};
}

int CompareVersionKeys(const VersionKey& a, const VersionKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  if (a.number != b.number) return a.number < b.number ? -1 : 1;
  const int bytes = a.rest.compare(b.rest);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// The exact platform beats "windows", which beats an enclosure that names no system. 0 means not
// for this platform, and ParseAppcast drops it.
int PlatformRank(std::string_view os, std::string_view platform) {
  if (os == platform) return 3;
  if (os == "windows") return 2;
  if (os.empty()) return 1;
  return 0;
}

// Closes the handle on every return path; Release gives it up to the caller. Both null and
// INVALID_HANDLE_VALUE count as no handle.
struct ScopedHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~ScopedHandle() {
    if (handle != INVALID_HANDLE_VALUE && handle) CloseHandle(handle);
  }
  HANDLE Release() {
    HANDLE out = handle;
    handle = INVALID_HANDLE_VALUE;
    return out;
  }
};

// RFC 8032 verification over libgcrypt's curve arithmetic: its EdDSA
// operation takes the message inside an S-expression, whose values are cut
// at 64 KiB, while installers are larger. The message is hashed in a stream;
// the check is [S]B - [k]A == R by encoding, as BoringSSL's ED25519_verify.
bool VerifyEd25519(const uint8_t* data, size_t size, const std::string& signature,
                   const std::string& key) {
  EnsureGcrypt();
  const auto* sig = reinterpret_cast<const unsigned char*>(signature.data());
  const auto* pub = reinterpret_cast<const unsigned char*>(key.data());
  // Little-endian 32 bytes as an unsigned integer.
  auto little_endian = [](const unsigned char* bytes, size_t n) {
    // libgcrypt's unsigned format is big-endian, so the bytes are reversed first: 01 00 must read
    // as 1, not 256.
    std::vector<unsigned char> big(bytes, bytes + n);
    std::reverse(big.begin(), big.end());
    gcry_mpi_t value = nullptr;
    if (gcry_mpi_scan(&value, GCRYMPI_FMT_USG, big.data(), big.size(), nullptr)) return
        static_cast<gcry_mpi_t>(nullptr);
    return value;
  };

  gcry_ctx_t ctx = nullptr;
  if (gcry_mpi_ec_new(&ctx, nullptr, "Ed25519")) return false;
  // The last argument asks for copies, which is why order and base are released at the end.
  gcry_mpi_t order = gcry_mpi_ec_get_mpi("n", ctx, 1);
  gcry_mpi_point_t base = gcry_mpi_ec_get_point("g", ctx, 1);
  // The length is given in bits: 256 for the 32 key bytes.
  gcry_mpi_t encoded_key = gcry_mpi_set_opaque_copy(nullptr, pub, 256);
  gcry_mpi_point_t public_point = gcry_mpi_point_new(0);
  // A signature is 32 bytes of encoded R followed by 32 bytes of S.
  gcry_mpi_t s = little_endian(sig + 32, 32);
  gcry_mpi_t k = nullptr;
  gcry_mpi_point_t sb = gcry_mpi_point_new(0);
  gcry_mpi_point_t ka = gcry_mpi_point_new(0);
  gcry_mpi_point_t r = gcry_mpi_point_new(0);
  gcry_mpi_t x = gcry_mpi_new(0);
  gcry_mpi_t y = gcry_mpi_new(0);
  // S must be below the group order, as RFC 8032 requires: S plus the order would otherwise pass
  // as a second signature for the same data. The key must also decode to a point on the curve
  // before any arithmetic uses it.
  bool ok = order && base && encoded_key && s && gcry_mpi_cmp(s, order) < 0 &&
            !gcry_mpi_ec_decode_point(public_point, encoded_key, ctx) &&
            gcry_mpi_ec_curve_point(public_point, ctx);
  if (ok) {
    gcry_md_hd_t md = nullptr;
    ok = !gcry_md_open(&md, GCRY_MD_SHA512, 0);
    if (ok) {
      // k is SHA-512 over R, the key and the message, in exactly this order.
      gcry_md_write(md, sig, 32);
      gcry_md_write(md, pub, 32);
      constexpr size_t kChunk = 1 << 20;
      // Feeds the hash 1 MiB at a time; 2.5 MiB go in as 1, 1 and 0.5. The last piece is cut to
      // what remains.
      for (size_t at = 0; at < size; at += kChunk) {
        gcry_md_write(md, data + at, std::min(kChunk, size - at));
      }
      const unsigned char* digest = gcry_md_read(md, GCRY_MD_SHA512);
      k = digest ? little_endian(digest, 64) : nullptr;
      gcry_md_close(md);
      ok = k != nullptr;
    }
  }
  if (ok) {
    // The digest has 512 bits; multiples of the order change nothing in the product with a point
    // of the base's group, so the remainder is enough.
    gcry_mpi_mod(k, k, order);
    gcry_mpi_ec_mul(sb, s, base, ctx);
    gcry_mpi_ec_mul(ka, k, public_point, ctx);
    gcry_mpi_ec_sub(r, sb, ka, ctx);
    ok = gcry_mpi_ec_get_affine(x, y, r, ctx) == 0;
  }
  if (ok) {
    unsigned char big[32] = {};
    size_t written = 0;
    ok = !gcry_mpi_print(GCRYMPI_FMT_USG, big, sizeof(big), &written, y) && written <= 32;
    if (ok) {
      unsigned char encoding[32] = {};
      // gcry_mpi_print drops leading zero bytes. Reversing only the written ones leaves the
      // missing high bytes 0: with 31 written, encoding[31] stays 0.
      for (size_t i = 0; i < written; ++i) encoding[i] = big[written - 1 - i];
      // y needs 255 bits, and the encoding keeps the lowest bit of x in the free top bit.
      if (gcry_mpi_test_bit(x, 0)) encoding[31] |= 0x80;
      ok = std::memcmp(encoding, sig, 32) == 0;
    }
  }
  // Every path after the context was made ends here. The release functions accept null, so values
  // that were not created need no test.
  gcry_mpi_release(x);
  gcry_mpi_release(y);
  gcry_mpi_point_release(r);
  gcry_mpi_point_release(ka);
  gcry_mpi_point_release(sb);
  gcry_mpi_release(k);
  gcry_mpi_release(s);
  gcry_mpi_point_release(public_point);
  gcry_mpi_release(encoded_key);
  gcry_mpi_point_release(base);
  gcry_mpi_release(order);
  gcry_ctx_release(ctx);
  return ok;
}

}  // namespace

// Goes over the text once and does not look at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<". Other references, numeric ones included, are copied as they stand.
std::string DecodeXmlEntities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      bool replaced = false;
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out.push_back(c);
          i += entity.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Returns the decoded value, or an empty string if the attribute is absent or its quote is not
// closed. Callers cannot tell absent from empty.
std::string XmlAttribute(std::string_view tag, std::string_view name) {
  const std::string needle = std::string(name) + "=";
  for (size_t at = tag.find(needle); at != std::string_view::npos;
       at = tag.find(needle, at + 1)) {
    const size_t quote_at = at + needle.size();
    // White space must stand before the name, so a search for "version" does not stop at
    // "sparkle:version".
    if (at == 0 || !IsXmlSpace(tag[at - 1]) || quote_at >= tag.size()) continue;
    const char quote = tag[quote_at];
    if (quote != '"' && quote != '\'') continue;
    const size_t end = tag.find(quote, quote_at + 1);
    if (end == std::string_view::npos) return {};
    return DecodeXmlEntities(tag.substr(quote_at + 1, end - quote_at - 1));
  }
  return {};
}

// Compares component by component and takes a missing one as "0": "1.2" equals "1.2.0" and is
// below "1.2.1". The first difference decides.
int CompareVersions(std::string_view a, std::string_view b) {
  size_t ia = 0;
  size_t ib = 0;
  while (ia < a.size() || ib < b.size()) {
    auto component = [](std::string_view s, size_t at) -> std::string_view {
      if (at >= s.size()) return "0";
      const size_t dot = s.find('.', at);
      return s.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    };
    const int order = CompareVersionKeys(VersionKeyOf(component(a, ia)),
                                         VersionKeyOf(component(b, ib)));
    if (order != 0) return order;
    auto advance = [](std::string_view s, size_t at) -> size_t {
      if (at >= s.size()) return at;
      const size_t dot = s.find('.', at);
      // Going past the dot, or to the end, moves each unfinished side forward, so the loop ends.
      return dot == std::string_view::npos ? s.size() : dot + 1;
    };
    ia = advance(a, ia);
    ib = advance(b, ib);
  }
  return 0;
}

// Picks the best enclosure within each item, then the highest version among the items. Of equal
// versions the first in the feed stays.
std::optional<UpdateOffer> ParseAppcast(std::string_view xml, std::string_view platform) {
  std::optional<UpdateOffer> result;
  if (xml.size() <= 4) return result;
  for (size_t at = xml.find("<item"); at != std::string_view::npos;
       at = xml.find("<item", at + 1)) {
    if (!EndsTagName(xml, at + 5)) continue;
    const size_t end = xml.find("</item>", at);
    if (end == std::string_view::npos) break;
    const std::string_view release = xml.substr(at, end - at);

    std::string release_version;
    const size_t open = release.find("<sparkle:version>");
    if (open != std::string_view::npos) {
      const size_t from = open + std::strlen("<sparkle:version>");
      const size_t close = release.find("</sparkle:version>", from);
      if (close != std::string_view::npos) {
        // Trim returns a view into the temporary decoded string, so the copy has to be made within
        // this same statement.
        release_version = std::string(Trim(DecodeXmlEntities(release.substr(from, close - from))));
      }
    }

    std::optional<UpdateOffer> candidate;
    int best_rank = 0;
    for (size_t e = release.find("<enclosure"); e != std::string_view::npos;
         e = release.find("<enclosure", e + 1)) {
      if (!EndsTagName(release, e + 10)) continue;
      const size_t close = release.find('>', e);
      if (close == std::string_view::npos) break;
      const std::string_view tag = release.substr(e, close - e);
      const int rank = PlatformRank(XmlAttribute(tag, "sparkle:os"), platform);
      // best_rank starts at 0, so enclosures for other systems fail here; of equal ranks the first
      // stays.
      if (rank <= best_rank) continue;
      UpdateOffer offer;
      offer.url = XmlAttribute(tag, "url");
      offer.version = XmlAttribute(tag, "sparkle:version");
      if (offer.version.empty()) offer.version = release_version;
      // The cache's record keeps its values trimmed, and base64 ignores the
      // white space: the offer carries the form it is stored and compared in.
      offer.ed_signature = std::string(Trim(XmlAttribute(tag, "sparkle:edSignature")));
      offer.length = ReadUnsigned(XmlAttribute(tag, "length"));
      // An enclosure without a URL or version is skipped before best_rank rises, so it cannot
      // displace a complete one of lower rank.
      if (offer.url.empty() || offer.version.empty()) continue;
      best_rank = rank;
      candidate = std::move(offer);
    }
    if (candidate && (!result || CompareVersions(candidate->version, result->version) > 0)) {
      result = std::move(candidate);
    }
  }
  return result;
}

// The version becomes part of a file name in InstallerPath. Path separators, colons and ".." are
// refused, so the name stays within the cache directory.
bool IsCacheableVersion(std::string_view version) {
  if (version.empty() || version.size() > 64) return false;
  if (version.find("..") != std::string_view::npos) return false;
  for (char c : version) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// White space is skipped, and padding may be missing but must not be followed by data. out is
// written only on success.
bool DecodeUpdateBase64(std::string_view text, std::string* out) {
  std::string bytes;
  uint32_t bits = 0;
  int bit_count = 0;
  int padding = 0;
  for (char c : text) {
    if (IsXmlSpace(c)) continue;
    if (c == '=') {
      if (++padding > 2) return false;
      continue;
    }
    if (padding > 0) return false;
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    if (value < 0) return false;
    // Each character adds 6 bits and a byte leaves as soon as 8 are there: "TWE=" gives 19, 22, 4,
    // hence "Ma" with 2 bits left over, which are dropped.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<char>((bits >> bit_count) & 0xff));
    }
  }
  *out = std::move(bytes);
  return true;
}

// Returns false for a directory and for a file that cannot be queried, and leaves size alone then.
bool FileSizeOf(const std::wstring& path, uint64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

// If the folder cannot be found, dir_ stays empty: Read then finds nothing, Store refuses and
// Clear does nothing.
IxoUpdateCache IxoUpdateCache::Locate() {
  std::wstring dir;
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known &&
      *known) {
    dir = std::wstring(known) + L"\\Ixo\\Update Cache";
  }
  // The buffer is to be freed whether or not the call succeeded; null is accepted.
  CoTaskMemFree(known);
  return IxoUpdateCache(std::move(dir));
}

std::wstring IxoUpdateCache::InstallerPath(std::string_view version) const {
  std::wstring path = dir_ + L"\\IxoBrowserSetup-";
  // Widens byte by byte, which is exact for the ASCII characters that IsCacheableVersion lets
  // through.
  for (char c : version) path.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return path + L".exe";
}

// Gives a result only if the record is complete and the installer has the recorded length; a
// half-finished or altered cache reads as empty.
std::optional<CachedInstaller> IxoUpdateCache::Read() const {
  if (dir_.empty()) return std::nullopt;
  ScopedHandle file;
  file.handle = CreateFileW((dir_ + L"\\update.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.handle == INVALID_HANDLE_VALUE) return std::nullopt;
  char buffer[kRecordReadLimit];
  DWORD read = 0;
  if (!ReadFile(file.handle, buffer, sizeof(buffer), &read, nullptr)) return std::nullopt;
  const std::string_view text(buffer, read);

  CachedInstaller record;
  std::string length_text;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    // For the last line, end is the text's size, so start passes it and the loop ends.
    start = end + 1;
    const size_t eq = line.find('=');
    if (line.empty() || eq == std::string_view::npos) continue;
    // Splits at the first '=' only, so the padding of a base64 signature stays in its value. A key
    // that occurs twice takes its last value.
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (key == "version") record.version = std::string(value);
    else if (key == "signature") record.signature = std::string(value);
    else if (key == "length") length_text = std::string(value);
  }
  record.length = ReadUnsigned(length_text);
  if (!IsCacheableVersion(record.version) || record.signature.empty() || record.length == 0) {
    return std::nullopt;
  }
  record.installer_path = InstallerPath(record.version);
  uint64_t size = 0;
  if (!FileSizeOf(record.installer_path, &size) || size != record.length) return std::nullopt;
  return record;
}

// download must lie outside the cache directory, because Clear deletes the files there before the
// copy. After a failure past that point the previous installer is gone too.
bool IxoUpdateCache::Store(const std::wstring& download, const UpdateOffer& offer) const {
  // Read trims each line's end: a signature ending in white space would not read back as stored.
  const std::string& signature = offer.ed_signature;
  if (dir_.empty() || !IsCacheableVersion(offer.version) || signature.empty() ||
      signature.find_first_of("\r\n") != std::string::npos || signature.back() == ' ' ||
      signature.back() == '\t' || offer.length == 0) {
    return false;
  }
  Clear();
  // Clear may have removed the directory, so it is made again, missing parents included. The
  // function returns its error code directly.
  const int created = SHCreateDirectoryExW(nullptr, dir_.c_str(), nullptr);
  if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS) {
    LOG(ERROR) << "[IxoUpdater] cannot create the update cache: " << created;
    return false;
  }
  const std::wstring installer = InstallerPath(offer.version);
  // The copy goes to a ".part" name and is renamed afterwards, so the final name never stands for
  // a half-copied installer.
  const std::wstring part = installer + L".part";
  uint64_t size = 0;
  if (!CopyFileW(download.c_str(), part.c_str(), FALSE) ||
      !MoveFileExW(part.c_str(), installer.c_str(), MOVEFILE_REPLACE_EXISTING) ||
      !FileSizeOf(installer, &size) || size != offer.length) {
    LOG(ERROR) << "[IxoUpdater] cannot cache the installer: " << GetLastError();
    Clear();
    return false;
  }
  // The record is written last: until it exists Read finds nothing, so an interrupted Store leaves
  // no entry behind.
  const std::string record = "version=" + offer.version + "\nsignature=" + offer.ed_signature +
                             "\nlength=" + std::to_string(offer.length) + "\n";
  ScopedHandle file;
  file.handle = CreateFileW((dir_ + L"\\update.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (file.handle == INVALID_HANDLE_VALUE ||
      !WriteFile(file.handle, record.data(), static_cast<DWORD>(record.size()), &written,
                 nullptr) ||
      written != record.size()) {
    // The record was opened without sharing, so it must be closed before Clear can delete it.
    CloseHandle(file.Release());
    Clear();
    return false;
  }
  return true;
}

void IxoUpdateCache::Clear() const {
  if (dir_.empty()) return;
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW((dir_ + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // Skips "." and ".." as well as real subdirectories. If one of those remains, RemoveDirectoryW
    // fails and the directory stays.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    DeleteFileW((dir_ + L"\\" + entry.cFileName).c_str());
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  RemoveDirectoryW(dir_.c_str());
}

// On success the caller owns the returned handle and must close it. It should stay open until the
// installer has started, since it is what denies others write access.
HANDLE OpenVerifiedInstaller(const std::wstring& path, uint64_t length,
                             std::string_view signature_b64, std::string_view key_b64) {
  std::string signature;
  std::string key;
  if (!DecodeUpdateBase64(signature_b64, &signature) || !DecodeUpdateBase64(key_b64, &key) ||
      signature.size() != 64 || key.size() != 32) {
    LOG(ERROR) << "[IxoUpdater] cached installer: malformed signature or key";
    return INVALID_HANDLE_VALUE;
  }
  // Read sharing only: nobody can change the bytes between this check and
  // the start of the installer.
  ScopedHandle file;
  file.handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.handle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  LARGE_INTEGER size{};
  // The length is compared before the costly hash, and an empty file is refused, which could not
  // be mapped anyway.
  if (!GetFileSizeEx(file.handle, &size) || size.QuadPart <= 0 ||
      static_cast<uint64_t>(size.QuadPart) != length) {
    return INVALID_HANDLE_VALUE;
  }
  HANDLE mapping = CreateFileMappingW(file.handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return INVALID_HANDLE_VALUE;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  const bool valid = view && VerifyEd25519(static_cast<const uint8_t*>(view),
                                           static_cast<size_t>(size.QuadPart), signature, key);
  if (view) UnmapViewOfFile(view);
  CloseHandle(mapping);
  // Release keeps the destructor from closing the handle that is handed out; on a bad signature
  // the file is closed here.
  return valid ? file.Release() : INVALID_HANDLE_VALUE;
}

}  // namespace ixo_client
