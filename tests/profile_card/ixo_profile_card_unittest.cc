/*
 * Tests the profile card from its texts to the exported picture. The card object keeps style,
 * bounds, pointer and motion; Tick advances the motion by a clock, and Paint fetches finished
 * textures and draws a frame. The composition tests go below that object: layers hold mask, texts
 * and emblem, a face is composed from layers and textures, and a frame places the turned face and
 * its shadow inside a margin. Pictures are mostly compared with one another, so that a test shows
 * which input makes a difference.
 */
#include "ixo_profile_card.h"

#include "ixo_card_composition.h"
#include "ixo_identity.h"
#include "ixo_text_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

// Sixteen hex digits are the first 8 of the 32 digest bytes. An empty subject gives an empty id,
// not the digest of an empty string.
TEST(CardTextsTest, MemberIdIsTheDigestPrefixInLowercaseHex) {
  EXPECT_EQ(CardMemberId(""), "");
  // SHA-256("abc") = ba7816bf 8f01cfea ...
  EXPECT_EQ(CardMemberId("abc"), "ba7816bf8f01cfea");
  const std::string id = CardMemberId("auth0|5f1e2d3c");
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(CardTextsTest, JoinDateIsTheLocalYearAndMonth) {
  TIME_ZONE_INFORMATION west{};  // UTC-5, no daylight time
  // Windows defines UTC as local time plus Bias in minutes, so zones west of Greenwich have a
  // positive value.
  west.Bias = 300;
  TIME_ZONE_INFORMATION east{};  // UTC+1
  east.Bias = -60;
  struct Case {
    const char* text;
    const TIME_ZONE_INFORMATION* zone;
    const char* expected;
  };
  // A time with no suffix is taken as local already and keeps its month. With a suffix it is read
  // as UTC and converted: 00:30 on 1 May is 19:30 on 30 April at UTC-5, but 01:30 on 1 May at
  // UTC+1. The -07:00 case shows that the offset is ignored, since applying it would give 07:30
  // UTC, then 02:30 on 1 May, and so 2024.05.
  const Case cases[] = {
      {"2024-05-01T12:00:00", &west, "2024.05"},
      {"2024-05-01T00:30:00Z", &west, "2024.04"},
      {"2024-05-01T00:30:00Z", &east, "2024.05"},
      {"2024-05-01T00:30:00+02:00", &west, "2024.04"},  // offset digits are not applied
      {"2024-05-01T00:30:00.123-07:00", &west, "2024.04"},
      {"2024-05-01", &west, ""},
      {"2024/05/01T12:00:00Z", &west, ""},
      {"20x4-05-01T12:00:00Z", &west, ""},
      {"2024-05-01T1a:00:00", &west, ""},
      {"", &west, ""},
      // Digits outside the calendar are shown as read; a zone that cannot
      // convert them leaves them unconverted.
      {"2024-13-01T12:00:00", &west, "2024.13"},
      {"2024-99-01T12:00:00Z", &east, "2024.99"},
      {"2024-00-10T12:00:00", &west, "2024.00"},
      {"2024-12-01T12:00:00", &west, "2024.12"},
      {"2024-01-01T12:00:00", &west, "2024.01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CardJoinDateTextInZone(c.text, c.zone), c.expected) << c.text;
  }
  // This variant uses the zone of the machine, so the text has no suffix and the result is the
  // same everywhere.
  EXPECT_EQ(CardJoinDateText("1999-12-31T10:00:00"), "1999.12");
  int value = -1;
  // The arguments are start and count: three digits from index 1 are 123. The failing call asks
  // for two digits from index 1 of a text that ends after one.
  EXPECT_TRUE(ParseDigits("x123", 1, 3, &value));
  EXPECT_EQ(value, 123);
  EXPECT_FALSE(ParseDigits("12", 1, 2, &value));
}

TEST(CardTextsTest, ProposedFileNameReplacesWhatNoFileNameHolds) {
  EXPECT_EQ(ProposedCardFileName("A/B:C"), L"A_B_C.png");
  EXPECT_EQ(ProposedCardFileName(""), L"Ixo.png");
  // The tab becomes one underscore, and the seven characters after b become one each; runs are not
  // merged.
  EXPECT_EQ(ProposedCardFileName("a\tb*?\"<>|\\"), L"a_b_______.png");
  EXPECT_EQ(ProposedCardFileName("Zoë"), L"Zo\u00EB.png");
  // 255 characters of the name are kept, and .png adds four. With its terminating null the result
  // just fits the 260 characters of MAX_PATH.
  EXPECT_EQ(ProposedCardFileName(std::string(400, 'n')).size(), 259u);
}

class ProfileCardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GdiplusStartupOnce());
    // The card reads now_ through this pointer on each tick. now_ is declared before card_ and so
    // outlives it.
    card_.SetClockForTesting([this] { return now_; });
    card_.SetArtworkDirectory(dir_.Child(L"IxoCardArtwork"));
    card_.SetAccountTexts("Ada Lovelace", CardMemberId("subject-1"), "2024.05");
  }

  // Paints until the worker's texture set has arrived and a frame shows.
  void WaitForTextures(const RECT& rect) {
    const ULONGLONG end = GetTickCount64() + 60000;
    while (GetTickCount64() < end) {
      Paint(rect);
      if (!card_.frame_key().empty()) return;
      Sleep(20);
    }
    // FAIL returns from this helper only, so the calling test carries on after recording the
    // failure.
    FAIL() << "no texture set arrived";
  }
  // Paints over a white canvas; answers the canvas pixel at `probe`.
  COLORREF Paint(const RECT& rect, POINT probe = {0, 0}) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC, because a fresh memory DC holds a 1 x 1 monochrome
    // bitmap and would give a monochrome one.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 800);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, 800, 800};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    card_.Paint(dc, rect);
    const COLORREF pixel = GetPixel(dc, probe.x, probe.y);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixel;
  }

  ixo_test::TempDir dir_;
  // Microseconds: the steps of 16000 used below are 16 ms, about one frame at 60 Hz.
  uint64_t now_ = 1000000;
  IxoProfileCard card_;
};

