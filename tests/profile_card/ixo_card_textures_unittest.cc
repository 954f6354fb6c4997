/*
 * Tests how a texture set is put together from foil, grain and seal pictures, each kept as a PNG
 * file in a cache folder. For each picture the builder first tries the file and renders only if it
 * is missing, does not decode or has the wrong size, and then writes the result back. The seal
 * picture is afterwards split into a shade and a shine plane with the bounds of what they cover.
 * The tests plant files in the folder and compare bytes to tell a read from a render.
 */
#include "ixo_card_textures.h"

#include "ixo_com_ptr.h"
#include "ixo_text_draw.h"

#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

class CardTexturesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GdiplusStartupOnce());
    // COM has to be initialised on this thread before the factory can be created. A repeated call
    // in the same mode returns S_FALSE, which also counts as success.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr,
                                           CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                           reinterpret_cast<void**>(factory_.put()))));
    // Neither folder exists at this point. BuildCardTextures creates them, while a test that
    // plants files before building has to create both itself, the parent first.
    cache_ = dir_.Child(L"IxoCardArtwork") + L"\\v1";
  }

  // Width and height of a PNG file, {0, 0} when it does not decode.
  std::pair<UINT, UINT> PngSize(const std::wstring& path) {
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT w = 0, h = 0;
    // The && matters: GetFrame is reached only when a decoder exists, and on either failure w and
    // h keep their zeros.
    if (SUCCEEDED(factory_->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand,
                                                      decoder.put())) &&
        SUCCEEDED(decoder->GetFrame(0, frame.put()))) {
      frame->GetSize(&w, &h);
    }
    return {w, h};
  }

  ixo_test::TempDir dir_;
  std::wstring cache_;
  ComPtr<IWICImagingFactory> factory_;
};

TEST_F(CardTexturesTest, BuildWritesThreeCacheFilesAndReadsThemBack) {
  // Texture 3 would be brushed, but the texture is the second number: 2 is guilloche, and ornament
  // 0 is lace. Palette 3 shows up in no file name, and the grain file depends on the size alone.
  const ProfileCardStyle style{3, 2, 0};
  auto first = BuildCardTextures(factory_.get(), cache_, style, 146, 211);
  ASSERT_TRUE(first);
  for (const wchar_t* name :
       {L"foil-guilloche-146x211.png", L"grain-146x211.png", L"seal-lace-146x211.png"}) {
    EXPECT_EQ(PngSize(cache_ + L"\\" + name), (std::pair<UINT, UINT>{146, 211})) << name;
  }
  // The file holds the buffer bytes unchanged.
  const CardPixels read_back = LoadOrRenderTexture(
      factory_.get(), cache_, L"foil-guilloche-146x211.png", 146, 211,
      [](int, int) -> CardPixels { return {}; });
  EXPECT_EQ(read_back, first->foil);

  // A cached file of the right size is trusted: a planted one is what the
  // next build uses.
  CardPixels red(146 * 211 * 4);
  // Sets bytes 2 and 3 of each pixel, red and alpha in BGRA order. Solid red is a picture the
  // guilloche renderer would not produce.
  for (size_t i = 0; i < red.size(); i += 4) {
    red[i + 2] = 255;
    red[i + 3] = 255;
  }
  ASSERT_TRUE(WritePngFile(factory_.get(), cache_ + L"\\foil-guilloche-146x211.png", red.data(),
                           146, 211));
  // Palette 0 instead of 3 still leads to the same files, so the planted foil is picked up.
  auto second = BuildCardTextures(factory_.get(), cache_, {0, 2, 0}, 146, 211);
  EXPECT_EQ(second->foil, red);
  EXPECT_EQ(second->grain, first->grain);
  EXPECT_EQ(second->sealShade, first->sealShade);
}

TEST_F(CardTexturesTest, CorruptOrWronglySizedCacheFilesAreRenderedAgainAndReplaced) {
  const ProfileCardStyle style{0, 4, 2};
  const std::wstring foil = cache_ + L"\\foil-diamond-120x174.png";
  const std::wstring seal = cache_ + L"\\seal-periodic-120x174.png";
  // With neither a factory nor a folder the set is purely rendered, which makes it the reference
  // for the rebuilt one.
  auto clean = BuildCardTextures(nullptr, L"", style, 120, 174);
  ASSERT_TRUE(clean);
  CreateDirectoryW(dir_.Child(L"IxoCardArtwork").c_str(), nullptr);
  CreateDirectoryW(cache_.c_str(), nullptr);
  // The text begins with a valid PNG signature, so a look at the first bytes would accept it; only
  // decoding shows that it is no picture.
  ixo_test::WriteFileBytes(foil, "\x89PNG\r\n\x1a\n this is not a picture");
  // This file does decode, but as 10 x 10 instead of 120 x 174, so it must be rejected by its
  // size.
  CardPixels small(10 * 10 * 4, 200);
  ASSERT_TRUE(WritePngFile(factory_.get(), seal, small.data(), 10, 10));

  auto rebuilt = BuildCardTextures(factory_.get(), cache_, style, 120, 174);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->foil, clean->foil);
  EXPECT_EQ(rebuilt->sealShade, clean->sealShade);
  EXPECT_EQ(rebuilt->sealShine, clean->sealShine);
  // The bad files must also be replaced on disk, or each later build would have to render again.
  EXPECT_EQ(PngSize(foil), (std::pair<UINT, UINT>{120, 174}));
  EXPECT_EQ(PngSize(seal), (std::pair<UINT, UINT>{120, 174}));
}

