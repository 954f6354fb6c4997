#include "ixo_card_flight.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "ixo_card_flight_thread.h"
#include "ixo_frame_clock.h"
#include "ixo_layer_window.h"

namespace ixo_client {
namespace {

constexpr wchar_t kCardClass[] = L"IxoCardFlight";
constexpr wchar_t kReceiverClass[] = L"IxoCardFlightReceiver";
constexpr int kMinTarget = 8;
constexpr int kMinLevelWidth = 96;
constexpr double kHalftoneLimit = 1200000.0;

std::atomic<int> g_next_id{0};

int NextId() { return g_next_id.fetch_add(1) + 1; }

int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

int ShadowMargin(const IxoCardFlight::Look& look) {
  return look.shadowOpacity > 0 ? std::max(0, look.shadowExtent) : 0;
}

bool ScrimActive(const IxoCardFlight::Look& look, bool flyIn) {
  return !flyIn && look.scrimOpacity > 0 && look.scrimRect.right > look.scrimRect.left &&
         look.scrimRect.bottom > look.scrimRect.top;
}

BYTE AlphaByte(double alpha) {
  return static_cast<BYTE>(std::trunc(std::clamp(alpha, 0.0, 1.0) * 255 + 0.5));
}

struct FlightCard {
  int id = 0;
  HWND window = nullptr;
  bool flyIn = true;
  RECT start{};
  RECT target{};
  IxoCardFlight::Look look;
  IxoCardFlight::Done onDone;
  IxoCardFlight::Frame onFrame;
  double startMs = 0;
  bool done = false;
  bool hold = false;
  bool held = false;
  HDC snapDc = nullptr;
  HBITMAP snapBitmap = nullptr;
  HGDIOBJ snapPrevious = nullptr;
  std::vector<std::unique_ptr<DibCanvas>> levels;
  DibCanvas work;
  int margin = 0;
  RECT lastFrame{};
  double lastAlpha = 0;

  bool scrim() const { return ScrimActive(look, flyIn); }

  void ReleaseSnapshot() {
    if (snapDc) {
      if (snapPrevious) SelectObject(snapDc, snapPrevious);
      DeleteDC(snapDc);
    }
    if (snapBitmap) DeleteObject(snapBitmap);
    snapDc = nullptr;
    snapBitmap = nullptr;
    snapPrevious = nullptr;
  }

