// The feedback outbox's file routines and machine facts: safe unique names,
// MIME types, job-relative paths, replacing writes, tree deletion, registry
// strings, JPEG re-encoding within a limit, thumbnails and the clipboard.
#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_com_ptr.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_media.h"
#include "ixo_feedback_test_support.h"

namespace ixo_client {
namespace {

// Each test calls one group of helpers on real files, registry values, pictures or clipboard
// contents and checks the exact result. The fixture enters a single-threaded COM apartment before
// a test body and leaves it afterwards, because the imaging checks create a WIC factory with
// CoCreateInstance. gtest builds a new fixture for each test, so the names and folders one test
// leaves in its `temp_` member do not feed into the next. Pictures come from WritePng, and
// DecodedSize reads back what the JPEG encoder wrote.
class FeedbackFilesTest : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }
  ixo_test::TempDir temp_;
};

TEST_F(FeedbackFilesTest, UniqueNamesAreSafeAndNumberedBeforeTheLowerCaseExtension) {
  ixo_test::WriteFileBytes(temp_.Child(L"shot.png"), "1");
  ixo_test::WriteFileBytes(temp_.Child(L"Report.PDF"), "1");
  // With 2 already taken, log.txt has to move on to log-3.txt. The number is searched for on disk,
  // not assumed.
  ixo_test::WriteFileBytes(temp_.Child(L"log-2.txt"), "1");
  ixo_test::WriteFileBytes(temp_.Child(L"log.txt"), "1");
  // A directory occupies a name just as a file does. Having no extension, "folder" gets its number
  // at the very end.
  CreateDirectoryW(temp_.Child(L"folder").c_str(), nullptr);
  struct Case {
    std::wstring name;
    std::wstring unique;
  };
  // The two rows that expect "attachment" agree only because the call works out a name without
  // creating the file; otherwise the second would be attachment-2. Each forbidden character or
  // control character becomes one dash: in the path row the colon and backslash give "c--evil",
  // and the slashes around ".." become dashes too, so the result is a single path component.
  const std::vector<Case> cases = {
      {L"shot.png", L"shot-2.png"},
      {L"Report.PDF", L"Report-2.pdf"},
      {L"log.txt", L"log-3.txt"},
      {L"folder", L"folder-2"},
      {L"...", L"attachment"},
      {L"", L"attachment"},
      {L"  name. . ", L"name"},
      {L"a<b>.txt", L"a-b-.txt"},
      {L"c:\\evil/../x|y?.png", L"c--evil-..-x-y-.png"},
      {L"tab\there.txt", L"tab-here.txt"},
      {L"fresh.png", L"fresh.png"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeUniqueFileName(c.name, temp_.path()), c.unique) << c.name.c_str();
  }
}

TEST_F(FeedbackFilesTest, TypesExtensionsAndRelativePaths) {
  EXPECT_EQ(MimeTypeForPath(L"C:\\x\\Report.PDF"), "application/pdf");
  EXPECT_EQ(MimeTypeForPath(L"C:\\x\\shot.JPEG"), "image/jpeg");
  EXPECT_EQ(MimeTypeForPath(L"C:\\x\\notes"), "application/octet-stream");
  // The only dot is in the folder name, so the file has no extension and gets the fallback type.
  EXPECT_EQ(MimeTypeForPath(L"C:\\dir.old\\notes"), "application/octet-stream");
  EXPECT_EQ(MimeTypeForPath(L"C:\\x\\data.ixo-unknown-kind"), "application/octet-stream");
  EXPECT_EQ(LowercaseExtension(L"archive.tar.GZ"), L".gz");
  // A leading dot counts as the start of an extension here, unlike
  // std::filesystem::path::extension(), which returns an empty one for ".profile".
  EXPECT_EQ(LowercaseExtension(L".profile"), L".profile");
  EXPECT_EQ(LowercaseExtension(L"name."), L".");
  EXPECT_EQ(LowercaseExtension(L"C:\\dir.old/notes"), L"");
  // The root matches regardless of letter case, the remainder keeps its own case, and backslashes
  // turn into forward slashes.
  EXPECT_EQ(RelativePathUtf8(L"C:\\Users\\U\\job\\images\\a.png", L"c:\\users\\u\\job"),
            "images/a.png");
  // A path outside the root is reduced to its file name, so no other folder names end up in the
  // result.
  EXPECT_EQ(RelativePathUtf8(L"C:\\Users\\U\\job\\images\\a.png", L"D:\\other"), "a.png");
  EXPECT_EQ(RelativePathUtf8(L"C:\\job", L"C:\\job"), "job");
  EXPECT_EQ(RelativePathUtf8(L"C:\\job\\\x00fc.png", L"C:\\job"), "\xc3\xbc.png");
  EXPECT_EQ(TrimSpacesAndNewlines(" \t\r\nA\n\n B \r\n"), "A\n\n B");
  EXPECT_EQ(TrimSpacesAndNewlines(" \t\r\n"), "");
  EXPECT_EQ(JoinPath(L"C:\\a", L"b"), L"C:\\a\\b");
  EXPECT_EQ(JoinPath(L"C:\\a\\", L"b"), L"C:\\a\\b");
  // Only a trailing backslash counts as a separator already present; after a forward slash another
  // one is still added.
  EXPECT_EQ(JoinPath(L"C:\\a/", L"b"), L"C:\\a/\\b");
}

