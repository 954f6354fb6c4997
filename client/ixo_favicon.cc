/*
 * Finds a site's icon over HTTPS and turns it into raw pixels. The fetch builds an icon address
 * from the page's host, then loops: resolve the host, judge the addresses, request, and either go
 * round again with a redirect target or decode the body. Decoding reads the declared sizes from
 * the file's own headers first, picks one frame by them, and only then lets the Windows Imaging
 * Component unpack and scale it. Nothing is kept between calls; host and icon address change
 * together inside the loop, so the checks apply to the name being requested.
 */
#include "ixo_favicon.h"

#include <objbase.h>
#include <wincodec.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "ixo_com_ptr.h"
#include "ixo_http.h"

namespace ixo_client {
namespace {

constexpr int32_t kFaviconTimeoutMs = 5000;
// Counts redirects followed, not requests: the first request plus three more may run, and a fourth
// redirect answer ends the fetch with false.
constexpr int kMaxRedirects = 3;
constexpr uint32_t kMaxFrameSide = 256;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Four dot-separated decimal parts of 0-255.
bool IsDottedIpv4(std::string_view host) {
  int parts = 0;
  size_t i = 0;
  while (i <= host.size()) {
    size_t dot = host.find('.', i);
    if (dot == std::string_view::npos) dot = host.size();
    std::string_view part = host.substr(i, dot - i);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

// Takes the four bytes in network order, so a[0] is the first number of the written address. The
// masks cover whole ranges: 100.64 to 100.127, 172.16 to 172.31, and 198.18 to 198.19. From 224 up
// lie multicast and reserved addresses.
bool IsPublicIpv4(const uint8_t a[4]) {
  if (a[0] == 0 || a[0] == 10 || a[0] == 127 || a[0] >= 224) return false;
  if (a[0] == 100 && (a[1] & 0xC0) == 64) return false;
  if (a[0] == 169 && a[1] == 254) return false;
  if (a[0] == 172 && (a[1] & 0xF0) == 16) return false;
  if (a[0] == 192 && a[1] == 0 && a[2] == 0) return false;
  if (a[0] == 192 && a[1] == 168) return false;
  if (a[0] == 198 && (a[1] & 0xFE) == 18) return false;
  return true;
}

// Twelve leading zero bytes cover the unspecified address, loopback and the old IPv4-compatible
// form. The FE test takes in link-local and site-local addresses, and FC and FD are the unique
// local ones.
bool IsPublicIpv6(const uint8_t a[16]) {
  static const uint8_t kZero[12] = {};
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  static const uint8_t kNat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(a, kZero, 12) == 0) return false;
  if ((a[0] & 0xFE) == 0xFC) return false;
  if (a[0] == 0xFE && a[1] >= 0x80) return false;
  if (a[0] == 0xFF) return false;
  if (std::memcmp(a, kMapped, 12) == 0 || std::memcmp(a, kNat64, 12) == 0) {
    return IsPublicIpv4(a + 12);
  }
  // A 6to4 address holds its IPv4 address right after the 2002 prefix, in bytes 2 to 5.
  if (a[0] == 0x20 && a[1] == 0x02) return IsPublicIpv4(a + 2);
  return true;
}

bool ResolveWithWinsock(const std::string& host, std::vector<sockaddr_storage>* out) {
  WSADATA wsa;
  // Winsock counts its startups, so this one is paired with the cleanup below whether or not the
  // lookup succeeds, and other users in the process are unaffected.
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  bool ok = getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0 && list != nullptr;
  for (addrinfo* ai = list; ok && ai; ai = ai->ai_next) {
    sockaddr_storage s = {};
    // For a family other than IPv4 and IPv6 the needed length is larger than the whole storage, so
    // the record is left zeroed. It is still added to the list, which makes the fetch refuse the
    // host instead of overlooking the answer.
    const size_t need = ai->ai_family == AF_INET    ? sizeof(sockaddr_in)
                        : ai->ai_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                    : sizeof(s) + 1;
    // A record shorter than its family's address stays AF_UNSPEC: not public.
    if (ai->ai_addr && ai->ai_addrlen >= need) std::memcpy(&s, ai->ai_addr, need);
    out->push_back(s);
  }
  if (list) freeaddrinfo(list);
  WSACleanup();
  return ok;
}

// Zero for an unknown family, which the default address check refuses anyway.
size_t AddressLength(const sockaddr_storage& s) {
  if (s.ss_family == AF_INET) return sizeof(sockaddr_in);
  if (s.ss_family == AF_INET6) return sizeof(sockaddr_in6);
  return 0;
}

// The redirect target's authority must be exactly the host, optionally with a
// numeric port: no user information, query or fragment right after the host.
bool RedirectAuthorityIsPlain(const std::string& target, const std::string& host) {
  std::string_view authority = std::string_view(target).substr(8);
  authority = authority.substr(0, authority.find('/'));
  std::string_view name = authority;
  const size_t colon = authority.find(':');
  if (colon != std::string_view::npos) {
    name = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty()) return false;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
    }
  }
  return LowerCopy(name) == host;
}

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// No bounds check here or in the two readers below; callers make sure the bytes exist. Icon files
// store numbers low byte first, PNG high byte first.
uint32_t ReadLe16(std::string_view d, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8;
}

uint32_t ReadLe32(std::string_view d, size_t at) { return ReadLe16(d, at) | ReadLe16(d, at + 2) << 16; }

uint32_t ReadBe32(std::string_view d, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
  return v;
}

bool IsPng(std::string_view d) {
  return d.size() >= 8 && std::memcmp(d.data(), kPngSignature, 8) == 0;
}

// The sides a PNG's header chunk declares.
std::optional<IconEntrySize> PngSides(std::string_view d) {
  // 24 bytes reach just past the two sides: 8 of signature, 4 of chunk length, 4 of chunk type,
  // then width and height at 16 and 20.
  if (!IsPng(d) || d.size() < 24 || d.substr(12, 4) != "IHDR") return std::nullopt;
  return IconEntrySize{ReadBe32(d, 16), ReadBe32(d, 20)};
}

// The sides of an icon's bitmap entry; its height counts the mask as well.
std::optional<IconEntrySize> BitmapSides(std::string_view d) {
  if (d.size() < 12) return std::nullopt;
  const uint32_t header = ReadLe32(d, 0);
  // The short header form stores its sides as 16-bit numbers, the longer ones as signed 32-bit
  // numbers.
  if (header == 12) return IconEntrySize{ReadLe16(d, 4), ReadLe16(d, 6) / 2};
  if (header < 40 || d.size() < 16) return std::nullopt;
  const int64_t width = static_cast<int32_t>(ReadLe32(d, 4));
  // A negative height means rows stored top first. Widening to 64 bits lets the lowest 32-bit
  // value be negated without overflow. With the mask included, a 32 x 32 icon declares a height of
  // 64, which is halved below.
  const int64_t height = static_cast<int32_t>(ReadLe32(d, 8));
  if (width < 0) return std::nullopt;
  return IconEntrySize{static_cast<uint32_t>(width),
                       static_cast<uint32_t>((height < 0 ? -height : height) / 2)};
}

// Zero sides fail too, which is how entries whose header could not be read drop out of the frame
// choice.
bool WithinLimit(const IconEntrySize& s) {
  return s.width > 0 && s.height > 0 && s.width <= kMaxFrameSide && s.height <= kMaxFrameSide;
}

// Needs COM initialized on the calling thread. The output is assigned only after the last step has
// succeeded.
bool DecodeWithWic(const std::string& body, bool png, int32_t size, std::string* bitmap) {
  // Sizes come from the headers: decoding an entry to learn its size would
  // let one small file claim gigabytes.
  std::vector<IconEntrySize> sides;
  if (png) {
    const std::optional<IconEntrySize> sidesOfPng = PngSides(body);
    if (!sidesOfPng || !WithinLimit(*sidesOfPng)) return false;
    sides.push_back(*sidesOfPng);
  } else {
    sides = ReadIconEntrySizes(body);
  }

  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())))) {
    return false;
  }
  ComPtr<IWICStream> stream;
  // The stream reads the body in place without copying it, so the body must outlive the stream and
  // the decoder; both are local here and the body belongs to the caller.
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(
          reinterpret_cast<BYTE*>(const_cast<char*>(body.data())), static_cast<DWORD>(body.size())))) {
    return false;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  auto create = [&decoder](const CLSID& clsid) {
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                      reinterpret_cast<void**>(decoder.put())));
  };
  // The version-2 PNG decoder is missing on older systems (and in Wine);
  // the first one decodes the same files.
  const bool created =
      png ? (create(CLSID_WICPngDecoder2) || create(CLSID_WICPngDecoder1)) : create(CLSID_WICIcoDecoder);
  if (!created || FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) {
    return false;
  }
  UINT frames = 0;
  if (FAILED(decoder->GetFrameCount(&frames)) || frames == 0) return false;

  const uint32_t want = static_cast<uint32_t>(size);
  int chosen = -1;
  uint32_t chosen_measure = 0;
  // Frame i is matched with directory entry i, so only indexes present in both lists are
  // considered.
  const size_t tried = std::min<size_t>(frames, sides.size());
  for (size_t i = 0; i < tried; ++i) {
    if (!WithinLimit(sides[i])) continue;
    const uint32_t m = std::max(sides[i].width, sides[i].height);
    // Takes the first usable frame, then any that reaches the wanted side when the current one
    // does not or is larger, or a larger one while both fall short. For 32 with sides 16, 48, 256
    // and 32 the choice goes 16, 48, stays at 48, then 32. For 64 with 16 and 48 it ends at 48.
    // Equal sizes keep the earlier frame.
    const bool take =
        chosen < 0 ||
        (m >= want && (chosen_measure < want || chosen_measure > m)) ||
        (m < want && chosen_measure < want && m > chosen_measure);
    if (take) {
      chosen = static_cast<int>(i);
      chosen_measure = m;
    }
  }
  if (chosen < 0) return false;

  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  UINT w = 0, h = 0;
  // The decoder's own size is checked again before any pixels are copied, since the choice rested
  // on the headers alone. The scaler yields a square of the wanted side whatever the frame's
  // proportions, and the converter then sets the channel order and premultiplies.
  if (FAILED(decoder->GetFrame(static_cast<UINT>(chosen), frame.put())) ||
      FAILED(frame->GetSize(&w, &h)) || !WithinLimit(IconEntrySize{w, h}) ||
      FAILED(factory->CreateBitmapScaler(scaler.put())) ||
      FAILED(scaler->Initialize(frame.get(), want, want, WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(scaler.get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  // Computed in 64 bits because the copy takes 32-bit sizes: a side of 32767 still fits, 32768
  // would need exactly 4 GiB and is refused.
  const uint64_t stride = static_cast<uint64_t>(want) * 4;
  const uint64_t total = stride * want;
  if (total > MAXDWORD) return false;
  std::string pixels(static_cast<size_t>(total), '\0');
  if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(total),
                                   reinterpret_cast<BYTE*>(pixels.data())))) {
    return false;
  }
  *bitmap = std::move(pixels);
  return true;
}

}  // namespace