  ~FlightCard() {
    ReleaseSnapshot();
    for (auto& level : levels) ReleaseDibCanvas(level.get());
    ReleaseDibCanvas(&work);
    if (window && IsWindow(window)) DestroyWindow(window);
  }
};

struct ThreadFlights {
  std::vector<std::unique_ptr<FlightCard>> cards;
  int subscription = 0;
};

ThreadFlights& Flights() {
  // Leaked on purpose: the frame clock of the thread may still call in at exit.
  static thread_local ThreadFlights* flights = new ThreadFlights();
  return *flights;
}

bool StretchBltKeepsAlpha() {
  static const bool keeps = [] {
    DibCanvas from;
    DibCanvas to;
    CreateDibCanvas(&from, 4, 4);
    CreateDibCanvas(&to, 2, 2);
    bool result = false;
    if (from.pixels && to.pixels) {
      std::fill(from.pixels, from.pixels + 16, 0x40102030u);
      SetStretchBltMode(to.dc, COLORONCOLOR);
      StretchBlt(to.dc, 0, 0, 2, 2, from.dc, 0, 0, 4, 4, SRCCOPY);
      GdiFlush();
      result = to.pixels[0] == 0x40102030u;
    }
    ReleaseDibCanvas(&from);
    ReleaseDibCanvas(&to);
    return result;
  }();
  return keeps;
}

double SignedDistance(double px, double py, double halfW, double halfH, double r) {
  const double qx = std::abs(px) - (halfW - r);
  const double qy = std::abs(py) - (halfH - r);
  double d;
  if (qx <= 0 && qy <= 0) {
    d = std::max(qx, qy);
  } else {
    const double ax = std::max(qx, 0.0);
    const double ay = std::max(qy, 0.0);
    d = std::sqrt(ax * ax + ay * ay);
  }
  return d - r;
}

void RenderCard(DibCanvas* canvas, const RECT& canvasRect, const RECT& card, FlightCard& flight) {
  if (flight.snapDc) {
    const int w = Width(card);
    const int h = Height(card);
    const bool full = w == Width(flight.target) && h == Height(flight.target);
    const bool halftone = !full && static_cast<double>(w) * h < kHalftoneLimit;
    SetStretchBltMode(canvas->dc, halftone ? HALFTONE : COLORONCOLOR);
    if (halftone) SetBrushOrgEx(canvas->dc, 0, 0, nullptr);
    StretchBlt(canvas->dc, card.left - canvasRect.left, card.top - canvasRect.top, w, h,
               flight.snapDc, 0, 0, Width(flight.target), Height(flight.target), SRCCOPY);
    GdiFlush();
  }
  RenderCardFlightPixels(canvas->pixels, canvas->width, canvas->height,
                         POINT{canvasRect.left, canvasRect.top}, card, flight.target, flight.look,
                         flight.snapDc != nullptr, flight.scrim());
}

void Halve(const DibCanvas& from, DibCanvas* to) {
  for (int y = 0; y < to->height; ++y) {
    const int y0 = std::min(y * 2, from.height - 1);
    const int y1 = std::min(y * 2 + 1, from.height - 1);
    for (int x = 0; x < to->width; ++x) {
      const int x0 = std::min(x * 2, from.width - 1);
      const int x1 = std::min(x * 2 + 1, from.width - 1);
      const uint32_t p[4] = {from.pixels[y0 * from.width + x0], from.pixels[y0 * from.width + x1],
                             from.pixels[y1 * from.width + x0], from.pixels[y1 * from.width + x1]};
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (uint32_t v : p) sum += (v >> shift) & 0xFF;
        out |= ((sum + 2) / 4) << shift;
      }
      to->pixels[y * to->width + x] = out;
    }
  }
}

void PresentFrame(FlightCard& card, const RECT& frame, double alpha) {
  if (!card.window || !IsWindow(card.window)) return;
  const BYTE alphaByte = AlphaByte(alpha);
  card.lastFrame = frame;
  card.lastAlpha = alpha;
  if (!card.levels.empty()) {
    const double s = static_cast<double>(Width(frame)) / std::max(1, Width(card.target));
    const DibCanvas& first = *card.levels.front();
    const int wantW = std::min(first.width, std::max(1, RoundHalfAway(first.width * s)));
    const int wantH = std::min(first.height, std::max(1, RoundHalfAway(first.height * s)));
    const DibCanvas* level = card.levels.front().get();
    for (auto it = card.levels.rbegin(); it != card.levels.rend(); ++it) {
      if ((*it)->width >= wantW && (*it)->height >= wantH) {
        level = it->get();
        break;
      }
    }
    if (StretchBltKeepsAlpha()) {
      SetStretchBltMode(card.work.dc, COLORONCOLOR);
      StretchBlt(card.work.dc, 0, 0, wantW, wantH, level->dc, 0, 0, level->width, level->height,
                 SRCCOPY);
    } else {
      for (int y = 0; y < wantH; ++y) std::fill_n(card.work.pixels + y * card.work.width, wantW, 0u);
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      GdiAlphaBlend(card.work.dc, 0, 0, wantW, wantH, level->dc, 0, 0, level->width,
                    level->height, blend);
    }
    GdiFlush();
    POINT position{RoundHalfAway(frame.left - s * card.margin),
                   RoundHalfAway(frame.top - s * card.margin)};
    SIZE size{wantW, wantH};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, alphaByte, AC_SRC_ALPHA};
    UpdateLayeredWindow(card.window, nullptr, &position, &size, card.work.dc, &source, 0, &blend,
                        ULW_ALPHA);
  } else {
    const int m = ShadowMargin(card.look);
    RECT canvasRect = card.scrim() ? card.look.scrimRect
                                   : RECT{frame.left - m, frame.top - m, frame.right + m,
                                          frame.bottom + m};
    DibCanvas canvas;
    CreateDibCanvas(&canvas, Width(canvasRect), Height(canvasRect));
    if (canvas.pixels) {
      RenderCard(&canvas, canvasRect, frame, card);
      POINT position{canvasRect.left, canvasRect.top};
      (void)canvas.PushToLayeredWindow(card.window, &position, alphaByte);
    }
    ReleaseDibCanvas(&canvas);
  }
  if (!IsWindowVisible(card.window)) ShowWindow(card.window, SW_SHOWNOACTIVATE);
}