TEST_F(FeedbackFilesTest, ReplacingWritesTreesAndListings) {
  const std::wstring deep = temp_.Child(L"a\\b\\c");
  ASSERT_TRUE(CreateDirectoryTree(deep));
  // Creating a tree that already exists must succeed too, so callers need not check first.
  ASSERT_TRUE(CreateDirectoryTree(deep));
  const std::wstring file = deep + L"\\manifest.json";
  ASSERT_TRUE(WriteFileReplacing(file, "old"));
  ASSERT_TRUE(WriteFileReplacing(file, "new"));
  EXPECT_EQ(ixo_test::ReadFileBytes(file), "new");
  EXPECT_FALSE(ixo_test::FileExists(file + L".tmp"));
  ixo_test::WriteFileBytes(temp_.Child(L"a\\b\\z.txt"), "z");
  ixo_test::WriteFileBytes(temp_.Child(L"a\\b\\B.txt"), "b");
  // z.txt was written first, yet B.txt is listed first: entries come back by name. The subfolder c
  // is left out, because false asks for files.
  EXPECT_EQ(ListDirectoryEntries(temp_.Child(L"a\\b"), false),
            (std::vector<std::wstring>{L"B.txt", L"z.txt"}));
  EXPECT_EQ(ListDirectoryEntries(temp_.Child(L"a\\b"), true), (std::vector<std::wstring>{L"c"}));
  // DeleteFileW refuses a file with the read-only attribute, so the tree deletion has to deal with
  // the attribute or a/b would stay behind.
  SetFileAttributesW(temp_.Child(L"a\\b\\z.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  DeleteDirectoryTree(temp_.Child(L"a"));
  EXPECT_EQ(GetFileAttributesW(temp_.Child(L"a").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(ListDirectoryEntries(temp_.Child(L"a"), false).empty());
}

TEST_F(FeedbackFilesTest, RegistryStringsAreReadOnlyWhenTheyAreShortStrings) {
  const wchar_t kKey[] = L"Software\\IxoFeedbackTest";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::wstring name = L"Ma\x00efker";
  // 300 characters are more than the reader accepts. The expected answer is an empty string, not a
  // shortened value.
  const std::wstring long_value(300, L'x');
  const DWORD number = 7;
  // The size is in bytes and includes the terminator: six characters plus one, times two, is 14.
  RegSetValueExW(key, L"Maker", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                 static_cast<DWORD>((name.size() + 1) * 2));
  RegSetValueExW(key, L"Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(long_value.c_str()),
                 static_cast<DWORD>((long_value.size() + 1) * 2));
  RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                 sizeof(number));
  RegCloseKey(key);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Maker"), "Ma\xc3\xafker");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Long"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Number"), "");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, L"Absent"), "");
  // The EXPECT checks above do not end the test when they fail, so the key is removed in that case
  // as well.
  RegDeleteTreeW(HKEY_CURRENT_USER, kKey);

  // No engine library in a test program.
  EXPECT_EQ(EngineFileVersion(), "");
  // RtlGetVersion reports the real system version, whereas GetVersionEx depends on the program's
  // manifest. ntdll.dll is loaded in every process, so GetModuleHandleW is enough to find it.
  RTL_OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  auto get_version = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(get_version, nullptr);
  get_version(&info);
  const std::string numbers = "Windows " + std::to_string(info.dwMajorVersion) + "." +
                              std::to_string(info.dwMinorVersion) + "." +
                              std::to_string(info.dwBuildNumber);
  const std::string display = ReadRegistryString(
      HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"DisplayVersion");
  // The parenthesis appears only if DisplayVersion can be read; without it the numbers stand
  // alone.
  EXPECT_EQ(WindowsVersionString(), display.empty() ? numbers : numbers + " (" + display + ")");
}

void WritePng(const std::wstring& path, UINT w, UINT h, bool noise) {
  ixo_test::WriteFileBytes(path, ixo_feedback_test::MakePng(w, h, noise));
}

// Succeeds only if every step does, and a container other than JPEG counts as failure. A true
// result therefore vouches for the format as well as the size.
bool DecodedSize(const std::wstring& path, UINT* w, UINT* h) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  GUID format = {};
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.put()))) &&
         SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand,
                                                      decoder.put())) &&
         SUCCEEDED(decoder->GetContainerFormat(&format)) &&
         IsEqualGUID(format, GUID_ContainerFormatJpeg) &&
         SUCCEEDED(decoder->GetFrame(0, frame.put())) && SUCCEEDED(frame->GetSize(w, h));
}

