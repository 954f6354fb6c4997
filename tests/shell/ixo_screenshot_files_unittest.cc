// Screenshot images and files: the clip plan, base64, the PNG check, the
// proposed file names, the save through a ".part" sibling, decoding, and the
// PNG, JPEG and PDF exports, which this machine's own ImageMagick and poppler
// read back; the clipboard's "PNG" and CF_DIB copies read through the
// clipboard itself.
#include <gtest/gtest.h>

#include <objbase.h>
#include <wincodec.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_page_screenshot.h"
#include "ixo_screenshot_capture_image.h"
#include "ixo_screenshot_export.h"
#include "ixo_screenshot_geometry.h"

namespace ixo_client {
namespace {

// "/tmp/a/q.png" becomes "Z:\tmp\a\q.png", on the drive that Wine maps to the Unix root by
// default. The path has to be absolute, since the drive is simply put in front. Shell commands
// take the Unix form and Win32 calls take this one, both for the same file.
std::wstring DosPath(const std::wstring& unix_path) {
  std::wstring dos = L"Z:" + unix_path;
  for (wchar_t& c : dos)
    if (c == L'/') c = L'\\';
  return dos;
}

// The colour arguments come in memory order, blue first, so a call that reads like RGB swaps red
// and blue. Values are stored as given, with no premultiplying; a caller who passes an alpha below
// 255 has to scale the colours itself.
BgraImage Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  BgraImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = b;
    image.pixels[i + 1] = g;
    image.pixels[i + 2] = r;
    image.pixels[i + 3] = a;
  }
  return image;
}

// Four quadrants: red, green / blue, white (BGRA order in memory).
BgraImage Quadrants(int w, int h) {
  // Starting from opaque black means each quadrant only has to raise its own channels, and alpha
  // stays 255.
  BgraImage image = Solid(w, h, 0, 0, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
      // At 64 x 40 the splits fall at x = 32 and y = 20, so the export tests' samples at x 10 or
      // 50 and y 10 or 30 lie well away from the edges, where JPEG blurs colours.
      const bool right = x >= w / 2, bottom = y >= h / 2;
      if (!right && !bottom) { p[2] = 255; }
      if (right && !bottom) { p[1] = 255; }
      if (!right && bottom) { p[0] = 255; }
      if (right && bottom) { p[0] = p[1] = p[2] = 255; }
    }
  }
  return image;
}

// Goes through WIC, so COM must already be initialised on the calling thread. The check is EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failure the caller
// still gets whatever is in the string.
std::string EncodePng(const BgraImage& image) {
  std::string png;
  EXPECT_TRUE(EncodeImageWic(image, GUID_ContainerFormatPng, false, &png));
  return png;
}

class ScreenshotFilesTest : public ::testing::Test {
 protected:
  // COM comes first because the WIC calls in the tests need it. gtest runs TearDown even when the
  // ASSERT here fails, so CoUninitialize still gets its turn.
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    unix_dir_ = L"/tmp/ixo-shot-files-" + ixo_test::ProcessTag();
    // The folder is removed before it is made, so files left by an earlier run under the same name
    // cannot satisfy a test.
    ASSERT_TRUE(ixo_test::RunUnixShell(L"rm -rf " + unix_dir_ + L"; mkdir -p " + unix_dir_));
    dir_ = DosPath(unix_dir_);
  }
  void TearDown() override {
    ixo_test::RunUnixShell(L"rm -rf " + unix_dir_);
    CoUninitialize();
  }
  // A command of this machine's own, its output.
  std::string Unix(const std::wstring& command) {
    // There is one output file per test folder, so it is deleted before each command; otherwise a
    // command that failed to start could hand back the previous output. The braces send the output
    // of a whole "a; b" list to the file, and stderr goes with it, so a tool's error messages can
    // be searched too.
    const std::wstring out = unix_dir_ + L"/out.txt";
    EXPECT_TRUE(ixo_test::RunUnixShell(L"rm -f " + out + L"; { " + command + L"; } > " + out +
                                       L" 2>&1"));
    return ixo_test::ReadIfThere(DosPath(out));
  }
  std::wstring unix_dir_;
  std::wstring dir_;
};

