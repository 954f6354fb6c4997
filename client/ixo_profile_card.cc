#include "ixo_profile_card.h"

#include "ixo_com_ptr.h"
#include "ixo_file_io.h"
#include "ixo_identity.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

#include <commdlg.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>

namespace ixo_client {
namespace {

constexpr double kIntroSeconds = 1.7;
constexpr int kExportFaceWidth = 584;
constexpr int kExportFaceHeight = 846;

uint64_t PerformanceMicros() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // Split to keep counter x 10^6 from overflowing on long uptimes.
  const uint64_t whole = static_cast<uint64_t>(now.QuadPart / frequency);
  const uint64_t rest = static_cast<uint64_t>(now.QuadPart % frequency);
  return whole * 1000000ULL + rest * 1000000ULL / static_cast<uint64_t>(frequency);
}

using GetSaveFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);

}  // namespace

bool ParseDigits(const std::string& text, size_t position, int count, int* value) {
  const int digits = count < 3 ? 2 : (count == 3 ? 3 : 4);
  if (position + digits > text.size()) return false;
  int result = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[position + i];
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

std::string CardMemberId(const std::string& account_id) {
  if (account_id.empty()) return std::string();
  const std::string digest = Sha256Digest(account_id);
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 8 && i < static_cast<int>(digest.size()); ++i) {
    const auto byte = static_cast<unsigned char>(digest[i]);
    id += kHex[byte >> 4];
    id += kHex[byte & 0x0F];
  }
  return id;
}

std::string CardJoinDateTextInZone(const std::string& text, const TIME_ZONE_INFORMATION* zone) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':') {
    return std::string();
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!ParseDigits(text, 0, 4, &year) || !ParseDigits(text, 5, 2, &month) ||
      !ParseDigits(text, 8, 2, &day) || !ParseDigits(text, 11, 2, &hour) ||
      !ParseDigits(text, 14, 2, &minute) || !ParseDigits(text, 17, 2, &second)) {
    return std::string();
  }
  const bool zoned = text.back() == 'Z' || text.find_first_of("+-", 19) != std::string::npos;
  if (zoned) {
    SYSTEMTIME utc{};
    utc.wYear = static_cast<WORD>(year);
    utc.wMonth = static_cast<WORD>(month);
    utc.wDay = static_cast<WORD>(day);
    utc.wHour = static_cast<WORD>(hour);
    utc.wMinute = static_cast<WORD>(minute);
    utc.wSecond = static_cast<WORD>(second);
    SYSTEMTIME local{};
    if (SystemTimeToTzSpecificLocalTime(zone, &utc, &local)) {
      year = local.wYear;
      month = local.wMonth;
    }
  }
  return StringPrintf("%04d.%02d", year, month);
}

std::string CardJoinDateText(const std::string& created_at) {
  return CardJoinDateTextInZone(created_at, nullptr);
}

std::wstring ProposedCardFileName(const std::string& display_name) {
  std::wstring name = Utf8ToWide(display_name.empty() ? std::string("Ixo") : display_name);
  for (wchar_t& c : name) {
    if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  }
  name += L".png";
  if (name.size() > 259) name.resize(259);
  return name;
}

IxoProfileCard::IxoProfileCard() : clock_(PerformanceMicros) {}

IxoProfileCard::~IxoProfileCard() = default;

void IxoProfileCard::SetNotifyTarget(HWND window, UINT message) {
  textures_.notifyWindow = window;
  textures_.notifyMessage = message;
}

void IxoProfileCard::SetArtworkDirectory(const std::wstring& directory) {
  textures_.artworkDirectory = directory;
}

void IxoProfileCard::SetAccountTexts(const std::string& display_name,
                                     const std::string& member_id,
                                     const std::string& joined_text) {
  displayName_ = display_name;
  memberId_ = member_id;
  joinedText_ = joined_text;
}

void IxoProfileCard::SetStyle(const ProfileCardStyle& style) {
  if (style == style_) return;
  style_ = style;
  if (width_ > 0 && height_ > 0) {
    RequestCardTextures(&textures_, style_, width_, height_, /*start=*/true);
  }
}