TEST_F(ProfileCardTest, PointerSetsTheTiltTargetAndLeavingEasesBackToRest) {
  const RECT rect{100, 50, 392, 473};
  card_.SetPointer(POINT{100, 50}, true, rect);
  EXPECT_TRUE(card_.hovering());
  EXPECT_DOUBLE_EQ(card_.tilt_target_x(), -1);
  EXPECT_DOUBLE_EQ(card_.tilt_target_y(), -1);
  // The position in the rect is mapped to the range -1 to 1. Across, 146 / 292 * 2 - 1 is 0; down,
  // 211 / 423 * 2 - 1 is -1/423, because an odd height has no whole pixel in the middle.
  card_.SetPointer(POINT{246, 261}, true, rect);
  EXPECT_NEAR(card_.tilt_target_x(), 0, 1e-9);
  EXPECT_NEAR(card_.tilt_target_y(), -1.0 / 423, 1e-9);
  card_.SetPointer(POINT{392, 473}, true, rect);
  EXPECT_DOUBLE_EQ(card_.tilt_target_x(), 1);

  card_.SetAnimationsForTesting(true);
  card_.Tick();  // first tick only remembers the time
  EXPECT_EQ(card_.motion().introSeconds, 0);
  now_ += 1000000;  // a stalled timer advances by 1/15 s only
  card_.Tick();
  EXPECT_NEAR(card_.motion().introSeconds, 1.0 / 15, 1e-12);
  // A fifteenth of a second is four frames at 60 Hz, and each leaves 0.925 of the distance to the
  // target. From 0 towards 1 the tilt therefore reaches 1 - 0.925^4, about 0.268.
  EXPECT_NEAR(card_.motion().tiltX, 1 - std::pow(0.925, 4), 1e-12);
  card_.SetPointer(POINT{0, 0}, false, rect);
  EXPECT_FALSE(card_.hovering());
  // Shrinking by a factor alone would still leave a tiny tilt after 400 steps, so the exact zero
  // expected below means that the card snaps to rest. Without it the animation would go on for a
  // motion too small to see.
  for (int i = 0; i < 400 && card_.motion().tiltX != 0; ++i) {
    now_ += 16000;
    card_.Tick();
  }
  EXPECT_EQ(card_.motion().tiltX, 0);
  EXPECT_EQ(card_.motion().tiltY, 0);
  card_.RestartIntro();
  EXPECT_EQ(card_.motion().introSeconds, 0);
  // Restarting also forgets the time of the last tick, so this half second is not counted and the
  // intro begins at 0 again.
  now_ += 500000;
  card_.Tick();
  EXPECT_EQ(card_.motion().introSeconds, 0);
}