// ClampRect never returns an inverted rectangle. In the second case the right edge would come down
// from 120 to 40, left of the left edge at 100, so it ends at 100: the result is empty but keeps
// its place outside the bounds.
TEST(ScreenshotGeometryTest, NormalizeAndClampFollowTheirCases) {
  struct Case {
    RectD r, bounds, want;
  } cases[] = {
      {{-5, -5, 50, 50}, {0, 0, 40, 30}, {0, 0, 40, 30}},
      {{100, 10, 120, 20}, {0, 0, 40, 30}, {100, 10, 100, 20}},
      {{10, 5, 20, 25}, {0, 0, 40, 30}, {10, 5, 20, 25}},
      {{-30, -40, -10, -20}, {0, 0, 40, 30}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RectD got = ClampRect(c.r, c.bounds);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
  }
  // The two points are opposite corners in either order, as in a drag to the left: x runs from 5
  // to 10 and y from 20 to 30. Two equal points give an empty rectangle.
  const RectD n = NormalizeRect({10, 20}, {5, 30});
  EXPECT_EQ(n.left, 5);
  EXPECT_EQ(n.top, 20);
  EXPECT_EQ(n.right, 10);
  EXPECT_EQ(n.bottom, 30);
  const RectD point = NormalizeRect({7, 8}, {7, 8});
  EXPECT_EQ(point.left, point.right);
  EXPECT_EQ(point.top, point.bottom);
}

// The clip grows outward to whole units: x 10.4 to 110.6 becomes 10 to 111, so 101 wide, and 101 *
// 1.25 = 126.25 rounds up to 127 pixels. In the second case the height is 20000 * 2 = 40000
// pixels, and 16383 / 40000 gives the scale 0.409575. A refused plan has zero sizes and scale 1.
TEST(ScreenshotCapturePlanTest, PlansKeepTheImageWithinItsLimits) {
  struct Case {
    double x, y, w, h, dpr;
    bool ok;
    double px, py, pw, ph, scale;
    int64_t ew, eh;
  } cases[] = {
      {10.4, 20.6, 100.2, 50.1, 1.25, true, 10, 20, 101, 51, 1.0, 127, 64},
      {0, 0, 1280, 20000, 2, true, 0, 0, 1280, 20000, 0.409575, 1049, 16383},
      {0, 0, 20000, 20000, 1, true, 0, 0, 20000, 20000, 0.39998, 8000, 8000},
      {0, 0, 1280, 40000, 1, true, 0, 0, 1280, 40000, 0.409575, 525, 16383},
      {0, 0, 100, 100, 0, false, 0, 0, 0, 0, 1.0, 0, 0},
      {NAN, 0, 100, 100, 1, false, 0, 0, 0, 0, 1.0, 0, 0},
      {5, 5, 0, 10, 1, false, 0, 0, 0, 0, 1.0, 0, 0},
      {0, 0, INFINITY, 10, 1, false, 0, 0, 0, 0, 1.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dpr);
    const CaptureClipPlan plan = PlanCaptureClip(c.x, c.y, c.w, c.h, c.dpr);
    EXPECT_EQ(plan.ok, c.ok);
    EXPECT_EQ(plan.x, c.px);
    EXPECT_EQ(plan.y, c.py);
    EXPECT_EQ(plan.width, c.pw);
    EXPECT_EQ(plan.height, c.ph);
    // The 20000 x 20000 case is held by area instead of by side. Its scale lies just under
    // sqrt(64,000,000 / 400,000,000) = 0.4, so that 7999.6 rounds up to 8000 and not beyond.
    EXPECT_NEAR(plan.scale, c.scale, 1e-5);
    EXPECT_EQ(plan.pixelWidth, c.ew);
    EXPECT_EQ(plan.pixelHeight, c.eh);
    if (plan.ok) {
      // 8000 x 8000 is exactly 64,000,000, so the limit itself has to be allowed.
      EXPECT_LE(plan.pixelWidth * plan.pixelHeight, 64000000);
    }
  }
}

// Carriage returns, newlines and spaces are skipped, but a tab is refused. Padding must be right
// in count and come last, so "aA===" and "aG=k" fail, and the URL-safe characters '-' and '_' are
// not accepted.
TEST(ScreenshotBase64Test, DecodesTheStandardAlphabetAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"aGVsbG8gd29ybGQ=", true, "hello world"},
      {"aGVs\r\nbG8g d29y\nbGQ=", true, "hello world"},
      {"", true, ""},
      {"aGk=", true, "hi"},
      {"aA===", false, ""},
      {"aG=k", false, ""},
      {"aG\tk", false, ""},
      {"a-_k", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    EXPECT_EQ(DecodeBase64(c.text, &out), c.ok);
    // After a refusal nothing is promised about the output string, so only its successes are
    // compared.
    if (c.ok) {
      EXPECT_EQ(out, c.bytes);
    }
  }
}