TEST_F(CardTexturesTest, PaletteNeverChangesTexturesAndNoneLeavesTheSealEmpty) {
  auto silver = BuildCardTextures(factory_.get(), cache_, {0, 1, 5}, 80, 116);
  auto gold = BuildCardTextures(factory_.get(), cache_, {7, 1, 5}, 80, 116);
  ASSERT_TRUE(silver && gold);
  EXPECT_EQ(silver->foil, gold->foil);
  EXPECT_EQ(silver->grain, gold->grain);
  // Each plane has one byte per pixel, so 80 x 116 gives 9280 bytes. The planes are present and
  // zero for the ornament none, not missing.
  EXPECT_EQ(silver->sealShade, std::vector<uint8_t>(80 * 116, 0));
  EXPECT_EQ(silver->sealShine, std::vector<uint8_t>(80 * 116, 0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(silver->sealBounds[i], 0);
  EXPECT_FALSE(ixo_test::FileExists(cache_ + L"\\seal-none-80x116.png"));
  EXPECT_TRUE(ixo_test::FileExists(cache_ + L"\\foil-waves-80x116.png"));
}

TEST_F(CardTexturesTest, EmptyCacheDirectoryReadsAndWritesNothing) {
  auto set = BuildCardTextures(factory_.get(), L"", {1, 0, 1}, 60, 87);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->foil.size(), 60u * 87 * 4);
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"IxoCardArtwork")));
  // The search covers the parent of the missing cache folder, where a stray picture would land if
  // an empty path were joined carelessly.
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((dir_.path() + L"\\*.png").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

TEST_F(CardTexturesTest, SealBoundsHoldExactlyTheCoveredPixels) {
  CardPixels seal(64 * 64 * 4, 0);
  for (size_t i = 3; i < seal.size(); i += 4) seal[i] = 255;
  // Pixel (10, 20) is number 20 * 64 + 10 = 1290, so its shine lies at byte 1290 * 4 + 1 = 5161.
  seal[(20 * 64 + 10) * 4 + 1] = 90;  // shine only at (10, 20)
  CreateDirectoryW(dir_.Child(L"IxoCardArtwork").c_str(), nullptr);
  CreateDirectoryW(cache_.c_str(), nullptr);
  ASSERT_TRUE(WritePngFile(factory_.get(), cache_ + L"\\seal-lotus-64x64.png", seal.data(), 64,
                           64));
  auto set = BuildCardTextures(factory_.get(), cache_, {0, 0, 1}, 64, 64);
  ASSERT_TRUE(set);
  // Left and top are inclusive, right and bottom exclusive, so the single pixel (10, 20) gives 10,
  // 20, 11, 21.
  EXPECT_EQ(set->sealBounds[0], 10);
  EXPECT_EQ(set->sealBounds[1], 20);
  EXPECT_EQ(set->sealBounds[2], 11);
  EXPECT_EQ(set->sealBounds[3], 21);
  EXPECT_EQ(set->sealShine[20 * 64 + 10], 90);
  EXPECT_EQ(set->sealShade[20 * 64 + 10], 0);
}

TEST_F(CardTexturesTest, GrainMultipliersDarkenByTheUncoveredShare) {
  EXPECT_EQ(GrainMultiplier(0, 0), 255);
  // The values fit 255 less 13 percent of the gap between the two arguments: a gap of 255 gives
  // 33.15, rounded to 33, and so 222. Equal arguments leave no gap and darken nothing.
  EXPECT_EQ(GrainMultiplier(255, 0), 222);
  EXPECT_EQ(GrainMultiplier(255, 255), 255);
  EXPECT_EQ(GrainMultiplier(100, 50), 255 - 7);  // 6.5 rounds away from zero
  EXPECT_EQ(BuildCardTextures(factory_.get(), cache_, {}, 9000, 10), nullptr);
  EXPECT_EQ(BuildCardTextures(factory_.get(), cache_, {}, 0, 10), nullptr);
}

}  // namespace
}  // namespace ixo_client