std::vector<IconEntrySize> ReadIconEntrySizes(std::string_view body) {
  std::vector<IconEntrySize> sizes;
  // The six-byte header must hold a zero, the type 1 for icons, and the entry count.
  if (body.size() < 6 || ReadLe16(body, 0) != 0 || ReadLe16(body, 2) != 1) return sizes;
  const size_t count = ReadLe16(body, 4);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    // A directory cut short ends the list early; the complete entries before it are kept.
    if (entry + 16 > body.size()) break;
    const uint32_t length = ReadLe32(body, entry + 8);
    const uint32_t offset = ReadLe32(body, entry + 12);
    IconEntrySize declared;
    // Comparing the length with what remains after the offset avoids adding two numbers from the
    // file, whose 32-bit sum could wrap round and appear to fit.
    if (offset < body.size() && length <= body.size() - offset) {
      const std::string_view image = body.substr(offset, length);
      const std::optional<IconEntrySize> read = IsPng(image) ? PngSides(image) : BitmapSides(image);
      if (read) declared = *read;
    }
    // Added even when no size could be read, so that positions in the list keep matching the
    // decoder's frame numbers.
    sizes.push_back(declared);
  }
  return sizes;
}

void SplitUrlSchemeHost(const std::string& url, std::string* scheme, std::string* host) {
  host->clear();
  const size_t sep = url.size() < 3 ? std::string::npos : url.find("://");
  if (sep == std::string::npos) return;
  *scheme = LowerCopy(std::string_view(url).substr(0, sep));
  std::string_view rest = std::string_view(url).substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string_view name;
  if (!rest.empty() && rest[0] == '[') {
    // A bracketed IPv6 address loses its brackets and port: "[::1]:80" gives "::1". Without a
    // closing bracket the rest is taken whole.
    name = rest.substr(1, rest.find(']') == std::string_view::npos ? std::string_view::npos
                                                                   : rest.find(']') - 1);
  } else {
    name = rest.substr(0, rest.find(':'));
  }
  *host = LowerCopy(name);
}