TEST(ScreenshotPngCheckTest, RefusesBrokenAndOversizedPngsByTheirHeaders) {
  // This test has no fixture, so it sets up COM itself for the WIC encoder.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string png = EncodePng(Solid(3, 2, 1, 2, 3));
  // The signature (8), the IHDR chunk (25) and an empty IEND (12) add up to 45 bytes. The check
  // also keeps the byte edits at offsets 12 to 23 and the cut at 44 inside the string.
  ASSERT_GT(png.size(), 45u);
  PngInfo info = InspectPng(png);
  EXPECT_TRUE(info.ok) << info.error;
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);

  // Writes width at bytes 16 to 19 and height at 20 to 23, high byte first: 8001 becomes 00 00 1F
  // 41. The IHDR checksum is left stale, so the accepted 32768 x 1 case below also shows that
  // InspectPng does not reject a header for its checksum.
  auto withSize = [&](uint32_t w, uint32_t h) {
    std::string b = png;
    for (int i = 0; i < 4; ++i) {
      b[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xFF);
      b[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xFF);
    }
    return b;
  };
  std::string wrongType = png;
  // Byte 12 is the first letter of the chunk type that must read "IHDR".
  wrongType[12] = 'X';
  // The two size limits are tried apart: 32769 x 1 breaks only the side limit, while 8001 x 8001 =
  // 64,016,001 breaks only the pixel count. A zero side is reported as "too_large" as well. Bytes
  // after IEND give "no_iend", so the file has to end with that chunk.
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {png.substr(0, 44), "not_png"},
      {"GIF89a" + png.substr(6), "not_png"},
      {wrongType, "no_ihdr"},
      {withSize(32769, 1), "too_large"},
      {withSize(0, 5), "too_large"},
      {withSize(8001, 8001), "too_large"},
      {png + "extra", "no_iend"},
  };
  for (const Case& c : cases) {
    info = InspectPng(c.bytes);
    EXPECT_FALSE(info.ok);
    EXPECT_EQ(info.error, c.error);
  }
  // The largest side allowed is 32768 itself.
  info = InspectPng(withSize(32768, 1));
  EXPECT_TRUE(info.ok) << info.error;
  CoUninitialize();
}