TEST_F(ProfileCardTest, WithAnimationsOffEveryFrameIsTheRestingCard) {
  card_.SetAnimationsForTesting(false);
  const RECT rect{40, 40, 186, 251};
  card_.SetStyle({4, 2, 0});
  card_.SetBounds(rect);
  EXPECT_FALSE(card_.IsAnimating());  // textures not there yet
  WaitForTextures(rect);
  card_.SetPointer(POINT{60, 60}, true, rect);
  now_ += 16000;
  card_.Tick();
  // The pointer is inside the card, yet with animations off it neither counts as hovering nor
  // tilts the card.
  EXPECT_FALSE(card_.hovering());
  EXPECT_GE(card_.motion().introSeconds, 1.7);
  EXPECT_FALSE(card_.IsAnimating());
  Paint(rect);
  // The key is built from the pose, so a resting card has a fixed one, whatever the clock or
  // pointer did before.
  EXPECT_EQ(card_.frame_key(), "0.0000|0.0000|1.0000|1.000|20");
}

TEST_F(ProfileCardTest, IntroAnimatesUntilItEndsAndAnUnchangedStyleRequestsNothing) {
  card_.SetAnimationsForTesting(true);
  const RECT rect{0, 0, 146, 211};
  card_.SetStyle({6, 5, 3});
  card_.SetBounds(rect);
  WaitForTextures(rect);
  const size_t cached = card_.textures()->textureCache.size();
  card_.SetStyle({6, 5, 3});
  EXPECT_TRUE(card_.textures()->pendingKeys.empty());
  EXPECT_TRUE(card_.IsAnimating());
  card_.RestartIntro();
  const std::string start_key = card_.frame_key();
  // 200 steps of 16 ms are 3.2 s, well past the end of the intro.
  for (int i = 0; i < 200; ++i) {
    now_ += 16000;
    card_.Tick();
  }
  EXPECT_FALSE(card_.IsAnimating());
  Paint(rect);
  EXPECT_NE(card_.frame_key(), start_key);
  const std::string resting = card_.frame_key();
  Paint(rect);
  // Painting again at rest keeps the key, and with it the frame already drawn.
  EXPECT_EQ(card_.frame_key(), resting);
  EXPECT_EQ(card_.textures()->textureCache.size(), cached);
}

TEST_F(ProfileCardTest, PreviousLookStaysWhileTheNewStyleIsBuilt) {
  card_.SetAnimationsForTesting(false);
  const RECT rect{20, 20, 166, 231};
  const POINT centre{93, 125};
  // The white canvas shows through, so Paint leaves the target untouched while there is no texture
  // set.
  EXPECT_EQ(Paint(rect, centre), RGB(255, 255, 255));  // nothing before textures
  card_.SetStyle({2, 3, 2});
  card_.SetBounds(rect);
  WaitForTextures(rect);
  const COLORREF before = Paint(rect, centre);
  EXPECT_NE(before, RGB(255, 255, 255));
  card_.SetStyle({2, 4, 3});  // new textures: a worker starts
  // The size in the key comes from the bounds: 166 - 20 = 146 by 231 - 20 = 211.
  ASSERT_EQ(card_.textures()->pendingKeys.count(CardTextureKey({2, 4, 3}, 146, 211)), 1u);
  EXPECT_EQ(Paint(rect, centre), before);
  const ULONGLONG end = GetTickCount64() + 60000;
  // Only Paint moves a finished set into the cache, so a loop that just slept would wait until the
  // time limit.
  while (!card_.textures()->textureCache.count(CardTextureKey({2, 4, 3}, 146, 211)) &&
         GetTickCount64() < end) {
    Sleep(20);
    Paint(rect, centre);
  }
  EXPECT_NE(Paint(rect, centre), before);
}

