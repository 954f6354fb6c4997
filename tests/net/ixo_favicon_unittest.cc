/*
 * Tests favicon handling from the bottom up: splitting URLs, judging hosts and addresses, decoding
 * images, and then whole fetches through a policy object. Images are built in memory with a single
 * colour per frame, so one pixel tells which frame was chosen. The fetch tests share one local
 * server, which SetUp resets, and replace the policy's checks so that it can be reached on
 * loopback. The proxy tests also rewrite the current user's proxy settings in the registry, and
 * TearDown puts them back.
 */
#include "ixo_favicon.h"

#include <objbase.h>
#include <wincodec.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_test::QueryEscape;
using ixo_test::TestServer;

// A w x h PNG of one straight (not premultiplied) BGRA colour, made with WIC.
std::string MakePng(UINT w, UINT h, uint32_t bgra) {
  // WIC is reached through COM, so COM is initialised first and left last, after the interfaces
  // have been released.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string out;
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  // Each step runs only if the one before it succeeded. A failure leaves out empty, and the
  // releases below skip the pointers that were never set.
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
      SUCCEEDED(frame->SetSize(w, h))) {
    // SetPixelFormat takes a pointer because it may write back a different format, so it needs a
    // local copy and not the constant.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    frame->SetPixelFormat(&format);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, bgra);
    // Rows of 4-byte pixels need no padding, so the stride is w * 4. The frame has to be committed
    // before the encoder, and the stream holds a complete file only after both.
    if (SUCCEEDED(frame->WritePixels(h, w * 4, w * h * 4, reinterpret_cast<BYTE*>(pixels.data()))) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit())) {
      HGLOBAL mem = nullptr;
      // The memory block can be larger than the file, so the length comes from Stat. The stream
      // was created with TRUE and owns the block, so the bytes must be copied out before the
      // stream is released.
      GetHGlobalFromStream(stream, &mem);
      STATSTG stat = {};
      stream->Stat(&stat, STATFLAG_NONAME);
      const void* p = GlobalLock(mem);
      out.assign(static_cast<const char*>(p), static_cast<size_t>(stat.cbSize.QuadPart));
      GlobalUnlock(mem);
    }
  }
  if (frame) frame->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  CoUninitialize();
  // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
  // caller goes on with an empty string.
  EXPECT_FALSE(out.empty()) << "could not make a PNG fixture";
  return out;
}

// One square frame of a single colour for MakeIco, with its side in pixels.
struct IcoFrame {
  UINT side;
  uint32_t bgra;
};

// An icon file whose frames are PNG images, in the given order.
std::string MakeIco(const std::vector<IcoFrame>& frames) {
  std::vector<std::string> images;
  for (const IcoFrame& f : frames) images.push_back(MakePng(f.side, f.side, f.bgra));
  std::string out;
  // Appends the value's bytes as they lie in memory. Icon files use little-endian fields, which is
  // also the byte order of Windows machines.
  auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  // The 6-byte header: a reserved zero, type 1 for an icon, and the number of frames.
  put16(0);
  put16(1);
  put16(static_cast<uint16_t>(frames.size()));
  // Image data begins after the header and one 16-byte entry per frame, so three frames put the
  // first image at 6 + 48 = 54.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const UINT side = frames[i].side;
    // Width and height have one byte each, and 0 stands for 256. Larger sides are written as 0
    // too, so a 512 frame shows its real size only in its PNG header.
    out.push_back(static_cast<char>(side >= 256 ? 0 : side));
    out.push_back(static_cast<char>(side >= 256 ? 0 : side));
    out.push_back(0);
    out.push_back(0);
    // One colour plane and 32 bits per pixel, followed by the length and position of the image.
    put16(1);
    put16(32);
    put32(static_cast<uint32_t>(images[i].size()));
    put32(offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  // The images must follow in the order in which the loop added up their offsets.
  for (const std::string& image : images) out += image;
  return out;
}

// Treats the bitmap as size pixels per row with no padding: at size 32, pixel (3, 30) starts at
// byte (30 * 32 + 3) * 4 = 3852. The caller must keep x and y below size, as nothing is checked
// here. The copy avoids a misaligned read from the character buffer.
uint32_t PixelAt(const std::string& bitmap, int size, int x, int y) {
  uint32_t v = 0;
  std::memcpy(&v, bitmap.data() + (static_cast<size_t>(y) * size + x) * 4, 4);
  return v;
}

// Written as 0xAARRGGBB, which lies in memory as the bytes B, G, R, A. All four colours are
// opaque, so premultiplying does not change them and the tests can compare exactly.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

TEST(IxoFaviconUrlTest, SplitUrlSchemeHostTable) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
  } const kCases[] = {
      {"HTTPS://Example.COM/path", "https", "example.com"},
      {"http://user:pw@Host.example:8080/x", "http", "host.example"},
      {"http://a@b@c.example/", "http", "c.example"},
      {"https://host.example?q=1", "https", "host.example"},
      {"https://host.example#top", "https", "host.example"},
      {"https://[2001:DB8::1]:443/", "https", "2001:db8::1"},
      {"https://[::1", "https", "::1"},
      {"noscheme", "keep", ""},
      {"ab", "keep", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    // The starting values show what is written: without a scheme separator the scheme keeps its
    // old value, while the host is cleared.
    std::string scheme = "keep", host = "stale";
    SplitUrlSchemeHost(c.url, &scheme, &host);
    EXPECT_EQ(scheme, c.scheme);
    EXPECT_EQ(host, c.host);
  }
}