// Forbidden and control characters each become one '-', then spaces and dots are trimmed at both
// ends. A reserved device name is recognised by the part before the first dot, whatever its case,
// and the '_' goes at the end of the whole title: "COM1.notes" gives "COM1.notes_". "LPT0" and
// "console" are not reserved.
TEST(ScreenshotFileNameTest, TitlesBecomeSafeFileNames) {
  const std::wstring fallback = L"Screenshot";
  struct Case {
    std::wstring title;
    const wchar_t* extension;
    std::wstring want;
  } cases[] = {
      {L"  Report: Q3?  ", L"png", L"Report- Q3-.png"},
      {L"con", L"png", L"con_.png"},
      {L"COM1.notes", L"jpg", L"COM1.notes_.jpg"},
      {L"...", L"png", L"Screenshot.png"},
      {L"", L"pdf", L"Screenshot.pdf"},
      {L"lpt9", L"png", L"lpt9_.png"},
      {L"nul.tar", L"png", L"nul.tar_.png"},
      {L"LPT0", L"png", L"LPT0.png"},
      {L"console", L"png", L"console.png"},
      {L"../../etc/passwd", L"png", L"-..-etc-passwd.png"},
      {L"..\\..\\Windows\\win.ini", L"png", L"-..-Windows-win.ini.png"},
      {L"a\x01\tb\x1F" L"c|d*e<f>g\"h", L"png", L"a--b-c-d-e-f-g-h.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SuggestedFileName(c.title, fallback, c.extension), c.want);
  }
  // A long title keeps 120 units and loses the spaces and dots that then end it.
  const std::wstring thousand(1000, L'x');
  EXPECT_EQ(SuggestedFileName(thousand, fallback, L"png"), std::wstring(120, L'x') + L".png");
  // The cut at 120 leaves the 118 letters, a space and one dot; trimming has to follow the cut, or
  // the name would end in " .".
  const std::wstring dotted = std::wstring(118, L'y') + L" ..." + std::wstring(50, L'z');
  EXPECT_EQ(SuggestedFileName(dotted, fallback, L"png"), std::wstring(118, L'y') + L".png");
  // The fallback is taken as it is.
  EXPECT_EQ(SuggestedFileName(L" . ", L"a:b", L"png"), L"a:b.png");
}

TEST_F(ScreenshotFilesTest, SavesThroughAPartSiblingAndKeepsTheOldFileOnFailure) {
  const std::wstring target = dir_ + L"\\shot.png";
  std::string error;
  // Empty data is a valid save and leaves an empty file, which the next save then replaces.
  ASSERT_TRUE(SaveScreenshotFile("", target, &error)) << error;
  EXPECT_TRUE(ixo_test::FileExists(target));
  EXPECT_EQ(ixo_test::ReadFileBytes(target), "");
  ASSERT_TRUE(SaveScreenshotFile("new bytes", target, &error)) << error;
  EXPECT_EQ(ixo_test::ReadFileBytes(target), "new bytes");
  EXPECT_FALSE(ixo_test::FileExists(target + L".part"));

  // A folder in the target's place cannot be replaced: the rename fails.
  const std::wstring folder = dir_ + L"\\taken.png";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Cleared so that the text compared next can only come from this call.
  error.clear();
  EXPECT_FALSE(SaveScreenshotFile("bytes", folder, &error));
  EXPECT_EQ(error, "rename_failed");
  // By the time the rename fails the sibling has been written, so the failure path has to delete
  // it.
  EXPECT_FALSE(ixo_test::FileExists(folder + L".part"));
  EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  error.clear();
  // The parent folder is not created on demand, so opening the sibling already fails.
  EXPECT_FALSE(SaveScreenshotFile("bytes", dir_ + L"\\missing\\shot.png", &error));
  EXPECT_EQ(error, "open_failed");
}

TEST_F(ScreenshotFilesTest, ExportsAreReadBackByOtherProgramsWithTheirColours) {
  const BgraImage image = Quadrants(64, 40);
  struct Case {
    ExportFormat format;
    const wchar_t* name;
  } cases[] = {{ExportFormat::kPng, L"q.png"}, {ExportFormat::kJpg, L"q.jpg"}};
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(ExportImageToFile(image, c.format, dir_ + L"\\" + c.name, &error)) << error;
    EXPECT_FALSE(ixo_test::FileExists(dir_ + L"\\" + c.name + L".part"));
    // The output is one line from identify, then twelve numbers from convert: red, green and blue
    // at a point in each quadrant. The shell's single quotes pass "\n" through untouched, and
    // identify turns it into the line break that the parsing below relies on.
    const std::string out =
        Unix(L"identify -format '%m %w %h %[channels]\\n' " + unix_dir_ + L"/" + c.name +
             L"; convert " + unix_dir_ + L"/" + c.name +
             L" -format '%[fx:int(255*p{10,10}.r)],%[fx:int(255*p{10,10}.g)],%[fx:int(255*p{10,10}.b)] "
             L"%[fx:int(255*p{50,10}.r)],%[fx:int(255*p{50,10}.g)],%[fx:int(255*p{50,10}.b)] "
             L"%[fx:int(255*p{10,30}.r)],%[fx:int(255*p{10,30}.g)],%[fx:int(255*p{10,30}.b)] "
             L"%[fx:int(255*p{50,30}.r)],%[fx:int(255*p{50,30}.g)],%[fx:int(255*p{50,30}.b)]' info:");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find(c.format == ExportFormat::kPng ? "PNG 64 40 srgb" : "JPEG 64 40 srgb"),
              std::string::npos);
    // The search above would also match "srgba", since "srgb" is its beginning, so an alpha
    // channel has to be ruled out separately.
    EXPECT_EQ(out.find("srgba"), std::string::npos) << "no alpha channel";
    int v[12] = {};
    const size_t line = out.find('\n');
    ASSERT_NE(line, std::string::npos);
    ASSERT_EQ(std::sscanf(out.c_str() + line + 1, "%d,%d,%d %d,%d,%d %d,%d,%d %d,%d,%d", &v[0],
                          &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                          &v[11]),
              12);
    const int want[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // PNG is lossless and must match exactly; JPEG may drift a little.
    const int slack = c.format == ExportFormat::kJpg ? 12 : 0;
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(v[i], want[i], slack) << "channel " << i;
  }
}