TEST(CardCompositionTest, RestingFaceIsStableMaskedAndHasNoGlint) {
  ASSERT_TRUE(GdiplusStartupOnce());
  std::unique_ptr<CardLayers> layers;
  ASSERT_TRUE(BuildCardLayers(&layers, 292, 423, {0, 2, 0}, "Ada", "", "2024.05"));
  // The result tells whether the layers were rebuilt: the same inputs give false and keep them,
  // and a changed text gives true.
  EXPECT_FALSE(BuildCardLayers(&layers, 292, 423, {0, 2, 0}, "Ada", "", "2024.05"));
  EXPECT_TRUE(BuildCardLayers(&layers, 292, 423, {0, 2, 0}, "Ada", "", ""));
  EXPECT_EQ(layers->margin, 40);
  EXPECT_EQ(layers->mask[0], 0);
  EXPECT_EQ(layers->mask[200 * 292 + 146], 255);
  // The first pixel of row 200 lies on the left edge, away from the rounded corners.
  EXPECT_EQ(layers->mask[200 * 292], 255);  // straight edges stay full
  EXPECT_GT(layers->emblemBounds[2], layers->emblemBounds[0]);
  auto textures = BuildCardTextures(nullptr, L"", {0, 2, 0}, 292, 423);
  const auto a = ComposeCardFace(*layers, *textures, CardPose{}, false);
  const auto b = ComposeCardFace(*layers, *textures, CardPose{}, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[3], 0);                         // the rounded corner is clear
  EXPECT_EQ(a[(200 * 292 + 146) * 4 + 3], 255);
  const auto tilted = ComposeCardFace(*layers, *textures, CardPose{0.3, 0.2, 1}, false);
  EXPECT_NE(a, tilted);
  const auto back = ComposeCardFace(*layers, *textures, CardPose{}, true);
  EXPECT_NE(a, back);

  CardMotion start;
  const auto empty = RenderCardFrame(*layers, *textures, 40, start, true, true);
  // The margin is added on both sides: 292 + 2 * 40 = 372 by 423 + 2 * 40 = 503.
  ASSERT_EQ(empty.size(), 372u * 503 * 4);
  EXPECT_EQ(empty, std::vector<uint8_t>(empty.size(), 0));  // fade 0: nothing yet
  CardMotion rest{2.0, 0, 0};
  const auto frame = RenderCardFrame(*layers, *textures, 40, rest, true, true);
  // Card coordinates move by the margin inside the frame, so this is the card pixel (146, 200).
  EXPECT_EQ(frame[((40 + 200) * 372 + 40 + 146) * 4 + 3], 255);
  // Row 473 is ten pixels below the lower edge of the card, in its middle column, where only the
  // shadow can leave any alpha.
  EXPECT_GT(frame[((40 + 423 + 10) * 372 + 186) * 4 + 3], 0);  // the shadow below
}