TEST(IxoFaviconUrlTest, IsPublicHttpUrlTable) {
  struct Case {
    const char* url;
    bool public_url;
  } const kCases[] = {
      {"https://example.com/page", true},
      {"http://www.example.co.uk/", true},
      {"https://my_host.example.org", true},
      {"https://example.com./", true},
      {"ftp://example.com/", false},
      {"https:///nohost", false},
      {"https://localhost/", false},
      {"https://LOCALHOST:8080/", false},
      {"https://local/", false},
      {"https://app.localhost/", false},
      {"https://printer.local/", false},
      {"https://10.0.0.5/", false},
      {"https://8.8.8.8/", false},
      {"https://[2001:db8::1]/", false},
      {"https://host.123/", false},
      {"https://123./", false},
      {"https://2130706433/", false},
      {"https://0x7f000001/", false},
      {"https://host.0x/", false},
      {"https://host.0xbeef./", false},
      {"https://host.0xbeefz/", true},
      {"https://ex%41mple.com/", false},
      {"https://exa mple.com/", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsPublicHttpUrl(c.url), c.public_url);
  }
}

// Tries IPv4 and then IPv6, and passes on a record of the matching type with its full length. Text
// that is neither is reported as a test failure, so a mistyped table row cannot pass for a
// non-public address.
bool AddressTextIsPublic(const char* text) {
  sockaddr_in v4 = {};
  sockaddr_in6 v6 = {};
  if (InetPtonA(AF_INET, text, &v4.sin_addr) == 1) {
    // InetPtonA fills in only the address bytes, so the family has to be set separately.
    v4.sin_family = AF_INET;
    return IsPublicAddress(reinterpret_cast<sockaddr*>(&v4), sizeof(v4));
  }
  if (InetPtonA(AF_INET6, text, &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    return IsPublicAddress(reinterpret_cast<sockaddr*>(&v6), sizeof(v6));
  }
  ADD_FAILURE() << "not an address: " << text;
  return false;
}

TEST(IxoFaviconAddressTest, PublicAddressTable) {
  struct Case {
    const char* address;
    bool public_address;
  } const kCases[] = {
      {"93.184.216.34", true},   {"8.8.8.8", true},         {"0.1.2.3", false},
      {"10.0.0.5", false},       {"100.63.255.255", true},  {"100.64.0.1", false},
      {"100.127.255.255", false}, {"100.128.0.0", true},    {"127.0.0.1", false},
      {"169.254.1.1", false},    {"172.15.255.255", true},  {"172.16.0.1", false},
      {"172.31.255.255", false}, {"172.32.0.0", true},      {"192.0.0.8", false},
      {"192.0.1.1", true},       {"192.168.1.1", false},    {"198.17.255.255", true},
      {"198.18.0.1", false},     {"198.19.255.255", false}, {"198.20.0.0", true},
      {"223.255.255.255", true}, {"224.0.0.1", false},      {"255.255.255.255", false},
      {"::", false},             {"::1", false},            {"::8.8.8.8", false},
      {"fc00::1", false},        {"fdff::1", false},        {"fe80::1", false},
      {"fec0::1", false},        {"fe7f::1", true},         {"ff02::1", false},
      {"::ffff:192.168.1.1", false}, {"::ffff:8.8.8.8", true},
      {"64:ff9b::10.0.0.1", false},  {"64:ff9b::8.8.8.8", true},
      {"2002:7f00:1::", false},  {"2002:808:808::", true},  {"2001:4860:4860::8888", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(AddressTextIsPublic(c.address), c.public_address);
  }
}

TEST(IxoFaviconAddressTest, ShortRecordsAndOtherFamiliesAreNotPublic) {
  sockaddr_in v4 = {};
  v4.sin_family = AF_INET;
  InetPtonA(AF_INET, "8.8.8.8", &v4.sin_addr);
  EXPECT_TRUE(IsPublicAddress(reinterpret_cast<sockaddr*>(&v4), sizeof(v4)));
  // One byte short of a full record is enough for a refusal.
  EXPECT_FALSE(IsPublicAddress(reinterpret_cast<sockaddr*>(&v4), sizeof(v4) - 1));
  sockaddr_in6 v6 = {};
  v6.sin6_family = AF_INET6;
  InetPtonA(AF_INET6, "2001:4860:4860::8888", &v6.sin6_addr);
  EXPECT_TRUE(IsPublicAddress(reinterpret_cast<sockaddr*>(&v6), sizeof(v6)));
  // 16 bytes would hold an IPv4 record, but an IPv6 record needs 28, so the required length
  // depends on the family.
  EXPECT_FALSE(IsPublicAddress(reinterpret_cast<sockaddr*>(&v6), 16));
  // The address bytes and the length are still those that passed above, so only the family can
  // cause the refusal.
  v4.sin_family = AF_UNIX;
  EXPECT_FALSE(IsPublicAddress(reinterpret_cast<sockaddr*>(&v4), sizeof(v4)));
  EXPECT_FALSE(IsPublicAddress(nullptr, 0));
}

TEST(IxoFaviconDecodeTest, PngIsScaledToPremultipliedBgra) {
  // Half-transparent red: premultiplied, red drops to about half.
  const std::string png = MakePng(20, 20, 0x80FF0000);
  std::string bitmap;
  ASSERT_TRUE(DecodeFaviconImage(png, 32, &bitmap));
  ASSERT_EQ(bitmap.size(), 32u * 32u * 4u);
  // Two opposite corners and one inner point, so that an edge left unfilled or blended by the
  // scaling would be noticed.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{16, 5}}) {
    const uint32_t p = PixelAt(bitmap, 32, x, y);
    EXPECT_EQ(p >> 24, 0x80u);
    // Full red at alpha 0x80 gives 255 * 128 / 255 = 128, which is 0x80. The tolerance of 2 leaves
    // room for rounding.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x80, 2);
    EXPECT_EQ(p & 0xFFFF, 0u);
  }
}

// The smallest frame that covers the requested size wins, and the largest one if none does: 24
// takes the 32 frame, 33 takes 48, and 64 also takes 48. Scaling keeps a plain colour, so the
// centre pixel names the frame.
TEST(IxoFaviconDecodeTest, IcoFrameChoiceTable) {
  const std::string ico = MakeIco({{16, kRed}, {32, kGreen}, {48, kBlue}});
  struct Case {
    int size;
    uint32_t colour;
  } const kCases[] = {{24, kGreen}, {32, kGreen}, {33, kBlue}, {64, kBlue}, {8, kRed}, {16, kRed}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    std::string bitmap;
    ASSERT_TRUE(DecodeFaviconImage(ico, c.size, &bitmap));
    ASSERT_EQ(bitmap.size(), static_cast<size_t>(c.size) * c.size * 4);
    EXPECT_EQ(PixelAt(bitmap, c.size, c.size / 2, c.size / 2), c.colour);
  }
}

TEST(IxoFaviconDecodeTest, FrameOrderDoesNotChangeTheChoiceAndEqualFramesKeepTheFirst) {
  std::string bitmap;
  // A search that stopped at the first frame large enough would take the blue 48 here; the closer
  // 32 has to win although it comes last.
  ASSERT_TRUE(DecodeFaviconImage(MakeIco({{48, kBlue}, {16, kRed}, {32, kGreen}}), 24, &bitmap));
  EXPECT_EQ(PixelAt(bitmap, 24, 12, 12), kGreen);
  ASSERT_TRUE(DecodeFaviconImage(MakeIco({{32, kGreen}, {32, kRed}}), 32, &bitmap));
  EXPECT_EQ(PixelAt(bitmap, 32, 16, 16), kGreen);
}

TEST(IxoFaviconDecodeTest, FramesOver256AreNeverChosen) {
  std::string bitmap;
  // Only the 512 frame would cover 64 pixels, but it is over the limit, so the 16 frame is scaled
  // up instead.
  ASSERT_TRUE(DecodeFaviconImage(MakeIco({{16, kRed}, {512, kWhite}}), 64, &bitmap));
  EXPECT_EQ(PixelAt(bitmap, 64, 32, 32), kRed);
  bitmap = "kept";
  // One side over 256 is enough for a refusal. The body is a real PNG, so the old content of the
  // bitmap is cleared although the call fails.
  EXPECT_FALSE(DecodeFaviconImage(MakePng(300, 10, kWhite), 32, &bitmap));
  EXPECT_TRUE(bitmap.empty());
}

// An icon file whose directory entries point at the given images (index into
// `images`), each entry declaring `side` in the directory.
std::string MakeIcoOf(const std::vector<std::string>& images, const std::vector<size_t>& entries) {
  std::string out;
  auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put16(0);
  put16(1);
  put16(static_cast<uint16_t>(entries.size()));
  // Offsets are kept per image and looked up per entry, so many entries can share one image and
  // each further entry adds only 16 bytes.
  std::vector<uint32_t> offsets;
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (const std::string& image : images) {
    offsets.push_back(offset);
    offset += static_cast<uint32_t>(image.size());
  }
  for (size_t index : entries) {
    // Each entry declares 16 x 16 whatever its image says, which lets a test tell the directory's
    // claim from the image's own header.
    out.push_back(16);
    out.push_back(16);
    out.append(2, '\0');
    put16(1);
    put16(32);
    put32(static_cast<uint32_t>(images[index].size()));
    put32(offsets[index]);
  }
  for (const std::string& image : images) out += image;
  return out;
}

// The first 24 bytes of a PNG: signature and a header chunk claiming w x h.
std::string PngHeaderClaiming(uint32_t w, uint32_t h) {
  // The length is given because the literal contains zero bytes, at which a plain string would
  // end. It covers the 8-byte signature, the chunk length 13 and the chunk type.
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {w, h}) {
    // PNG numbers are big-endian, so the highest byte goes first: 16384 becomes 00 00 40 00.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  }
  // These five bytes complete the 13 of the header chunk: bit depth 8, colour type 6 for RGBA, and
  // three zero settings. No pixel data follows, so the size can be read but no image can be
  // decoded.
  return out + std::string("\x08\x06\0\0\0", 5);
}

// A 40-byte bitmap header with only its own size, the width and the height filled in. Inside an
// icon the height counts the colour rows and the mask rows together, so a 32-pixel image states
// 64. A negative height means that the rows run from top to bottom.
std::string BitmapHeader(int32_t w, int32_t h) {
  std::string out(40, '\0');
  const uint32_t header = 40;
  std::memcpy(out.data(), &header, 4);
  std::memcpy(out.data() + 4, &w, 4);
  std::memcpy(out.data() + 8, &h, 4);
  return out;
}

TEST(IxoFaviconDecodeTest, EntrySizesComeFromTheHeadersBeforeDecoding) {
  const std::string ico =
      MakeIcoOf({PngHeaderClaiming(16384, 16384), BitmapHeader(32, 64), BitmapHeader(48, -96),
                 std::string("junk")},
                {0, 1, 2, 3});
  const std::vector<IconEntrySize> sizes = ReadIconEntrySizes(ico);
  ASSERT_EQ(sizes.size(), 4u);
  // The directory says 16 for every entry; each image's own header holds.
  EXPECT_EQ(sizes[0].width, 16384u);
  EXPECT_EQ(sizes[0].height, 16384u);
  // The stated 64 is halved to 32; for the next entry -96 loses its sign and is halved to 48.
  EXPECT_EQ(sizes[1].width, 32u);
  EXPECT_EQ(sizes[1].height, 32u);
  EXPECT_EQ(sizes[2].width, 48u);
  EXPECT_EQ(sizes[2].height, 48u);
  // An image that cannot be read keeps its place in the list with size 0, so list indexes still
  // match the directory.
  EXPECT_EQ(sizes[3].width, 0u);

  // Entries pointing outside the body read as nothing.
  std::string outside = MakeIcoOf({BitmapHeader(16, 32)}, {0});
  const uint32_t beyond = 1u << 30;
  // Skips the 6-byte header and the first 12 bytes of the entry to overwrite its offset field.
  std::memcpy(outside.data() + 6 + 12, &beyond, 4);
  ASSERT_EQ(ReadIconEntrySizes(outside).size(), 1u);
  EXPECT_EQ(ReadIconEntrySizes(outside)[0].width, 0u);
  // A directory longer than the body stops at the body's end.
  std::string shortDirectory = MakeIcoOf({BitmapHeader(16, 32)}, {0});
  // The count's low byte becomes 255, but the body has only 6 + 16 + 40 = 62 bytes. That leaves
  // room for (62 - 6) / 16 = 3 whole entries, two of them read from image bytes.
  shortDirectory[4] = static_cast<char>(0xFF);
  EXPECT_EQ(ReadIconEntrySizes(shortDirectory).size(), (shortDirectory.size() - 6) / 16);
  // Thousands of entries: every one counts.
  EXPECT_EQ(ReadIconEntrySizes(MakeIcoOf({BitmapHeader(16, 32)}, std::vector<size_t>(2000, 0))).size(),
            2000u);
  // A bare PNG has no icon directory, so there is nothing to list.
  EXPECT_TRUE(ReadIconEntrySizes(PngHeaderClaiming(16, 16)).empty());
}

TEST(IxoFaviconDecodeTest, HugeEntriesAreSkippedAndEveryEntryIsTried) {
  const std::string red = MakePng(16, 16, kRed);
  const std::string green = MakePng(32, 32, kGreen);
  std::string bitmap;
  // Every other entry claims 16384 x 16384: skipped unread, the small one wins.
  std::vector<size_t> entries(40, 0);
  // The 40 entries before this one share the image with the huge claim; the last one points to the
  // real icon.
  entries.push_back(1);
  ASSERT_TRUE(DecodeFaviconImage(MakeIcoOf({PngHeaderClaiming(16384, 16384), red}, entries), 16,
                                 &bitmap));
  EXPECT_EQ(PixelAt(bitmap, 16, 8, 8), kRed);
  // A better entry after hundreds of others is still found.
  entries.assign(300, 0);
  // The 300 red frames of 16 pixels would all do as a fallback, so green shows that entry 301 was
  // reached and preferred.
  entries.push_back(1);
  ASSERT_TRUE(DecodeFaviconImage(MakeIcoOf({red, green}, entries), 32, &bitmap));
  EXPECT_EQ(PixelAt(bitmap, 32, 16, 16), kGreen);
  // A PNG that claims too much is refused before decoding.
  EXPECT_FALSE(DecodeFaviconImage(PngHeaderClaiming(16384, 16384) + std::string(64, '\0'), 16,
                                  &bitmap));
}

// The two kinds of failure treat the output differently. A body whose start is not recognised
// leaves it as it was, and four bytes of the PNG signature are too few to count. With the full
// 8-byte signature the body is taken for a PNG, and the output is empty after the failed decoding.
TEST(IxoFaviconDecodeTest, OtherFormatsAreRefusedWithoutTouchingTheBitmap) {
  for (const std::string& body :
       {std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"), std::string("GIF89a\x01\0\x01\0", 10),
        std::string("\x89PNG", 4), std::string()}) {
    std::string bitmap = "kept";
    EXPECT_FALSE(DecodeFaviconImage(body, 32, &bitmap));
    EXPECT_EQ(bitmap, "kept");
  }
  std::string bitmap = "kept";
  EXPECT_FALSE(DecodeFaviconImage(std::string("\x89PNG\r\n\x1a\nbroken", 14), 32, &bitmap));
  EXPECT_TRUE(bitmap.empty());
}

// End to end against the local server. The page host is "localhost" (in the
// test certificate); the policy lets that name through and vouches for
// 127.0.0.1 where a test needs it, since the product refuses loopback.
class IxoFaviconFetchTest : public testing::Test {
 protected:
  // Runs once per suite. The server's certificate comes from a test authority, which must be
  // trusted before an HTTPS fetch can succeed.
  static void SetUpTestSuite() { ASSERT_TRUE(TestServer::Get().TrustTestCa()); }
  void SetUp() override {
    ASSERT_TRUE(server().ok());
    // The server is shared between tests, so requests recorded by one must not be counted by the
    // next.
    server().Reset();
    // Lets only the exact host localhost through. Other URLs still meet the real rule, which the
    // redirect tests depend on.
    policy_.url_is_public = [](const std::string& url) {
      std::string scheme, host;
      SplitUrlSchemeHost(url, &scheme, &host);
      return host == "localhost" || IsPublicHttpUrl(url);
    };
    // Gives the same answer for any host and records the name, so tests can count the lookups. The
    // answer serves only the address check; the connection itself uses the platform's own
    // resolution.
    policy_.resolve = [this](const std::string& host, std::vector<sockaddr_storage>* out) {
      resolved_.push_back(host);
      sockaddr_storage s = {};
      auto* in = reinterpret_cast<sockaddr_in*>(&s);
      in->sin_family = AF_INET;
      InetPtonA(AF_INET, resolve_to_.c_str(), &in->sin_addr);
      out->push_back(s);
      return true;
    };
    // The peer that was really connected is judged as well, and here that is 127.0.0.1. The length
    // is checked before the cast, and other addresses go on to the real rule.
    policy_.address_is_public = [](const sockaddr* a, size_t len) {
      if (a->sa_family == AF_INET && len >= sizeof(sockaddr_in) &&
          reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
        return true;
      }
      return IsPublicAddress(a, len);
    };
    policy_.port = server().port(TestServer::Listener::kHttps);
  }
  static TestServer& server() { return TestServer::Get(); }
  std::string LocalUrl(const std::string& path) {
    return "https://localhost:" + std::to_string(policy_.port) + path;
  }
  // The target travels inside the route's own query string, so it is escaped to keep its special
  // characters from splitting that string.
  void Redirect(const std::string& from, const std::string& to) {
    server().SetRoute(from, "status=302&location=" + QueryEscape(to), "");
  }
  // Does not filter by listener, so 0 means that the path was requested neither directly nor
  // through the proxy.
  size_t RequestsTo(const std::string& path) {
    size_t n = 0;
    for (const auto& r : server().Requests()) n += r.Path() == path;
    return n;
  }

  FaviconNetPolicy policy_;
  // A public address by default, so the lookup check passes unless a test sets a private one.
  std::string resolve_to_ = "93.184.216.34";
  std::vector<std::string> resolved_;
};

TEST_F(IxoFaviconFetchTest, HttpPageFetchesTheIconOverHttpsFromTheSameHost) {
  server().SetRoute("/favicon.ico", "status=200", MakePng(16, 16, kBlue));
  std::string bitmap;
  // Only the host of the page address is used: http becomes https, port 8080 gives way to the
  // policy's port, and the path and query are replaced by /favicon.ico.
  ASSERT_TRUE(FetchSiteFaviconWithPolicy("http://LocalHost:8080/some/page?x=1", 32, &bitmap,
                                         policy_));
  ASSERT_EQ(bitmap.size(), 4096u);
  EXPECT_EQ(PixelAt(bitmap, 32, 3, 30), kBlue);
  const auto seen = server().Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].listener, "https");
  EXPECT_EQ(seen[0].target, "/favicon.ico");
  EXPECT_EQ(seen[0].Header("Accept"), "image/*");
  EXPECT_EQ(seen[0].Header("User-Agent"), "IxoBrowser-Win");
  EXPECT_FALSE(seen[0].HasHeader("Cookie"));
  // Exactly one lookup, and with the host already in lower case.
  EXPECT_EQ(resolved_, std::vector<std::string>{"localhost"});
}