void PrepareCard(FlightCard& card, const RECT& first, double alpha) {
  if (!card.scrim()) {
    const int m = ShadowMargin(card.look);
    auto level = std::make_unique<DibCanvas>();
    const int w = Width(card.target) + 2 * m;
    const int h = Height(card.target) + 2 * m;
    CreateDibCanvas(level.get(), w, h);
    CreateDibCanvas(&card.work, w, h);
    if (level->pixels && card.work.pixels) {
      const RECT canvasRect{card.target.left - m, card.target.top - m, card.target.right + m,
                            card.target.bottom + m};
      RenderCard(level.get(), canvasRect, card.target, card);
      card.levels.push_back(std::move(level));
      const auto sizes = CardFlightLevelSizes(w, h);
      for (size_t i = 1; i < sizes.size(); ++i) {
        auto next = std::make_unique<DibCanvas>();
        CreateDibCanvas(next.get(), sizes[i].width, sizes[i].height);
        if (!next->pixels) break;
        Halve(*card.levels.back(), next.get());
        card.levels.push_back(std::move(next));
      }
      card.margin = m;
      card.ReleaseSnapshot();
    } else {
      ReleaseDibCanvas(level.get());
      ReleaseDibCanvas(&card.work);
    }
  }
  card.startMs = IxoFrameClock::NowMs();
  PresentFrame(card, first, alpha);
}

RECT Lerp(const RECT& a, const RECT& b, double e) {
  return RECT{RoundHalfAway(a.left + (b.left - a.left) * e), RoundHalfAway(a.top + (b.top - a.top) * e),
              RoundHalfAway(a.right + (b.right - a.right) * e),
              RoundHalfAway(a.bottom + (b.bottom - a.bottom) * e)};
}

void Subscribe();

void TickFlights(double now) noexcept {
  ThreadFlights& flights = Flights();
  std::vector<IxoCardFlight::Done> finished;
  try {
    for (size_t i = 0; i < flights.cards.size();) {
      FlightCard& card = *flights.cards[i];
      if (card.done || !card.window || !IsWindow(card.window)) {
        flights.cards.erase(flights.cards.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      ++i;
      if (card.held) continue;
      const double duration = card.look.durationMs < 2 ? 1.0 : card.look.durationMs;
      const double t = std::clamp((now - card.startMs) / duration, 0.0, 1.0);
      double e;
      if (card.flyIn) {
        e = 1 - (1 - t) * (1 - t) * (1 - t);
        PresentFrame(card, Lerp(card.start, card.target, e), e);
      } else {
        e = t * t;
        PresentFrame(card, Lerp(card.target, card.start, e), 1 - e);
      }
      if (card.onFrame) card.onFrame(e);
      if (t >= 1) {
        card.held = card.hold;
        card.done = !card.hold;
        if (card.onDone) finished.push_back(std::move(card.onDone));
        card.onDone = nullptr;
      }
    }
    if (flights.cards.empty()) {
      IxoFrameClock::ForCurrentThread().Unsubscribe(flights.subscription);
      flights.subscription = 0;
    } else if (!flights.subscription) {
      Subscribe();
    }
    // Completions may start or cancel flights, so they run after the walk.
    for (auto& done : finished) done();
  } catch (...) {
  }
}

void Subscribe() {
  Flights().subscription = IxoFrameClock::ForCurrentThread().Subscribe(&TickFlights);
}

void RegisterCardClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kCardClass;
  RegisterClassExW(&wc);
  registered = true;
}

FlightCard* CreateCard(HWND owner, const RECT& target, const IxoCardFlight::Anchor& anchor,
                       const IxoCardFlight::Look& look) {
  if (Width(target) < kMinTarget || Height(target) < kMinTarget) return nullptr;
  RegisterCardClass();
  DWORD ex = WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  if (look.topmost) ex |= WS_EX_TOPMOST;
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND window = CreateWindowExW(ex, kCardClass, L"", WS_POPUP, target.left, target.top, 1, 1, root,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  auto card = std::make_unique<FlightCard>();
  card->window = window;
  card->id = NextId();
  card->target = target;
  card->look = look;
  card->start = CardFlightStartRect(target, anchor);
  ThreadFlights& flights = Flights();
  flights.cards.push_back(std::move(card));
  if (!flights.subscription) {
    Subscribe();
    if (!flights.subscription) {
      flights.cards.pop_back();
      return nullptr;
    }
  }
  return flights.cards.back().get();
}

int StartCard(HWND owner, const RECT& target, const IxoCardFlight::Anchor& anchor,
              const IxoCardFlight::Look& look, HBITMAP bitmap, bool flyIn, bool hold,
              IxoCardFlight::Done done, IxoCardFlight::Frame frame) {
  if (!bitmap) return 0;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!dc) {
    DeleteObject(bitmap);
    return 0;
  }
  FlightCard* card = CreateCard(owner, target, anchor, look);
  if (!card) {
    DeleteDC(dc);
    DeleteObject(bitmap);
    return 0;
  }
  card->flyIn = flyIn;
  card->hold = hold;
  card->onDone = std::move(done);
  card->onFrame = std::move(frame);
  card->snapDc = dc;
  card->snapBitmap = bitmap;
  card->snapPrevious = SelectObject(dc, bitmap);
  PrepareCard(*card, flyIn ? card->start : card->target, flyIn ? 0.0 : 1.0);
  return card->id;
}

HBITMAP CaptureScreenRect(const RECT& rect) {
  if (Width(rect) < kMinTarget || Height(rect) < kMinTarget) return nullptr;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, Width(rect), Height(rect));
  HDC dc = bitmap ? CreateCompatibleDC(screen) : nullptr;
  if (dc) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, Width(rect), Height(rect), screen, rect.left, rect.top, SRCCOPY);
    SelectObject(dc, previous);
    DeleteDC(dc);
  } else if (bitmap) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