TEST_F(ScreenshotFilesTest, PdfExportIsOnePageTheImagesSizeThatPopplerRenders) {
  const BgraImage image = Quadrants(64, 40);
  std::string error;
  ASSERT_TRUE(ExportImageToFile(image, ExportFormat::kPdf, dir_ + L"\\q.pdf", &error)) << error;
  const std::string info = Unix(L"pdfinfo " + unix_dir_ + L"/q.pdf");
  SCOPED_TRACE(info);
  EXPECT_NE(info.find("Pages:"), std::string::npos);
  // Each pixel becomes one point, so the page measures the same 64 x 40 as the image.
  EXPECT_NE(info.find("64 x 40 pts"), std::string::npos);
  EXPECT_NE(info.find("PDF version:"), std::string::npos);
  EXPECT_NE(info.find(" 1.4\n"), std::string::npos);
  // This works because the Unix helper collects stderr together with the output.
  EXPECT_EQ(info.find("Syntax Error"), std::string::npos);
  // One pixel a point at 72 dpi.
  const std::string pixels =
      Unix(L"pdftoppm -r 72 -singlefile " + unix_dir_ + L"/q.pdf " + unix_dir_ +
           L"/page && convert " + unix_dir_ +
           L"/page.ppm -format '%w %h %[pixel:p{10,10}] %[pixel:p{50,10}] %[pixel:p{10,30}] "
           L"%[pixel:p{50,30}]' info:");
  EXPECT_NE(pixels.find("64 40 srgb(255,0,0) srgb(0,255,0) srgb(0,0,255) srgb(255,255,255)"),
            std::string::npos)
      << pixels;

  // The cross-reference offsets and startxref point where they say.
  const std::string pdf = EncodeImagePdf(Solid(1, 1, 0, 0, 0));
  EXPECT_NE(pdf.find("/MediaBox [0 0 1 1]"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Length 26 >>"), std::string::npos);
  // "startxref" contains the same text, but it stands after the table, so the first match is the
  // table itself.
  const size_t xref = pdf.find("xref\n");
  const size_t start = pdf.find("startxref\n");
  ASSERT_NE(start, std::string::npos);
  // Skips the ten characters of "startxref" and its newline; stoul stops at the end of the digits.
  EXPECT_EQ(std::stoul(pdf.substr(start + 10)), xref);
  for (int object = 1; object <= 5; ++object) {
    // Table entries are 20 bytes each, so object 1 starts at xref + 29. The first ten digits of an
    // entry are the byte offset at which "1 0 obj" must stand.
    const size_t entry = xref + 9 + 20 * object;  // after "xref\n0 6\n" and the free entry
    const size_t offset = std::stoul(pdf.substr(entry, 10));
    EXPECT_EQ(pdf.compare(offset, 7, std::to_string(object) + " 0 obj"), 0) << object;
  }
  // An image without pixels gives an empty string, not a PDF with an empty page.
  EXPECT_TRUE(EncodeImagePdf(BgraImage()).empty());
}

TEST_F(ScreenshotFilesTest, DecodingGivesPremultipliedPixelsAndRefusesOversizedImages) {
  BgraImage half = Solid(2, 2, 0, 0, 0, 0);
  // Straight 255,128,0 at alpha 128 as a PNG the page might send.
  ixo_test::RunUnixShell(L"convert -size 2x2 'xc:rgba(255,128,0,0.50196)' " + unix_dir_ +
                         L"/half.png");
  const std::string bytes = ixo_test::ReadIfThere(dir_ + L"\\half.png");
  ASSERT_FALSE(bytes.empty());
  std::shared_ptr<BgraImage> image = DecodeImageBytes(bytes);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 2);
  ASSERT_EQ(image->pixels.size(), 16u);
  EXPECT_EQ(image->pixels[3], 128);
  // Red is 255 * 128 / 255 = 128 and green 128 * 128 / 255 = 64.25, so 64. The tolerance of 1
  // leaves room for either way of rounding.
  EXPECT_NEAR(image->pixels[2], 128, 1);  // red premultiplied
  EXPECT_NEAR(image->pixels[1], 64, 1);
  EXPECT_EQ(image->pixels[0], 0);

  EXPECT_EQ(DecodeImageBytes(""), nullptr);
  EXPECT_EQ(DecodeImageBytes("not an image at all"), nullptr);
  const std::shared_ptr<BgraImage> widest = DecodeImageBytes(EncodePng(Solid(32768, 1, 9, 9, 9)));
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(widest->width, 32768);
  // EncodePng checks that encoding worked, so the null here comes from the decoder's limit and not
  // from a missing PNG.
  EXPECT_EQ(DecodeImageBytes(EncodePng(Solid(32769, 1, 9, 9, 9))), nullptr);

  // 8001 x 8001 black RGB pixels, written row by row: over 64,000,000 pixels.
  const uint32_t side = 8001;
  std::string idat;
  {
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    // A PNG row is one filter byte, here 0 for none, and then three bytes a pixel: 24,004 bytes.
    // Feeding the same row again and again avoids holding about 192 MB of raw pixels.
    std::string row(1 + side * 3, '\0');
    std::vector<char> out(1 << 16);
    for (uint32_t y = 0; y < side; ++y) {
      z.next_in = reinterpret_cast<Bytef*>(row.data());
      z.avail_in = static_cast<uInt>(row.size());
      // Only the last row may finish the stream; finishing earlier would end the image data too
      // soon.
      const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
      // A full output buffer may mean that deflate has more to give, so it is called again until
      // some room is left over.
      do {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, flush);
        idat.append(out.data(), out.size() - z.avail_out);
      } while (z.avail_out == 0);
    }
    deflateEnd(&z);
  }
  // Builds a PNG chunk: length, type, data, checksum. The length counts the data alone, while the
  // checksum covers type and data. With valid chunks, the image's size is what remains to refuse
  // it for.
  auto chunk = [](const char* type, const std::string& data) {
    std::string c;
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int i = 3; i >= 0; --i) c.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    c += type;
    c += data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    for (int i = 3; i >= 0; --i) c.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return c;
  };
  std::string ihdr;
  for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<char>((side >> (8 * i)) & 0xFF));
  // Width and height are equal, so the four bytes are simply doubled.
  ihdr += ihdr;
  // The length is given because the zero bytes would otherwise end the literal after two
  // characters. The signature below gets its length of 8 in the same way.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  const std::string big = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                          chunk("IDAT", idat) + chunk("IEND", "");
  EXPECT_EQ(InspectPng(big).error, "too_large");
  EXPECT_EQ(DecodeImageBytes(big), nullptr);
}