bool IsPublicHttpUrl(const std::string& url) {
  std::string scheme, host;
  SplitUrlSchemeHost(url, &scheme, &host);
  if ((scheme != "http" && scheme != "https") || host.empty()) return false;
  // Colons, percent signs and non-ASCII bytes all fail here, so an international name passes only
  // in its ASCII form.
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  if (host == "localhost" || host == "local" || EndsWith(host, ".localhost") ||
      EndsWith(host, ".local")) {
    return false;
  }
  // Hosts hold no colons here, so only the dotted IPv4 form remains possible.
  if (IsDottedIpv4(host)) return false;
  // Address parsers also accept short, hexadecimal and dot-terminated forms that the dotted test
  // lets through, so the last label decides. "127.1" and "10.0.0.1." both end in the digits "1"
  // and are refused; "0x7f000001" is refused as hexadecimal, and so is a bare "0x".
  std::string_view trimmed = host;
  if (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  const size_t dot = trimmed.rfind('.');
  const std::string_view label = dot == std::string_view::npos ? trimmed : trimmed.substr(dot + 1);
  if (!label.empty()) {
    bool digits = true;
    for (char c : label) digits = digits && c >= '0' && c <= '9';
    if (digits) return false;
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
      bool hex = true;
      for (char c : label.substr(2)) hex = hex && IsHexDigit(c);
      if (hex) return false;
    }
  }
  return true;
}

