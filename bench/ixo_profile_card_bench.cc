// Times the profile card on the software path at the first-run window's card
// sizes (96 and 144 DPI): how long the UI thread spends asking for textures
// (the build runs on a worker), then every frame of the intro and of a
// pointer tilt, each a Tick and a Paint into a memory DC, and a digest of
// every painted frame's pixels, which a faster path must leave unchanged. Run
// by hand:
// out/x64/bench/ixo_profile_card_bench.exe
#include "ixo_profile_card.h"
#include "ixo_text_draw.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

using namespace ixo_client;

namespace {

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("  %-22s frames %3zu  mean %6.2f ms  median %6.2f ms  p95 %6.2f ms  max %6.2f ms\n",
              what, times.size(), sum / times.size(), times[times.size() / 2],
              times[times.size() * 95 / 100], times.back());
}

// FNV-1a over the bitmap's pixels, folded into `digest`.
void Fold(HDC dc, HBITMAP bitmap, int width, int height, uint64_t* digest) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  for (uint8_t b : pixels) *digest = (*digest ^ b) * 1099511628211ull;
}

void Run(int width, int height) {
  IxoProfileCard card;
  uint64_t now = 1000000;
  card.SetClockForTesting([&now] { return now; });
  card.SetAnimationsForTesting(true);
  card.SetAccountTexts("Grace Hopper", CardMemberId("bench"), "2024.05");
  card.SetStyle({4, 2, 0});
  const RECT rect{100, 100, 100 + width, 100 + height};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width + 400, height + 400);
  HGDIOBJ old = SelectObject(dc, bitmap);

  const double request_start = NowMs();
  card.SetBounds(rect);
  const double request_ms = NowMs() - request_start;
  const double build_start = NowMs();
  while (!card.IsAnimating()) Sleep(5);
  std::printf("%d x %d: UI thread in the texture request %.2f ms; worker build %.0f ms\n", width,
              height, request_ms, NowMs() - build_start);

  // One frame as the window's 16 ms timer drives it: a tick, then a paint.
  auto frame_ms = [&] {
    now += 16667;
    const double start = NowMs();
    card.Tick();
    card.Paint(dc, rect);
    return NowMs() - start;
  };
  uint64_t digest = 14695981039346656037ull;
  card.RestartIntro();
  card.Tick();
  std::vector<double> intro;
  while (card.IsAnimating()) {
    intro.push_back(frame_ms());
    Fold(dc, bitmap, width + 400, height + 400, &digest);
  }
  Report("intro", intro);

  std::vector<double> tilt;
  card.SetPointer(POINT{rect.right - 10, rect.bottom - 10}, true, rect);
  for (int i = 0; i < 60; ++i) {
    tilt.push_back(frame_ms());
    Fold(dc, bitmap, width + 400, height + 400, &digest);
  }
  Report("pointer tilt", tilt);
  std::printf("  pixels of every frame: digest %016llx\n", static_cast<unsigned long long>(digest));

  std::vector<double> resting;
  card.SetPointer(POINT{0, 0}, false, rect);
  while (card.IsAnimating()) {
    now += 16667;
    card.Tick();
    card.Paint(dc, rect);
  }
  for (int i = 0; i < 30; ++i) {
    const double start = NowMs();
    card.Paint(dc, rect);
    resting.push_back(NowMs() - start);
  }
  Report("resting (cached)", resting);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

int main() {
  if (!GdiplusStartupOnce()) return 1;
  Run(292, 423);
  Run(438, 635);
  return 0;
}