TEST_F(ScreenshotFilesTest, ClipboardHoldsThePngAndAStraightAlphaDib) {
  BgraImage image = Solid(2, 2, 0, 0, 0, 0);
  // Top row: transparent, then 64,64,64 at alpha 128; bottom row opaque blue, red.
  const uint8_t top[8] = {0, 0, 0, 0, 64, 64, 64, 128};
  const uint8_t bottom[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  std::copy(top, top + 8, image.pixels.begin());
  std::copy(bottom, bottom + 8, image.pixels.begin() + 8);
  // These bytes are no real PNG, which shows that the clipboard copy is passed on as given and not
  // encoded again from the image.
  const std::string png = "\x89PNG fake bytes";
  // A message-only window is enough to own the clipboard and never shows on screen.
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(PublishCaptureToClipboard(owner, png, image));
  ASSERT_TRUE(OpenClipboard(owner));
  const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
  HANDLE pngData = GetClipboardData(pngFormat);
  ASSERT_NE(pngData, nullptr);
  // Reads exactly png.size() bytes, since a global memory block can be larger than what was asked
  // for.
  EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(pngData)), png.size()), png);
  GlobalUnlock(pngData);
  // Handles from GetClipboardData belong to the clipboard: they are unlocked but not freed, and
  // the pixels are copied out before CloseClipboard.
  HANDLE dib = GetClipboardData(CF_DIB);
  ASSERT_NE(dib, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
  BITMAPINFOHEADER header;
  memcpy(&header, bytes, sizeof(header));
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 2);
  // A positive height marks a bottom-up DIB, which is why the last image row is expected first.
  EXPECT_EQ(header.biHeight, 2);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(header.biSizeImage, 16u);
  // With BI_RGB at 32 bits no colour table or masks follow the header, so the 2 * 2 * 4 = 16 pixel
  // bytes start at offset 40.
  const std::vector<uint8_t> rows(bytes + 40, bytes + 56);
  GlobalUnlock(dib);
  CloseClipboard();
  DestroyWindow(owner);
  // Bottom row first; the half-transparent grey un-premultiplied.
  const std::vector<uint8_t> want = {255, 0, 0, 255, 0, 0, 255, 255,
                                     0, 0, 0, 0, 127, 127, 127, 128};
  EXPECT_EQ(rows, want);
}