bool IsPublicAddress(const sockaddr* address, size_t length) {
  if (!address) return false;
  if (address->sa_family == AF_INET) {
    if (length < sizeof(sockaddr_in)) return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    // The address is stored in network order, so its bytes can be read directly in written order.
    return IsPublicIpv4(reinterpret_cast<const uint8_t*>(&in->sin_addr));
  }
  if (address->sa_family == AF_INET6) {
    if (length < sizeof(sockaddr_in6)) return false;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IsPublicIpv6(reinterpret_cast<const uint8_t*>(&in6->sin6_addr));
  }
  return false;
}

bool DecodeFaviconImage(const std::string& body, int32_t size, std::string* bitmap) {
  static const unsigned char kIco[4] = {0x00, 0x00, 0x01, 0x00};
  if (size < 1) return false;
  bool png = false;
  if (IsPng(body)) {
    png = true;
  } else if (!(body.size() >= 4 && std::memcmp(body.data(), kIco, 4) == 0)) {
    return false;
  }
  // The imaging stream takes its length as a 32-bit number.
  if (body.size() > MAXDWORD) return false;
  // Fails when the thread already runs COM in another mode; decoding can still go ahead, but only
  // a successful call may be balanced below. The decoder's COM pointers live inside the helper, so
  // they are released before COM is closed.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool ok = DecodeWithWic(body, png, size, bitmap);
  if (SUCCEEDED(init)) CoUninitialize();
  if (!ok) bitmap->clear();
  return ok;
}

bool FetchSiteFavicon(const std::string& page_url, int32_t size, std::string* bitmap) {
  return FetchSiteFaviconWithPolicy(page_url, size, bitmap, FaviconNetPolicy{});
}

bool FetchSiteFaviconWithPolicy(const std::string& page_url, int32_t size, std::string* bitmap,
                                const FaviconNetPolicy& policy) {
  if (!bitmap || size < 1 || !policy.url_is_public(page_url)) return false;
  std::string scheme, host;
  SplitUrlSchemeHost(page_url, &scheme, &host);
  // Only the host is taken from the page: its path and port are dropped, and HTTPS is used even
  // for an http page.
  std::string icon_url = "https://" + host;
  if (policy.port != 443) icon_url.append(":").append(std::to_string(policy.port));
  icon_url += "/favicon.ico";

  // Only public peers count, both when resolving and when connected: the
  // platform resolves the name again, and that answer may differ. Through a
  // proxy only the resolution is ours to judge; the peer is the proxy.
  const HttpPeerCheck peer_check = [&policy](const sockaddr* a, size_t len) {
    return policy.address_is_public(a, len);
  };
  // Each pass handles one address completely, so a redirect target goes through the same
  // resolution and peer checks as the first host.
  for (int redirects = 0;; ++redirects) {
    std::vector<sockaddr_storage> addresses;
    const bool resolved = policy.resolve ? policy.resolve(host, &addresses)
                                         : ResolveWithWinsock(host, &addresses);
    if (!resolved || addresses.empty()) return false;
    // One non-public address refuses the host, even beside public ones, because the connection
    // might use any of them.
    for (const sockaddr_storage& a : addresses) {
      if (!policy.address_is_public(reinterpret_cast<const sockaddr*>(&a), AddressLength(a))) {
        return false;
      }
    }
    HttpResponse r = HttpRequestNoRedirectCheckingPeer(L"GET", icon_url, L"Accept: image/*\r\n",
                                                       kFaviconTimeoutMs, kHttpFaviconBodyLimit,
                                                       peer_check);
    if (!r.location.empty()) {
      if (redirects >= kMaxRedirects) return false;
      const std::string& target = r.location;
      if (target.size() < 8 || target.compare(0, 8, "https://") != 0 ||
          !policy.url_is_public(target)) {
        return false;
      }
      std::string target_scheme;
      // Replaces the host, so the next pass resolves the target's name; the scheme is already
      // known and is not used.
      SplitUrlSchemeHost(target, &target_scheme, &host);
      if (!RedirectAuthorityIsPlain(target, host)) return false;
      icon_url = target;
      continue;
    }
    if (!r.ok || r.status < 200 || r.status > 299 || r.body.empty()) return false;
    return DecodeFaviconImage(r.body, size, bitmap);
  }
}

}  // namespace ixo_client