TEST(CardCompositionTest, BackSideCarriesNoTextsOrEmblemAndIsDarker) {
  ASSERT_TRUE(GdiplusStartupOnce());
  std::unique_ptr<CardLayers> named;
  std::unique_ptr<CardLayers> blank;
  ASSERT_TRUE(BuildCardLayers(&named, 146, 211, {5, 1, 1}, "Ada", "", "2024.05"));
  ASSERT_TRUE(BuildCardLayers(&blank, 146, 211, {5, 1, 1}, "", "", ""));
  auto textures = BuildCardTextures(nullptr, L"", {5, 1, 1}, 146, 211);
  const CardPose pose{0.2, -0.1, 1};
  // First shows that the texts do change the front; without that, equal backs would prove nothing.
  EXPECT_NE(ComposeCardFace(*named, *textures, pose, false),
            ComposeCardFace(*blank, *textures, pose, false));
  const auto back = ComposeCardFace(*named, *textures, pose, true);
  EXPECT_EQ(back, ComposeCardFace(*blank, *textures, pose, true));
  // The back is dimmed by a tenth: a pixel away from ink and seal is darker.
  const auto front_blank = ComposeCardFace(*blank, *textures, pose, false);
  const size_t centre = (100 * 146 + 73) * 4;
  for (int c = 0; c < 3; ++c) {
    // The front was already rounded to whole levels before it is scaled here, so the two may
    // differ by a little over one level.
    EXPECT_NEAR(back[centre + c], front_blank[centre + c] * 0.9, 1.5) << c;
  }
  // A quarter into the intro the card shows its back: only the back's
  // pixels land in the frame, so the name makes no difference there.
  const CardMotion turned{0.35, 0, 0};
  EXPECT_EQ(RenderCardFrame(*named, *textures, named->margin, turned, true, true),
            RenderCardFrame(*blank, *textures, blank->margin, turned, true, true));
  // At 1.2 s the front faces the viewer again, and the name must make a difference.
  const CardMotion later{1.2, 0, 0};
  EXPECT_NE(RenderCardFrame(*named, *textures, named->margin, later, true, true),
            RenderCardFrame(*blank, *textures, blank->margin, later, true, true));
}

TEST(CardCompositionTest, BlendTablesAndRampsHoldTheirDefiningValues) {
  const uint8_t* overlay = OverlayTable();
  const uint8_t* soft = SoftLightTable();
  // The tables are indexed by first value * 256 + second value. Overlay leaves a first value of 0
  // or 255 unchanged, whatever the second one is.
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(overlay[255 * 256 + b], 255);
    EXPECT_EQ(overlay[b], 0);
  }
  // The neutral second value for soft light is half of 255, which is no whole number; 128 lies
  // just above it, so a difference of one level is allowed.
  for (int a = 0; a < 256; ++a) EXPECT_LE(std::abs(soft[a * 256 + 128] - a), 1) << a;
  const auto& ramp = FoilRamp();
  ASSERT_EQ(ramp.size(), 14u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(ramp[i].alpha, ramp[13 - i].alpha);
    // The 14 stops mirror each other around 0.39: a stop and its partner from the other end share
    // their alpha, and their positions add up to 0.78.
    EXPECT_NEAR(ramp[i].position + ramp[13 - i].position, 0.78, 1e-9);
  }
  // The margin grows with the card: 40 at a width of 292, and 80 at twice that.
  EXPECT_EQ(CardShadowMargin(RECT{0, 0, 584, 846}), 80);
  std::vector<uint8_t> plane(9, 0);
  plane[4] = 90;
  BoxBlurBytes(&plane, 3, 3, 1);
  EXPECT_EQ(plane[4], 10);  // 90 spread over 3 x 3
}

// The exported file as ImageMagick reads it. identify writes beside the
// answer and renames it when done, so a slow machine is waited for.
std::string IdentifyPng(const std::wstring& unix_path) {
  const std::wstring out = L"/tmp/ixo-identify-" + ixo_test::ProcessTag();
  // The semicolon lets mv run even if identify fails, and 2>&1 puts the error text into the
  // answer, so a failure shows up in the comparison instead of as a timeout.
  if (!ixo_test::RunUnixShell(L"/usr/bin/identify -format '%wx%h %m' " + unix_path + L" > " +
                              out + L".part 2>&1; mv " + out + L".part " + out)) {
    return "identify did not start";
  }
  // Z: is the drive under which Wine shows the Unix root, so both sides reach the same file by
  // their own kind of path.
  std::wstring windows = L"Z:" + out;
  for (wchar_t& c : windows) {
    if (c == L'/') c = L'\\';
  }
  const ULONGLONG end = GetTickCount64() + 60000;
  while (!ixo_test::FileExists(windows) && GetTickCount64() < end) Sleep(50);
  const std::string text = ixo_test::ReadFileBytes(windows);
  // The name is the same for every call in this process, so an answer left behind would be taken
  // for the next one.
  DeleteFileW(windows.c_str());
  return text;
}