void MarkDone(int id, bool dropCallbacks) {
  for (auto& card : Flights().cards) {
    if (card->id != id) continue;
    if (dropCallbacks) {
      card->onDone = nullptr;
      card->onFrame = nullptr;
    }
    card->done = true;
  }
}

// Completions of detached fly-ins, by flight id; the receiver's thread only.
std::map<int, IxoCardFlight::Done>& PendingCompletions() {
  static auto* table = new std::map<int, IxoCardFlight::Done>();
  return *table;
}

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wp, LPARAM lp) noexcept {
  if (message != kCardFlightDoneMessage) return DefWindowProcW(window, message, wp, lp);
  const int id = static_cast<int>(wp);
  try {
    auto& table = PendingCompletions();
    auto it = table.find(id);
    if (it != table.end()) {
      IxoCardFlight::Done done = std::move(it->second);
      table.erase(it);
      if (done) done();
    }
    IxoCardFlightThread& thread = IxoCardFlightThread::Process();
    // Only after the caller's completion has run may the held card go.
    if (thread.available()) thread.Post([id] { MarkDone(id, false); });
  } catch (...) {
  }
  return 0;
}

HWND Receiver() {
  static HWND receiver = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &ReceiverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kReceiverClass;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, kReceiverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return receiver;
}

}  // namespace

RECT CardFlightStartRect(const RECT& target, const IxoCardFlight::Anchor& anchor) {
  const double w = Width(target);
  const double h = Height(target);
  double startW = 0.97 * w;
  double cx = target.left + w / 2;
  double cy = target.top + h / 2;
  if (anchor.kind == 1 && anchor.size > 0 && w > anchor.size) {
    startW = anchor.size;
    const double startH = w > 0 ? h * startW / w : 0;
    cx = std::clamp<double>(anchor.point.x, target.left + startW / 2, target.right - startW / 2);
    cy = std::clamp<double>(anchor.point.y, target.top + startH / 2, target.bottom - startH / 2);
  }
  const double startH = w > 0 ? h * startW / w : 0;
  return RECT{RoundHalfAway(cx - startW / 2), RoundHalfAway(cy - startH / 2),
              RoundHalfAway(cx + startW / 2), RoundHalfAway(cy + startH / 2)};
}