TEST_F(IxoFaviconFetchTest, PartialContentAnswerIsAccepted) {
  server().SetRoute("/favicon.ico", "status=206", MakePng(16, 16, kGreen));
  std::string bitmap;
  EXPECT_TRUE(FetchSiteFaviconWithPolicy("https://localhost/", 16, &bitmap, policy_));
}

TEST_F(IxoFaviconFetchTest, ErrorStatusSvgAndOversizedAnswersFail) {
  // The padding makes the last body 65537 bytes long, one over the limit. Zeros after the end of a
  // PNG do not hinder decoding, as the 65536-byte case shows, so only the length can make that
  // case fail.
  const std::string png = MakePng(16, 16, kGreen);
  struct Case {
    const char* query;
    std::string body;
  } const kCases[] = {
      {"status=404", png},
      {"status=200", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
      {"status=200", ""},
      {"status=200", png + std::string(65537 - png.size(), '\0')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.query);
    server().SetRoute("/favicon.ico", c.query, c.body);
    std::string bitmap = "kept";
    EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
    EXPECT_EQ(bitmap, "kept");
  }
  // Exactly at the limit still decodes.
  server().SetRoute("/favicon.ico", "status=200", png + std::string(65536 - png.size(), '\0'));
  std::string bitmap;
  EXPECT_TRUE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
}

TEST_F(IxoFaviconFetchTest, HostResolvingToAPrivateAddressIsNeverContacted) {
  server().SetRoute("/favicon.ico", "status=200", MakePng(16, 16, kGreen));
  for (const char* address : {"10.0.0.5", "192.168.1.1", "169.254.0.1"}) {
    SCOPED_TRACE(address);
    // The resolver reads this field at each call, so the new address applies from the next fetch.
    resolve_to_ = address;
    std::string bitmap;
    EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  }
  // A false result alone would not show that nothing was sent, so the server's record is checked
  // too.
  EXPECT_EQ(RequestsTo("/favicon.ico"), 0u);
}

TEST_F(IxoFaviconFetchTest, NameThatResolvesPublicButConnectsToLoopbackIsRefused) {
  // The check's resolution says public; the platform's own resolution reaches
  // 127.0.0.1. The connected peer decides.
  server().SetRoute("/favicon.ico", "status=200", MakePng(16, 16, kGreen));
  policy_.address_is_public = IsPublicAddress;
  std::string bitmap;
  EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  EXPECT_TRUE(bitmap.empty());
}

TEST_F(IxoFaviconFetchTest, SystemResolverAnswerIsCheckedAddressByAddress) {
  server().SetRoute("/favicon.ico", "status=200", MakePng(16, 16, kGreen));
  policy_.resolve = nullptr;  // the real name resolution
  std::string bitmap;
  policy_.address_is_public = IsPublicAddress;
  EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  EXPECT_EQ(RequestsTo("/favicon.ico"), 0u);
  // Vouching for both loopback forms lets the same fetch through.
  policy_.address_is_public = [](const sockaddr* a, size_t len) {
    if (a->sa_family == AF_INET6 && len >= sizeof(sockaddr_in6)) {
      return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr) != 0;
    }
    return a->sa_family == AF_INET && len >= sizeof(sockaddr_in) &&
           reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  };
  EXPECT_TRUE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  // The count covers both fetches, and the first one sent nothing.
  EXPECT_EQ(RequestsTo("/favicon.ico"), 1u);
}