void IxoProfileCard::SetBounds(const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  RequestCardTextures(&textures_, style_, width_, height_, /*start=*/true);
}

void IxoProfileCard::SetPointer(POINT point, bool inside, const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (!inside || width <= 0 || height <= 0) {
    hovering_ = false;
    return;
  }
  tiltTargetX_ = std::clamp(2.0 * (point.x - rect.left) / width - 1, -1.0, 1.0);
  tiltTargetY_ = std::clamp(2.0 * (point.y - rect.top) / height - 1, -1.0, 1.0);
  hovering_ = true;
}

void IxoProfileCard::RestartIntro() {
  motion_ = CardMotion{};
  lastTickMicros_ = 0;
}

bool IxoProfileCard::AnimationsOn() const {
  return animationsForTesting_ ? *animationsForTesting_ : CardAnimationsEnabled();
}

double IxoProfileCard::IntroProgress() const {
  const double p = std::min(motion_.introSeconds / kIntroSeconds, 1.0);
  return 1 - std::pow(1 - p, 3);
}

bool IxoProfileCard::Tick() {
  DrainCardTextureResults(&textures_);
  const uint64_t now = clock_();
  double dt = 0;
  if (lastTickMicros_ != 0) {
    dt = now > lastTickMicros_ ? (now - lastTickMicros_) / 1000000.0 : 0.0;
    dt = std::clamp(dt, 0.0, 1.0 / 15.0);
  }
  lastTickMicros_ = now;
  if (!AnimationsOn()) {
    motion_.introSeconds = std::max(motion_.introSeconds, kIntroSeconds);
    hovering_ = false;
  }
  if (dt > 0) {
    motion_.introSeconds += dt;
    const double keep = std::pow(0.925, 60 * dt);
    const double target_x = hovering_ ? tiltTargetX_ : 0.0;
    const double target_y = hovering_ ? tiltTargetY_ : 0.0;
    motion_.tiltX += (1 - keep) * (target_x - motion_.tiltX);
    motion_.tiltY += (1 - keep) * (target_y - motion_.tiltY);
    if (!hovering_ && std::fabs(motion_.tiltX) < 1e-4 && std::fabs(motion_.tiltY) < 1e-4) {
      motion_.tiltX = 0;
      motion_.tiltY = 0;
    }
  }
  return true;
}

bool IxoProfileCard::IsAnimating() const {
  if (width_ < 1) return false;
  // A window asks right after the worker's message, before its repaint has
  // drained the queue; without this the intro's timer would never start.
  DrainCardTextureResults(&textures_);
  if (!textures_.textureCache.count(CardTextureKey(style_, width_, height_))) return false;
  if (!AnimationsOn()) return false;
  return IntroProgress() < 1 || hovering_ || motion_.tiltX != 0 || motion_.tiltY != 0;
}

bool IxoProfileCard::IsDrawnAndStill() const {
  if (width_ < 1) return false;
  DrainCardTextureResults(&textures_);
  return textures_.textureCache.count(CardTextureKey(style_, width_, height_)) && !IsAnimating();
}

void IxoProfileCard::Paint(HDC dc, const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  ProfileCardStyle used = style_;
  std::shared_ptr<const CardTextureSet> set =
      RequestCardTextures(&textures_, style_, width, height, /*start=*/true);
  if (set) {
    readyStyle_ = style_;
    hasReadyStyle_ = true;
  } else if (hasReadyStyle_) {
    // The previous look stays on screen while the new one is built.
    set = RequestCardTextures(&textures_, readyStyle_, width, height, /*start=*/false);
    used = readyStyle_;
  }
  if (!set) return;
  if (BuildCardLayers(&layers_, width, height, used, displayName_, memberId_, joinedText_)) {
    frameKey_.clear();
  }
  const int margin = CardShadowMargin(rect);
  const bool animations = AnimationsOn();
  const double tilt_x = animations ? motion_.tiltX : 0.0;
  const double tilt_y = animations ? motion_.tiltY : 0.0;
  const double progress = animations ? IntroProgress() : 1.0;
  const double seconds = animations ? motion_.introSeconds : 1.0;
  const std::string key =
      StringPrintf("%.4f|%.4f|%.4f|%.3f|%d", tilt_x, tilt_y, progress, seconds, margin);
  if (key != frameKey_ || margin != frameMargin_) {
    frame_ = RenderCardFrame(*layers_, *set, margin, motion_, dropShadow_, animations);
    frameKey_ = key;
    frameMargin_ = margin;
  }
  const RECT place{rect.left - margin, rect.top - margin, rect.right + margin,
                   rect.bottom + margin};
  BlendPixels(dc, &place, frame_.data(), width + 2 * margin, height + 2 * margin);
}