std::vector<CardLevelSize> CardFlightLevelSizes(int width, int height) {
  std::vector<CardLevelSize> sizes{{width, height}};
  while (sizes.back().width >= kMinLevelWidth && sizes.back().height >= 2) {
    sizes.push_back({std::max(1, sizes.back().width / 2), std::max(1, sizes.back().height / 2)});
  }
  return sizes;
}

void RenderCardFlightPixels(uint32_t* pixels, int canvasWidth, int canvasHeight,
                            POINT origin, const RECT& card, const RECT& target,
                            const IxoCardFlight::Look& look, bool snapshot, bool scrim) {
  if (!pixels || canvasWidth <= 0 || canvasHeight <= 0) return;
  const double w = std::max(1, Width(card));
  const double h = std::max(1, Height(card));
  const double s = w / std::max(1, Width(target));
  const int m = ShadowMargin(look);
  const double c = scrim ? look.scrimOpacity : 0.0;
  const double scale = std::max(0.35, s);
  const double r = std::min({look.cornerRadius * scale, w / 2, h / 2});
  const double f = std::max(scale * look.shadowSoftness, 1.0);
  const double opacity = look.shadowOpacity;
  const uint32_t outside = static_cast<uint32_t>(std::trunc(255 * c + 0.5)) << 24;
  const double cx = (card.left + card.right) / 2.0 - origin.x;
  const double cy = (card.top + card.bottom) / 2.0 - origin.y;
  const int bandL = std::max(0, static_cast<int>(card.left - m - origin.x));
  const int bandT = std::max(0, static_cast<int>(card.top - m - origin.y));
  const int bandR = std::min(canvasWidth, static_cast<int>(card.right + m - origin.x));
  const int bandB = std::min(canvasHeight, static_cast<int>(card.bottom + m - origin.y));
  const double innerX = w / 2 - r - 2;
  const double innerY = h / 2 - r - 2;
  const uint32_t fill = 0xFF000000u | (GetRValue(look.fillColor) << 16) |
                        (GetGValue(look.fillColor) << 8) | GetBValue(look.fillColor);
  for (int y = 0; y < canvasHeight; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * canvasWidth;
    for (int x = 0; x < canvasWidth; ++x) {
      if (x < bandL || x >= bandR || y < bandT || y >= bandB) {
        row[x] = outside;
        continue;
      }
      const double px = x + 0.5 - cx;
      const double py = y + 0.5 - cy;
      if (std::abs(px) <= innerX && std::abs(py) <= innerY) {
        row[x] = snapshot ? (row[x] | 0xFF000000u) : fill;
        continue;
      }
      const double d = SignedDistance(px, py, w / 2, h / 2, r);
      const double n = std::clamp(0.5 - d, 0.0, 1.0);
      double b = 0;
      if (opacity > 0 && n < 1) {
        const double d2 = SignedDistance(px, py - look.shadowOffsetY * s, w / 2, h / 2, r);
        const double mm = std::clamp(0.5 - d2 / f, 0.0, 1.0);
        b = opacity * mm * mm * (3 - 2 * mm);
      }
      double red, green, blue;
      if (snapshot) {
        red = (row[x] >> 16) & 0xFF;
        green = (row[x] >> 8) & 0xFF;
        blue = row[x] & 0xFF;
      } else {
        const double k = d > -1.5 ? std::clamp(d + 1.5, 0.0, 1.0) : 0.0;
        red = GetRValue(look.fillColor) + (GetRValue(look.edgeColor) - GetRValue(look.fillColor)) * k;
        green = GetGValue(look.fillColor) + (GetGValue(look.edgeColor) - GetGValue(look.fillColor)) * k;
        blue = GetBValue(look.fillColor) + (GetBValue(look.edgeColor) - GetBValue(look.fillColor)) * k;
      }
      const auto ch = [n](double v) { return static_cast<uint32_t>(std::trunc(v * n + 0.5)); };
      const auto alpha =
          static_cast<uint32_t>(std::trunc(((1 - n) * ((1 - b) * c + b) + n) * 255 + 0.5));
      row[x] = (alpha << 24) | (ch(red) << 16) | (ch(green) << 8) | ch(blue);
    }
  }
  if (scrim && look.scrimCornerRadius >= 1) {
    const int R = look.scrimCornerRadius;
    const int n = std::min({R, canvasWidth / 2, canvasHeight / 2});
    for (int corner = 0; corner < 4 && n >= 1; ++corner) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const double dist = std::hypot(R - (i + 0.5), R - (j + 0.5));
          const auto a = static_cast<uint32_t>(
              std::trunc(std::clamp(R - dist + 0.5, 0.0, 1.0) * c * 255 + 0.5));
          const int x = (corner & 1) ? canvasWidth - 1 - i : i;
          const int y = (corner & 2) ? canvasHeight - 1 - j : j;
          pixels[static_cast<size_t>(y) * canvasWidth + x] = a << 24;
        }
      }
    }
  }
}