TEST_F(IxoFaviconFetchTest, UpToThreeRedirectsAreFollowed) {
  Redirect("/favicon.ico", LocalUrl("/r1"));
  Redirect("/r1", LocalUrl("/r2"));
  Redirect("/r2", LocalUrl("/icon.png"));
  server().SetRoute("/icon.png", "status=200", MakePng(16, 16, kRed));
  std::string bitmap;
  ASSERT_TRUE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  EXPECT_EQ(PixelAt(bitmap, 32, 1, 1), kRed);
  // One lookup for the first request and one for each of the three redirects: a hop is checked
  // again even when its host stays the same.
  EXPECT_EQ(resolved_.size(), 4u);
}

TEST_F(IxoFaviconFetchTest, FourthRedirectFails) {
  Redirect("/favicon.ico", LocalUrl("/r1"));
  Redirect("/r1", LocalUrl("/r2"));
  Redirect("/r2", LocalUrl("/r3"));
  // The redirects from /favicon.ico, /r1 and /r2 use up the three allowed, so this one is no
  // longer followed.
  Redirect("/r3", LocalUrl("/icon.png"));
  server().SetRoute("/icon.png", "status=200", MakePng(16, 16, kRed));
  std::string bitmap;
  EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  EXPECT_EQ(RequestsTo("/icon.png"), 0u);
}