TEST_F(ProfileCardTest, ExportWritesA1168By1692PngOnTheBackdrop) {
  card_.SetStyle({6, 0, 4});
  const std::wstring unix_path =
      L"/tmp/ixo-card-export-" + ixo_test::ProcessTag() + L".png";
  std::wstring path = L"Z:" + unix_path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  const COLORREF backdrop = CardExportBackdrop(card_.style());
  // No bounds were set and nothing was painted: the export builds its own textures at 584 x 846.
  ASSERT_TRUE(card_.ExportPngToPath(path, backdrop));
  EXPECT_EQ(IdentifyPng(unix_path), "1168x1692 PNG");
  EXPECT_EQ(ixo_test::PngPixel(path, 5, 5), RGB(0x47, 0x1D, 0x19));
  // The card is centred at half the size of the picture, so it spans columns 292 to 875. Column
  // 291 is the last one before it and 877 lies just past it. Both hold the exact backdrop, so no
  // shadow is drawn there.
  EXPECT_EQ(ixo_test::PngPixel(path, 291, 800), RGB(0x47, 0x1D, 0x19));
  EXPECT_NE(ixo_test::PngPixel(path, 584, 846), RGB(0x47, 0x1D, 0x19));
  EXPECT_NE(ixo_test::PngPixel(path, 300, 846), RGB(0x47, 0x1D, 0x19));
  EXPECT_EQ(ixo_test::PngPixel(path, 877, 846), RGB(0x47, 0x1D, 0x19));
  EXPECT_TRUE(ixo_test::FileExists(dir_.Child(L"IxoCardArtwork") +
                                   L"\\v1\\foil-arcs-584x846.png"));
  const std::wstring kept = ixo_test::ExeDir() + L"\\profile_card_export.png";
  // The copy beside the test program remains after the temporary file is deleted.
  CopyFileW(path.c_str(), kept.c_str(), FALSE);
  DeleteFileW(path.c_str());
  // A missing folder makes the export return false; it is not created.
  EXPECT_FALSE(card_.ExportPngToPath(L"Z:\\no\\such\\directory\\card.png", 0));
}

// The user's chosen file is replaced whole, never written into: a second name
// of the old file (a hard link) still reads the old bytes afterwards, and no
// temporary is left beside it.
TEST_F(ProfileCardTest, ExportReplacesTheChosenFileWholeInsteadOfWritingIntoIt) {
  const std::wstring folder = dir_.Child(L"pictures");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring path = folder + L"\\card.png";
  const std::wstring second = folder + L"\\second-name.png";
  const std::string old_bytes = "the picture the user had before";
  ixo_test::WriteFileBytes(path, old_bytes);
  // Both names now lead to the same data, so writing into the file through one would show through
  // the other. Replacing the file only moves the first name to new data.
  ASSERT_TRUE(CreateHardLinkW(second.c_str(), path.c_str(), nullptr));
  ASSERT_TRUE(card_.ExportPngToPath(path, CardExportBackdrop(card_.style())));
  // The first byte of a PNG file is 0x89, and the three letters follow it.
  EXPECT_EQ(ixo_test::ReadFileBytes(path).substr(1, 3), "PNG");
  EXPECT_EQ(ixo_test::PngPixel(path, 5, 5), CardExportBackdrop(card_.style()));
  EXPECT_TRUE(ixo_test::ReadFileBytes(second) == old_bytes) << "the old file was written into";
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  // The order in which a folder is listed depends on the file system, so the names are sorted
  // before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"card.png", L"second-name.png"}));
}

}  // namespace
}  // namespace ixo_client