TEST_F(FeedbackFilesTest, ScreenshotsAreReencodedAsJpegWithinTheLimitOrNotAtAll) {
  const std::wstring source = temp_.Child(L"shot.png");
  WritePng(source, 3000, 2000, /*noise=*/true);
  const std::string png = ixo_test::ReadFileBytes(source);

  // Roomy: the first attempt (unscaled, best quality) fits.
  const std::wstring roomy = temp_.Child(L"roomy.jpg");
  ASSERT_TRUE(CompressImageToJpegFile(source, static_cast<int64_t>(png.size()) * 4, roomy));
  UINT w = 0, h = 0;
  ASSERT_TRUE(DecodedSize(roomy, &w, &h));
  EXPECT_EQ(w, 3000u);
  EXPECT_EQ(h, 2000u);
  const int64_t full = static_cast<int64_t>(ixo_test::ReadFileBytes(roomy).size());

  // Tight: below what the full size gives, so the image shrinks to fit.
  const std::wstring tight = temp_.Child(L"tight.jpg");
  // The limit comes from the size just measured, so it stays well below the full-size result
  // whatever the encoder produces for this noise.
  const int64_t limit = full / 6;
  ASSERT_TRUE(CompressImageToJpegFile(source, limit, tight));
  EXPECT_LE(static_cast<int64_t>(ixo_test::ReadFileBytes(tight).size()), limit);
  ASSERT_TRUE(DecodedSize(tight, &w, &h));
  EXPECT_LT(w, 3000u);
  // 3000 / 2000 is 1.5. The tolerance covers rounding to whole pixels: 1000 x 667, for instance,
  // gives 1.499.
  EXPECT_NEAR(static_cast<double>(w) / h, 1.5, 0.01);

  // Impossible: nothing fits, no file.
  const std::wstring none = temp_.Child(L"none.jpg");
  EXPECT_FALSE(CompressImageToJpegFile(source, 100, none));
  EXPECT_FALSE(ixo_test::FileExists(none));
  // The limit of 1048576 bytes is not what fails here; the source file does not exist.
  EXPECT_FALSE(CompressImageToJpegFile(temp_.Child(L"absent.png"), 1 << 20, none));
}

TEST_F(FeedbackFilesTest, ThumbnailsCoverTheBoxAndCropTheCentre) {
  const std::wstring source = temp_.Child(L"wide.png");
  WritePng(source, 400, 200, /*noise=*/false);
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(DecodeImageThumbnail(source, "", 100, 100, &pixels));
  // Four bytes a pixel and no padding between rows: 100 * 100 * 4 = 40000.
  ASSERT_EQ(pixels.size(), 100u * 100 * 4);
  // Scaled to 200 x 100 and cut at x 50: the left half red, the right blue.
  const uint8_t* left = &pixels[(50 * 100 + 10) * 4];
  const uint8_t* right = &pixels[(50 * 100 + 90) * 4];
  // Bytes run blue, green, red, so index 2 is red. Column 10 of the box is x 60 of the scaled
  // picture and x 120 of the source, left of the border at 200; column 90 is source x 280, right
  // of it.
  EXPECT_GT(left[2], 200);
  EXPECT_LT(left[0], 50);
  EXPECT_GT(right[0], 200);
  EXPECT_LT(right[2], 50);
  // The same from the encoded bytes.
  std::vector<uint8_t> from_bytes;
  ASSERT_TRUE(DecodeImageThumbnail(L"", ixo_test::ReadFileBytes(source), 100, 100, &from_bytes));
  EXPECT_EQ(from_bytes, pixels);
  EXPECT_FALSE(DecodeImageThumbnail(source, "", 0, 100, &pixels));
  EXPECT_FALSE(DecodeImageThumbnail(L"", "not an image", 10, 10, &pixels));
}

TEST_F(FeedbackFilesTest, TheClipboardsBitmapBecomesAPngAndTextIsNotAnImage) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const wchar_t kText[] = L"just text";
  // The clipboard requires movable global memory. Once SetClipboardData succeeds the system owns
  // the block, so it is not freed here.
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof(kText));
  memcpy(GlobalLock(text), kText, sizeof(kText));
  GlobalUnlock(text);
  SetClipboardData(CF_UNICODETEXT, text);
  CloseClipboard();
  std::string png;
  EXPECT_FALSE(PasteClipboardImageAsPng(&png));
  EXPECT_TRUE(png.empty());

  HDC screen = GetDC(nullptr);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would give a
  // bitmap without colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 32);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 64, 32};
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(dc, &all, green);
  DeleteObject(green);
  // Takes the bitmap out of the DC before the DC is deleted and the clipboard becomes the bitmap's
  // owner.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, bitmap);
  CloseClipboard();
  ASSERT_TRUE(PasteClipboardImageAsPng(&png));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(DecodeImageThumbnail(L"", png, 64, 32, &pixels));
  // The box equals the bitmap's size, so nothing is scaled or cut. Row 16, column 32 starts at
  // byte 4224; the next byte is green, filled with 200, and the one after is red, filled with 0.
  EXPECT_GT(pixels[(16 * 64 + 32) * 4 + 1], 150);
  EXPECT_LT(pixels[(16 * 64 + 32) * 4 + 2], 50);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

}  // namespace
}  // namespace ixo_client