TEST_F(IxoFaviconFetchTest, UnsafeRedirectTargetsAreNotFollowed) {
  const std::string port = std::to_string(policy_.port);
  // In order: plain http, a port that is not a number, an empty port, a user part, a host without
  // a path, an address literal, a local name and a relative path.
  const std::string kTargets[] = {
      server().HttpUrl("/icon.png"),
      "https://localhost:abc/icon.png",
      "https://localhost:/icon.png",
      "https://user@localhost:" + port + "/icon.png",
      "https://localhost?x=1",
      "https://10.0.0.5/icon.png",
      "https://printer.local/icon.png",
      "/icon.png",
  };
  // The icon is really served, so a followed redirect that led to this server would show up in the
  // count at the end.
  server().SetRoute("/icon.png", "status=200", MakePng(16, 16, kRed));
  for (const std::string& target : kTargets) {
    SCOPED_TRACE(target);
    Redirect("/favicon.ico", target);
    std::string bitmap;
    EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  }
  EXPECT_EQ(RequestsTo("/icon.png"), 0u);
}

TEST_F(IxoFaviconFetchTest, RedirectToAPrivateHostIsRefusedAtItsResolution) {
  Redirect("/favicon.ico", LocalUrl("/icon.png"));
  server().SetRoute("/icon.png", "status=200", MakePng(16, 16, kRed));
  // The first lookup answers with a public address and later ones with a private address, so the
  // first request goes out and the redirect is then refused. The list must be read before the name
  // is added, or the first answer would be private too.
  policy_.resolve = [this](const std::string& host, std::vector<sockaddr_storage>* out) {
    sockaddr_storage s = {};
    auto* in = reinterpret_cast<sockaddr_in*>(&s);
    in->sin_family = AF_INET;
    InetPtonA(AF_INET, resolved_.empty() ? "93.184.216.34" : "192.168.0.10", &in->sin_addr);
    resolved_.push_back(host);
    out->push_back(s);
    return true;
  };
  std::string bitmap;
  EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  EXPECT_EQ(RequestsTo("/icon.png"), 0u);
}