bool IxoProfileCard::ExportPng(HWND owner, COLORREF backdrop) {
  // comdlg32 is loaded on first use: the export is the card's only dialog.
  static const auto save = reinterpret_cast<GetSaveFileNameFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comdlg32.dll"), "GetSaveFileNameW")));
  if (!save) return false;
  wchar_t file[260] = {};
  const std::wstring proposed = ProposedCardFileName(displayName_);
  std::copy_n(proposed.c_str(), std::min<size_t>(proposed.size(), 259), file);
  static const wchar_t kFilter[] = L"PNG image (*.png)\0*.png\0";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.lpstrFile = file;
  dialog.nMaxFile = 260;
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  dialog.lpstrDefExt = L"png";
  if (!save(&dialog)) return false;
  return ExportPngToPath(std::wstring(file), backdrop);
}

bool IxoProfileCard::ExportPngToPath(const std::wstring& path, COLORREF backdrop) {
  if (!GdiplusStartupOnce()) return false;
  // The imaging factory needs COM on this thread; a window's thread has it
  // already, and then this only balances its count.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  const bool written = ExportWithImaging(path, backdrop);
  if (com) CoUninitialize();
  return written;
}

bool IxoProfileCard::ExportWithImaging(const std::wstring& path, COLORREF backdrop) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())))) {
    factory.put();
  }
  const std::shared_ptr<const CardTextureSet> set =
      BuildCardTextures(factory.get(), CardTextureCacheDirectory(textures_.artworkDirectory),
                        style_, kExportFaceWidth, kExportFaceHeight);
  if (!set) return false;
  layers_.reset();
  BuildCardLayers(&layers_, kExportFaceWidth, kExportFaceHeight, style_, displayName_, memberId_,
                  joinedText_);
  const std::vector<uint8_t> face = ComposeCardFace(*layers_, *set, CardPose{}, false);
  layers_.reset();
  frameKey_.clear();
  std::vector<uint8_t> canvas(static_cast<size_t>(kCardExportWidth) * kCardExportHeight * 4);
  for (size_t i = 0; i < canvas.size(); i += 4) {
    canvas[i] = GetBValue(backdrop);
    canvas[i + 1] = GetGValue(backdrop);
    canvas[i + 2] = GetRValue(backdrop);
    canvas[i + 3] = 255;
  }
  const int left = (kCardExportWidth - kExportFaceWidth) / 2;
  const int top = (kCardExportHeight - kExportFaceHeight) / 2;
  for (int y = 0; y < kExportFaceHeight; ++y) {
    for (int x = 0; x < kExportFaceWidth; ++x) {
      const uint8_t* s = &face[(static_cast<size_t>(y) * kExportFaceWidth + x) * 4];
      uint8_t* d = &canvas[(static_cast<size_t>(y + top) * kCardExportWidth + x + left) * 4];
      for (int c = 0; c < 3; ++c) {
        d[c] = static_cast<uint8_t>(
            std::min(255L, s[c] + std::lround(d[c] * (255 - s[3]) / 255.0)));
      }
    }
  }
  // The user's file is replaced whole, never written in place: a kill leaves
  // the old picture or the new one.
  std::string png;
  const bool written =
      EncodePng(factory.get(), canvas.data(), kCardExportWidth, kCardExportHeight, &png) &&
      WriteUserFileAtomic(path, png);
  if (!written) LOG(ERROR) << "[HoloCard] export: PNG write failed";
  return written;
}

}  // namespace ixo_client