// A refused name must leave the output as it was, so the refused cases expect the kPdf set before
// the call.
TEST(ScreenshotExportFormatTest, ParsesOnlyTheExactLowerCaseNames) {
  struct Case {
    const char* name;
    bool ok;
    ExportFormat format;
  } cases[] = {{"png", true, ExportFormat::kPng},   {"jpg", true, ExportFormat::kJpg},
               {"jpeg", true, ExportFormat::kJpg},  {"pdf", true, ExportFormat::kPdf},
               {"PNG", false, ExportFormat::kPdf},  {"Jpeg", false, ExportFormat::kPdf},
               {"", false, ExportFormat::kPdf},     {"gif", false, ExportFormat::kPdf}};
  for (const Case& c : cases) {
    ExportFormat format = ExportFormat::kPdf;
    EXPECT_EQ(ParseExportFormat(c.name, &format), c.ok) << c.name;
    EXPECT_EQ(format, c.format) << c.name;
  }
  EXPECT_STREQ(ExportFormatExtension(ExportFormat::kJpg), L"jpg");
  // A value outside the enum falls back to "png".
  EXPECT_STREQ(ExportFormatExtension(static_cast<ExportFormat>(7)), L"png");
}

// The values read here hold only until a capture has run in this process. Each value_or default
// differs from the expected value, so a missing key fails the test instead of passing unnoticed.
TEST(PageCaptureStatusTest, BeforeAnyCaptureNothingRanAndNoWindowIsRefused) {
  const base::DictValue status = PageCaptureStatusJson();
  EXPECT_FALSE(status.FindBool("busy").value_or(true));
  const base::DictValue* last = status.FindDict("last");
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->FindBool("ran").value_or(true));
  EXPECT_EQ(last->FindDouble("scale").value_or(0), 1.0);
  EXPECT_EQ(last->FindDouble("dpr").value_or(0), 1.0);
  // An age of -1 stands for no capture yet, which 0 could not express.
  EXPECT_EQ(last->FindDouble("ageMs").value_or(0), -1.0);
  EXPECT_FALSE(status.FindDict("area")->FindBool("open").value_or(true));
  std::string error;
  EXPECT_FALSE(CanCapturePage(nullptr));
  // A null window is refused at once, with a false result and an error text.
  EXPECT_FALSE(StartPageCapture(nullptr, kCaptureModeFull, nullptr, &error));
  EXPECT_EQ(error, "no_window");
}

// Numbers that are not finite become "0.000", so "nan" or "inf" never reaches the text.
TEST(ScreenshotScrollDeltaTest, FormatsThreeDecimals) {
  EXPECT_EQ(FormatScrollDelta(120), "120.000");
  EXPECT_EQ(FormatScrollDelta(-28.5), "-28.500");
  EXPECT_EQ(FormatScrollDelta(NAN), "0.000");
  EXPECT_EQ(FormatScrollDelta(INFINITY), "0.000");
}

}  // namespace
}  // namespace ixo_client