// The current user's proxy settings (Internet Options), where the product
// reads them. Restored after each test.
class IxoFaviconProxyTest : public IxoFaviconFetchTest {
 protected:
  static constexpr wchar_t kConnections[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
  static constexpr wchar_t kValue[] = L"DefaultConnectionSettings";

  void SetUp() override {
    // The base set-up comes first because it fills the policy, and the last line here then
    // replaces one of its checks.
    IxoFaviconFetchTest::SetUp();
    // Creates the key if it does not exist, so the test also runs for a user who has no such
    // settings yet.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    DWORD size = 0;
    // Without a buffer the call returns only the size; the second call reads the data. If there
    // was no value, the flag stays false and TearDown deletes what the test wrote.
    had_value_ = RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    saved_.resize(size);
    if (had_value_ && size > 0) {
      had_value_ = RegQueryValueExW(key_, kValue, nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(saved_.data()), &size) == ERROR_SUCCESS;
    }
    policy_.address_is_public = IsPublicAddress;  // the product's judgement: loopback is not public
  }
  void TearDown() override {
    // The key is null if SetUp stopped before opening it, and then nothing was changed.
    if (!key_) return;
    if (had_value_) {
      RegSetValueExW(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(saved_.data()),
                     static_cast<DWORD>(saved_.size()));
    } else {
      RegDeleteValueW(key_, kValue);
    }
    RegCloseKey(key_);
  }

  // What the Internet Options dialog stores for a fixed proxy ("" for a direct
  // connection), with no automatic detection.
  void SetUserProxy(const std::string& proxy, const std::string& bypass) {
    std::string blob;
    auto put32 = [&](uint32_t v) { blob.append(reinterpret_cast<const char*>(&v), 4); };
    put32(0x46);                   // settings version
    put32(1);                      // change counter
    put32(proxy.empty() ? 1 : 3);  // direct, plus fixed proxy
    // Each string is stored as a 32-bit length followed by its bytes without a terminator, so an
    // empty one is just a zero length.
    put32(static_cast<uint32_t>(proxy.size()));
    blob += proxy;
    put32(static_cast<uint32_t>(bypass.size()));
    blob += bypass;
    put32(0);  // no configuration script
    blob.append(32, '\0');
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on.
    ASSERT_EQ(RegSetValueExW(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                             static_cast<DWORD>(blob.size())),
              ERROR_SUCCESS);
  }
  std::string ProxyAddress() {
    return "127.0.0.1:" + std::to_string(server().port(TestServer::Listener::kProxy));
  }
  // For an HTTPS fetch the proxy listener sees just the CONNECT line with host and port; the
  // request inside the tunnel is not recorded under "proxy".
  std::vector<std::string> ProxyRequestLines() {
    std::vector<std::string> lines;
    for (const auto& r : server().Requests()) {
      if (r.listener == "proxy") lines.push_back(r.method + " " + r.target);
    }
    return lines;
  }

  HKEY key_ = nullptr;
  bool had_value_ = false;
  std::string saved_;
};

TEST_F(IxoFaviconProxyTest, ProxyCarriesTheFetchWhileResolutionAndDirectPeersAreStillJudged) {
  const std::string port = std::to_string(policy_.port);
  const std::string tunnel = "CONNECT localhost:" + port;
  struct Case {
    const char* what;
    std::string proxy;
    const char* bypass;
    const char* resolve_to;
    bool fetched;
    std::vector<std::string> proxy_lines;
  } const kCases[] = {
      {"through the proxy", ProxyAddress(), "", "93.184.216.34", true, {tunnel}},
      {"through the https entry", "http=10.9.9.9:1;https=" + ProxyAddress(), "", "93.184.216.34",
       true, {tunnel}},
      // Direct connections still meet the connected-peer check: 127.0.0.1 is refused.
      {"no proxy", "", "", "93.184.216.34", false, {}},
      {"bypassed host", ProxyAddress(), "*.example;LOCALHOST", "93.184.216.34", false, {}},
      {"proxy for http only", "http=" + ProxyAddress(), "", "93.184.216.34", false, {}},
      // The host's own resolution is judged before any proxy is asked.
      {"proxied host resolving privately", ProxyAddress(), "", "10.0.0.5", false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // SetUp resets the server once per test and not per case, so without this the proxy lines of
    // earlier cases would add up.
    server().Reset();
    server().SetRoute("/favicon.ico", "status=200", MakePng(16, 16, kBlue));
    SetUserProxy(c.proxy, c.bypass);
    resolve_to_ = c.resolve_to;
    std::string bitmap;
    EXPECT_EQ(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_), c.fetched);
    EXPECT_EQ(ProxyRequestLines(), c.proxy_lines);
    if (c.fetched) {
      ASSERT_EQ(bitmap.size(), 4096u);
      EXPECT_EQ(PixelAt(bitmap, 32, 8, 8), kBlue);
      EXPECT_EQ(RequestsTo("/favicon.ico"), 1u);
    }
  }
}

TEST_F(IxoFaviconProxyTest, CertificateIsStillCheckedThroughTheProxy) {
  SetUserProxy(ProxyAddress(), "");
  // The fetch now aims at a listener whose certificate is not trusted. The tunnel still opens, as
  // the CONNECT line shows, but the fetch ends before a request is sent through it.
  policy_.port = server().port(TestServer::Listener::kUntrusted);
  std::string bitmap;
  EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://localhost/", 32, &bitmap, policy_));
  EXPECT_EQ(ProxyRequestLines(),
            std::vector<std::string>{"CONNECT localhost:" + std::to_string(policy_.port)});
  EXPECT_EQ(RequestsTo("/favicon.ico"), 0u);
}

TEST(IxoFaviconFetchRefusalTest, NonPublicPagesAndBadSizesFailBeforeAnyNetwork) {
  // Only the resolver is replaced, so the policy's default URL rule applies and localhost is
  // refused here, unlike in the fixture above.
  FaviconNetPolicy policy;
  bool resolved = false;
  policy.resolve = [&](const std::string&, std::vector<sockaddr_storage>*) {
    resolved = true;
    return false;
  };
  for (const char* url : {"https://localhost/", "https://10.0.0.1/", "ftp://example.com/",
                          "https://router.local/"}) {
    std::string bitmap = "kept";
    EXPECT_FALSE(FetchSiteFaviconWithPolicy(url, 32, &bitmap, policy));
    EXPECT_EQ(bitmap, "kept");
  }
  std::string bitmap;
  // The URL itself is acceptable, so the size 0 alone has to stop the call, and the flag shows
  // that this happens before the lookup.
  EXPECT_FALSE(FetchSiteFaviconWithPolicy("https://example.com/", 0, &bitmap, policy));
  EXPECT_FALSE(resolved);
}

}  // namespace
}  // namespace ixo_client