int IxoCardFlight::FlyIn(HWND owner, const RECT& window, const Anchor& from, const Look& look,
                         Done done, Frame frame) {
  FlightCard* card = CreateCard(owner, window, from, look);
  if (!card) return 0;
  card->flyIn = true;
  card->onDone = std::move(done);
  card->onFrame = std::move(frame);
  PrepareCard(*card, card->start, 0.0);
  return card->id;
}

int IxoCardFlight::FlyInSnapshot(HWND owner, const RECT& window, const Anchor& from,
                                 const Look& look, HBITMAP snapshot, Done done) {
  return StartCard(owner, window, from, look, snapshot, true, false, std::move(done), nullptr);
}

int IxoCardFlight::FlyOut(HWND owner, const RECT& window, const Anchor& to, const Look& look,
                          Frame frame) {
  HBITMAP bitmap = CaptureScreenRect(window);
  if (!bitmap) return 0;
  return StartCard(owner, window, to, look, bitmap, false, false, nullptr, std::move(frame));
}

bool IxoCardFlight::FlyInSnapshotDetached(const RECT& window, const Anchor& from,
                                          const Look& look, HBITMAP snapshot, Done done,
                                          int* id) {
  IxoCardFlightThread& thread = IxoCardFlightThread::Process();
  HWND receiver = Receiver();
  if (!snapshot || !thread.available() || !receiver) return false;
  const int flight = NextId();
  PendingCompletions()[flight] = std::move(done);
  const bool posted = thread.Post([window, from, look, snapshot, flight, receiver] {
    const int card = StartCard(nullptr, window, from, look, snapshot, true, true,
                               [flight, receiver] {
                                 SendNotifyMessageW(receiver, kCardFlightDoneMessage,
                                                    static_cast<WPARAM>(flight), 0);
                               },
                               nullptr);
    if (!card) {
      SendNotifyMessageW(receiver, kCardFlightDoneMessage, static_cast<WPARAM>(flight), 0);
      return;
    }
    for (auto& entry : Flights().cards) {
      if (entry->id == card) entry->id = flight;
    }
  });
  if (!posted) {
    PendingCompletions().erase(flight);
    return false;
  }
  if (id) *id = flight;
  return true;
}

bool IxoCardFlight::FlyOutDetached(const RECT& window, const Anchor& to, const Look& look) {
  IxoCardFlightThread& thread = IxoCardFlightThread::Process();
  if (!thread.available()) return false;
  HBITMAP bitmap = CaptureScreenRect(window);
  if (!bitmap) return false;
  const bool posted = thread.Post([window, to, look, bitmap] {
    StartCard(nullptr, window, to, look, bitmap, false, false, nullptr, nullptr);
  });
  if (!posted) DeleteObject(bitmap);
  return posted;
}

void IxoCardFlight::Cancel(int id) {
  if (id == 0) return;
  MarkDone(id, true);
  auto& table = PendingCompletions();
  auto it = table.find(id);
  if (it == table.end()) return;
  table.erase(it);
  IxoCardFlightThread& thread = IxoCardFlightThread::Process();
  if (thread.available()) thread.Post([id] { MarkDone(id, true); });
}

bool IxoCardFlight::CardStateForTesting(int id, CardState* out) {
  for (auto& card : Flights().cards) {
    if (card->id != id) continue;
    if (out) *out = CardState{card->window, card->lastFrame, card->lastAlpha, card->held};
    return true;
  }
  return false;
}

size_t IxoCardFlight::CardCountForTesting() { return Flights().cards.size(); }

}  // namespace ixo_client
