// The first-run window: object, pages and transitions, sizing, controls and
// automation, sign-in embedding, name submission and finishing.
#include "ixo_onboarding_window.h"

#include <commctrl.h>
#include <oleacc.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>

#include "ixo_account_and_feedback.h"
#include "ixo_frame_style.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"  // also CountCodePoints
#include "ixo_shell_layout_mode.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"
#include "ixo_toast.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoOnboardingWindow";
constexpr UINT kMsgOpenLoginUrl = WM_APP + 0x3B1;
constexpr UINT kMsgCardFrame = WM_APP + 0x3B2;
constexpr UINT kMsgFocusLogin = WM_APP + 0x3B3;
// UI Automation's Name property, as IAccPropServices takes it.
constexpr GUID kNamePropertyGuid = {
    0xc3a6921b, 0x4a99, 0x44f1, {0xbc, 0xa6, 0x61, 0x18, 0x70, 0x52, 0xc4, 0x31}};
// The accessibility property service, named here so no import library is needed.
constexpr CLSID kAccPropServicesClsid = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kAccPropServicesIid = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr char kPrivacyUrl[] = "https://ixo.app/privacy";
constexpr char kTermsUrl[] = "https://ixo.app/terms";

constexpr const wchar_t* kConsentDefaultOffRegions[] = {
    L"AD", L"AL", L"AT", L"AX", L"BA", L"BE", L"BG", L"BY", L"CH", L"CY", L"CZ",
    L"DE", L"DK", L"EE", L"ES", L"FI", L"FO", L"FR", L"GB", L"GG", L"GI", L"GR",
    L"HR", L"HU", L"IE", L"IM", L"IS", L"IT", L"JE", L"LI", L"LT", L"LU", L"LV",
    L"MC", L"MD", L"ME", L"MK", L"MT", L"NL", L"NO", L"PL", L"PT", L"RO", L"RS",
    L"RU", L"SE", L"SI", L"SJ", L"SK", L"SM", L"UA", L"VA", L"XK"};

bool RegionConsentDefault() {
  using GeoNameFn = int(WINAPI*)(LPWSTR, int);
  static GeoNameFn geo_name = reinterpret_cast<GeoNameFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetUserDefaultGeoName"));
  wchar_t name[16] = {};
  if (!geo_name || geo_name(name, 16) == 0) return ConsentDefaultForRegion(nullptr);
  return ConsentDefaultForRegion(name);
}

std::wstring Text(const char* key) { return I18nString(key); }

bool IsFooterKind(int32_t kind) {
  return kind == kControlBack || kind == kControlSignInInstead || kind == kControlSignIn ||
         kind == kControlContinueAsGuest || kind == kControlContinueButton;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT out{};
  if (!IntersectRect(&out, &a, &b)) return RECT{0, 0, 0, 0};
  return out;
}


const char* PageName(int page) {
  static const char* names[] = {"login",   "signingIn", "guestPrivacy", "setName",
                                "welcome", "layout",    "nextSteps"};
  return page >= 0 && page < 7 ? names[page] : "";
}

int32_t PageStep(int page) {
  switch (page) {
    case IxoOnboardingWindow::guestPrivacy: return kStepGuestPrivacy;
    case IxoOnboardingWindow::setName: return kStepSetName;
    case IxoOnboardingWindow::welcome: return kStepSetTheme;
    case IxoOnboardingWindow::layout: return kStepLayoutSelection;
    case IxoOnboardingWindow::nextSteps: return kStepNextStep;
    default: return kStepLogin;
  }
}

// A DC whose font stays selected for the life of the object.
class FontSelection {
 public:
  FontSelection(HDC dc, HFONT font) : dc_(dc), old_(dc && font ? SelectObject(dc, font) : nullptr) {}
  ~FontSelection() {
    if (old_) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

LRESULT CALLBACK OnboardingNameEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept;

const OnboardingTextRow kGuestPrivacyRows[5] = {
    {"oobe.guestPrivacy.availableNow", 24, 20, 13, true},
    {"oobe.guestPrivacy.browserTitle", 50, 28, 20, false},
    {"oobe.guestPrivacy.browserDescription", 80, 44, 14, false},
    {"oobe.guestPrivacy.requiresSignIn", 146, 20, 13, true},
    {"oobe.guestPrivacy.sync", 172, 28, 20, false},
};

const char* const kOnboardingNextStepKeys[4] = {
    "oobe.nextSteps.onboardAssistant", "oobe.nextSteps.importBrowserData",
    "oobe.nextSteps.understandFinePrint", "oobe.nextSteps.enjoyIxo"};

bool IsLatinDisplayText(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c == L'\t' || c == L' ' || c < 0x250 || (c >= 0x2010 && c <= 0x2027)) continue;
    return false;
  }
  return true;
}

bool ConsentDefaultForRegion(const wchar_t* geoName) {
  if (!geoName) return false;
  if (!*geoName) return true;
  for (const wchar_t* region : kConsentDefaultOffRegions) {
    if (wcscmp(region, geoName) == 0) return false;
  }
  return true;
}

std::string EmailLocalPart(const std::string& name) {
  const size_t length = name.size();
  const size_t at = name.find('@');
  if (at == std::string::npos || at < 1) return std::string();
  if (name.find_first_of(" \t\r\n") != std::string::npos) return std::string();
  if (at + 1 < length && name.find('@', at + 1) != std::string::npos) return std::string();
  if (!(at + 2 < length)) return std::string();
  const size_t dot = name.find('.', at + 2);
  if (dot == std::string::npos || !(dot + 1 < length)) return std::string();
  return name.substr(0, at);
}

uint32_t FittedContentDpi(uint32_t windowDpi, int available) {
  const uint32_t avail = static_cast<uint32_t>(std::max(0, available));
  if (static_cast<uint32_t>(MulDiv(800, static_cast<int>(windowDpi), 96)) <= avail) return windowDpi;
  return std::max(windowDpi * 70 / 100, avail * 96 / 800);
}

int BeginButtonWidth(int textWidth) {
  return textWidth + 32 < 121 ? 120 : std::min(textWidth + 32, 472);
}

IxoOnboardingWindow::IxoOnboardingWindow(Host* host, IxoPreferences* preferences,
                                         IxoAccountAndFeedback* account,
                                         std::unique_ptr<IxoFirstRunCardAccess> card)
    : host_(host), preferences_(preferences), account_(account), card_(std::move(card)) {
  fonts_.Init(96);
  stepTracker_.set_sink([this](const OnboardingEvent& event) {
    if (host_) host_->TrackEvent("oobe", event.name, OnboardingEventProperties(event));
  });
  metricsConsent_ = RegionConsentDefault();
}

IxoOnboardingWindow::~IxoOnboardingWindow() {
  if (nameEditBrush_) DeleteObject(nameEditBrush_);
  stepTracker_.set_sink(nullptr);
}

IxoOnboardingWindow::Page IxoOnboardingWindow::PageForLoginPhase(int32_t phase) {
  switch (phase) {
    case 2: return welcome;
    case 3: return layout;
    case 4:
    case 5: return nextSteps;
    default: return setName;
  }
}

bool IxoOnboardingWindow::Create(Page page) {
  WindowClassSpec cls;
  cls.className = kWindowClass;
  cls.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  options.showIcon = true;
  options.dimWhenInactive = true;
  if (!IxoFramedWindow::Create(cls, 0, WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, L"Ixo", options)) {
    LOG(ERROR) << "[Onboarding] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  // The second pass corrects the size once the first placement moved the
  // window to a monitor of another DPI.
  for (int pass = 0; pass < 2; ++pass) {
    const SIZE size = WindowSizeForContent();
    SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceOnOwnerMonitor(nullptr);
  }
  cardAnimationTimer_ = WindowTimer(this);
  card_->SetNotifyTarget(Hwnd(), kMsgCardFrame);
  if (preferences_) card_->SetArtworkDirectory(preferences_->Directory() + L"\\IxoCardArtwork");
  themeId_ = preferences_ ? preferences_->CurrentThemeId() : std::string("pure");
  cardStyle_.palette = card_->PaletteForTheme(themeId_);
  card_->SetStyle(cardStyle_);
  card_->SetBounds(CardRect());
  ShowPageValue(page);
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
  return true;
}

std::string IxoOnboardingWindow::SessionSubject() const {
  if (!account_ || !account_->IsSignedIn()) return std::string();
  std::string subject;
  std::string email;
  account_->Identity(&subject, &email);
  return subject;
}

std::string IxoOnboardingWindow::DisplayName() const {
  std::string name;
  if (account_) account_->DisplayIdentity(&name, nullptr);
  return name;
}

std::string IxoOnboardingWindow::JoinedText() const {
  if (!account_) return std::string();
  const std::string subject = SessionSubject();
  IxoAccountAndFeedback* account = account_;
  const auto& profile = account->profile().profile();
  if (!profile || subject.empty() || account->profile().subject() != subject) return std::string();
  return card_->JoinDateText(profile->created_at);
}

void IxoOnboardingWindow::ShowPageValue(Page page) {
  page_ = page;
  pressedControl_ = -1;
  scrollOffset_ = 0;
  focusedControl_ = -1;
  if (Hwnd()) NotifyHitRectFocus(this, -1, false);
  const double now = OnboardingNow();
  if (page == setName) {
    stepTracker_.StepViewed(kStepSetName, now);
    accountNameAtEntry_ = DisplayName();
    nameError_.clear();
    nameSubmitting_ = false;
    UpdateNameField();
    prefillName_ = EmailLocalPart(accountNameAtEntry_);
    if (nameEdit_) {
      const std::wstring text =
          Utf8ToWide(prefillName_.empty() ? accountNameAtEntry_ : prefillName_);
      SetWindowTextW(nameEdit_, text.c_str());
      ShowWindow(nameEdit_, SW_SHOW);
      SetFocus(nameEdit_);
      SendMessageW(nameEdit_, EM_SETSEL, 0, -1);
    }
  } else {
    stepTracker_.StepViewed(PageStep(page), now);
    if (nameEdit_) ShowWindow(nameEdit_, SW_HIDE);
  }
  if (page != signingIn && page != setName && Hwnd()) SetFocus(Hwnd());
  if (page == welcome) {
    if (preferences_) themeId_ = preferences_->CurrentThemeId();
    LoadCardIdentity();
    cardStyle_.palette = card_->PaletteForTheme(themeId_);
    card_->SetStyle(cardStyle_);
    card_->RestartIntro();
  } else if (page == guestPrivacy || page == nextSteps) {
    legalAccepted_ = false;
    metricsConsent_ = RegionConsentDefault();
  }
  PlaceLoginBrowser();
  RebuildControls();
  Invalidate();
  if (Hwnd()) AnnounceNotification(Hwnd(), PageTitle());
}

void IxoOnboardingWindow::CompleteStepAndShowPage(Page page) {
  stepTracker_.StepCompleted(OnboardingNow());
  ShowPageValue(page);
}

void IxoOnboardingWindow::RecordAppTerminated() {
  stepTracker_.Interrupted(true, OnboardingNow());
}

std::wstring IxoOnboardingWindow::PageTitle() const {
  switch (page_) {
    case login: return L"Ixo";
    case signingIn: return Text("oobe.login.progressTitle");
    case guestPrivacy: return Text("oobe.guestPrivacy.title");
    case setName: return Text("oobe.setName.title");
    case welcome: return Text("oobe.welcome.randomizeCard");
    case layout: return Text("oobe.layoutSelection.title");
    case nextSteps: return Text("oobe.nextSteps.title");
  }
  return std::wstring();
}

void IxoOnboardingWindow::GetFrameStyle(IxoFrameStyle* out) {
  const COLORREF accent = preferences_ ? preferences_->Palette().accent : RGB(0x94, 0x52, 0xF9);
  MakeFrameStyle(out, true, accent);
}

// --- Name field, card identity, theme ------------------------------------------------

void IxoOnboardingWindow::UpdateNameField() {
  if (!Hwnd()) return;
  const RECT r = PlaceDesign(138, 302, 502, 332, false);
  if (nameEdit_) {
    SetWindowPos(nameEdit_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  nameEdit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, Hwnd(),
                              reinterpret_cast<HMENU>(1), GetModuleHandleW(nullptr), nullptr);
  if (!nameEdit_) return;
  IxoSetWindowSubclass(nameEdit_, &OnboardingNameEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(nameEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.GetUiFont(24, 400)), TRUE);
  IAccPropServices* services = nullptr;
  if (SUCCEEDED(CoCreateInstance(kAccPropServicesClsid, nullptr, CLSCTX_INPROC_SERVER,
                                 kAccPropServicesIid, reinterpret_cast<void**>(&services))) &&
      services) {
    services->SetHwndPropStr(nameEdit_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             kNamePropertyGuid, I18nString("oobe.setName.title"));
    services->Release();
  }
  if (!nameEditBrush_) nameEditBrush_ = CreateSolidBrush(RGB(26, 26, 26));
}

void IxoOnboardingWindow::LoadCardIdentity() {
  const std::string subject = SessionSubject();
  std::string name = DisplayName();
  if (!cardName_.empty()) name = cardName_;
  card_->SetAccountTexts(name.empty() ? std::string("Ixo") : name, card_->MemberId(subject),
                         JoinedText());
  if (preferences_) {
    const std::map<std::string, std::string> stored = preferences_->ProfileCardStyleFor(subject);
    if (!stored.empty()) {
      if (std::optional<FirstRunCardStyle> style = card_->StyleFromMap(stored)) cardStyle_ = *style;
    }
  }
}

void IxoOnboardingWindow::SetCardTheme(const std::string& themeId) {
  themeId_ = themeId;
  cardStyle_.palette = card_->PaletteForTheme(themeId_);
  card_->SetStyle(cardStyle_);
}

void IxoOnboardingWindow::RandomizeCard() {
  const FirstRunCardStyle style = card_->RandomStyle();
  if (!preferences_ ||
      !preferences_->SetProfileCardStyleFor(SessionSubject(), card_->StyleToMap(style))) {
    ShowMessagePrompt(Hwnd(), I18nString("oobe.welcome.cardSaveFailed"), L"");
    return;
  }
  cardStyle_ = style;
  const std::string theme = card_->ThemeForPalette(style.palette);
  preferences_->SetCurrentThemeId(theme);
  themeId_ = theme;
  cardStyle_.palette = card_->PaletteForTheme(themeId_);
  card_->SetStyle(cardStyle_);
  RebuildControls();
  Invalidate();
}

bool IxoOnboardingWindow::SaveCardStyle() {
  return preferences_ &&
         preferences_->SetProfileCardStyleFor(SessionSubject(), card_->StyleToMap(cardStyle_));
}

// --- Sizing -------------------------------------------------------------------------

SIZE IxoOnboardingWindow::WindowSizeForContent() {
  SIZE size{};
  frame().WindowSizeForClient(&size, 640, 800);
  const int extraW = size.cx - Scale(640);
  const int extraH = size.cy - Scale(800);
  RECT work{};
  InsetWorkArea(&work);
  const int available = std::max<int>(0, work.bottom - (work.top + extraH));
  const uint32_t dpiNow = FittedContentDpi(static_cast<uint32_t>(dpi()), available);
  if (dpiNow != contentDpi_) {
    contentDpi_ = dpiNow;
    fonts_.SetDpi(static_cast<int>(contentDpi_));
    imageCache_.clear();
    if (nameEdit_) {
      SendMessageW(nameEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.GetUiFont(24, 400)),
                   TRUE);
    }
  }
  return SIZE{extraW + S(640), extraH + S(800)};
}

int IxoOnboardingWindow::Overflow() const {
  RECT content{};
  ContentRect(&content);
  return S(800) - (content.bottom - content.top);
}

int IxoOnboardingWindow::max_scroll() const { return Splits() ? Overflow() : 0; }

RECT IxoOnboardingWindow::PageFrame(bool footer) const {
  RECT content{};
  ContentRect(&content);
  int top = content.top - scrollOffset_;
  if (footer && Splits()) top = content.bottom - S(800);
  return RECT{content.left, top, content.right, top + S(800)};
}

int IxoOnboardingWindow::FooterTop() const {
  return PageFrame(true).top + S(page_ == login ? 619 : 648);
}

RECT IxoOnboardingWindow::PlaceDesign(int x1, int y1, int x2, int y2, bool footer) const {
  const RECT frame = PageFrame(footer);
  return RECT{frame.left + S(x1), frame.top + S(y1), frame.left + S(x2), frame.top + S(y2)};
}

void IxoOnboardingWindow::ScrollTo(int offset) {
  offset = std::clamp(offset, 0, max_scroll());
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  RebuildControls();
  if (nameEdit_ && page_ == setName) UpdateNameField();
  Invalidate();
}

void IxoOnboardingWindow::Refit() {
  if (!Hwnd()) return;
  const SIZE size = WindowSizeForContent();
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ClampToWorkArea();
  RebuildControls();
  if (nameEdit_ && page_ == setName) UpdateNameField();
  PlaceLoginBrowser();
  Invalidate();
}

const OnboardingImage* IxoOnboardingWindow::LoadOnboardingImage(const wchar_t* file, int width,
                                                                int height) {
  const std::wstring key =
      std::wstring(file) + L"@" + std::to_wstring(width) + L"x" + std::to_wstring(height);
  auto found = imageCache_.find(key);
  if (found != imageCache_.end()) return found->second.get();
  auto image = std::make_unique<OnboardingImage>();
  image->width = width;
  image->height = height;
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring path = module;
  const size_t slash = path.rfind(L'\\');
  path = slash == std::wstring::npos
             ? std::wstring(file)
             : path.substr(0, slash + 1) + L"resources\\onboarding\\" + file;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapScaler* scaler = nullptr;
  IWICFormatConverter* converter = nullptr;
  bool ok = width > 0 && height > 0 &&
            SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(&factory)));
  ok = ok && SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                          WICDecodeMetadataCacheOnDemand, &decoder));
  ok = ok && SUCCEEDED(decoder->GetFrame(0, &frame));
  ok = ok && SUCCEEDED(factory->CreateBitmapScaler(&scaler));
  ok = ok && SUCCEEDED(scaler->Initialize(frame, width, height, WICBitmapInterpolationModeFant));
  ok = ok && SUCCEEDED(factory->CreateFormatConverter(&converter));
  ok = ok && SUCCEEDED(converter->Initialize(scaler, GUID_WICPixelFormat32bppPBGRA,
                                             WICBitmapDitherTypeNone, nullptr, 0,
                                             WICBitmapPaletteTypeCustom));
  if (ok) {
    image->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    ok = SUCCEEDED(converter->CopyPixels(nullptr, width * 4,
                                         static_cast<UINT>(image->pixels.size()),
                                         image->pixels.data()));
  }
  for (IUnknown* object : std::initializer_list<IUnknown*>{converter, scaler, frame, decoder, factory}) {
    if (object) object->Release();
  }
  image->ok = ok;
  if (!ok) {
    image->pixels.clear();
    LOG(WARNING) << "[Onboarding] resource did not decode: " << WideToUtf8(file);
  }
  const OnboardingImage* result = image.get();
  imageCache_[key] = std::move(image);
  return result;
}

// --- Controls --------------------------------------------------------------------------

void IxoOnboardingWindow::AddControl(int32_t kind, int32_t value, const RECT& rect,
                                     std::wstring label, int role, bool state, bool enabled) {
  controls_.push_back(OnboardingControl{kind, value, rect, enabled});
  RECT hit = rect;
  if (Splits()) {
    RECT content{};
    ContentRect(&content);
    const int footer = FooterTop();
    const RECT band = IsFooterKind(kind) ? RECT{content.left, footer, content.right, content.bottom}
                                         : RECT{content.left, content.top, content.right, footer};
    hit = Intersect(rect, band);
  }
  AddHitRect(hit, static_cast<int>(controls_.size()) - 1, std::move(label), role, state, enabled,
             false);
}

std::vector<LinkedTextRun> IxoOnboardingWindow::LayoutLinkedText(HDC dc, const RECT& rect,
                                                                 const std::wstring& templ,
                                                                 const std::wstring& first,
                                                                 const std::wstring& second) {
  struct Segment {
    std::wstring text;
    int link;
  };
  std::vector<Segment> segments;
  std::wstring rest = templ;
  while (rest.size() > 2) {
    const size_t a = rest.find(L"{0}");
    const size_t b = rest.find(L"{1}");
    if (a == std::wstring::npos && b == std::wstring::npos) break;
    const bool firstLink = b == std::wstring::npos || (a != std::wstring::npos && a < b);
    const size_t at = firstLink ? a : b;
    if (at > 0) segments.push_back({rest.substr(0, at), -1});
    segments.push_back({firstLink ? first : second, firstLink ? 0 : 1});
    rest = rest.substr(at + 3);
  }
  segments.push_back({rest, -1});

  std::vector<LinkedTextRun> runs;
  FontSelection selected(dc, fonts_.GetUiFont(15, 400));
  const int x0 = rect.left + S(18) + S(10);
  const int lineHeight = S(22);
  int x = x0;
  int y = rect.top;
  auto width = [dc](const std::wstring& text) {
    return SingleLineTextWidth(dc, text);
  };
  auto emit = [&](const std::wstring& text, int link) {
    const int w = width(text);
    runs.push_back({text, link, RECT{x, y, x + w, y + lineHeight}});
    x += w;
  };
  for (const Segment& segment : segments) {
    std::wstring r = segment.text;
    while (!r.empty()) {
      if (x == x0) {
        const size_t start = r.find_first_not_of(L' ');
        if (start == std::wstring::npos) break;
        r = r.substr(start);
      }
      if (x + width(r) <= rect.right) {
        emit(r, segment.link);
        break;
      }
      bool broke = false;
      if (segment.link < 0 && r.size() > 1) {
        size_t fitted = std::wstring::npos;
        for (size_t space = r.find(L' ', 1); space != std::wstring::npos;
             space = r.find(L' ', space + 1)) {
          if (x + width(r.substr(0, space)) > rect.right) break;
          fitted = space;
        }
        if (fitted != std::wstring::npos) {
          emit(r.substr(0, fitted), -1);
          r = r.substr(fitted + 1);
          y += lineHeight;
          x = x0;
          broke = true;
        }
      }
      if (broke) continue;
      if (x == x0) {
        emit(r, segment.link);
        break;
      }
      y += lineHeight;
      x = x0;
    }
  }
  return runs;
}

int IxoOnboardingWindow::MeasureLegalText(const RECT& line, const char* textKey,
                                          const char* privacyKey, const char* termsKey) {
  HDC dc = Hwnd() ? GetDC(Hwnd()) : nullptr;
  if (!dc) return 22;
  const std::vector<LinkedTextRun> runs =
      LayoutLinkedText(dc, line, Text(textKey), Text(privacyKey), Text(termsKey));
  ReleaseDC(Hwnd(), dc);
  if (runs.empty()) return 22;
  return ((runs.back().rect.bottom - line.top) / std::max(1, S(22))) * 22;
}

void IxoOnboardingWindow::AddLegalLinkControls(const RECT& paragraph, const char* textKey,
                                               const char* privacyKey, const char* termsKey) {
  HDC dc = Hwnd() ? GetDC(Hwnd()) : nullptr;
  if (!dc) return;
  const std::vector<LinkedTextRun> runs =
      LayoutLinkedText(dc, paragraph, Text(textKey), Text(privacyKey), Text(termsKey));
  ReleaseDC(Hwnd(), dc);
  for (const LinkedTextRun& run : runs) {
    if (run.link == 0) {
      AddControl(kControlPrivacyLink, 0, run.rect, Text(privacyKey), kRoleButton, false, true);
    } else if (run.link == 1) {
      AddControl(kControlTermsLink, 0, run.rect, Text(termsKey), kRoleButton, false, true);
    }
  }
}

void IxoOnboardingWindow::AddFooterButtons(int width, const wchar_t* label, bool enabled) {
  const int x = (504 - width) / 2;
  AddControl(kControlBack, 0, PlaceDesign(x, 664, x + 120, 704, true),
             Text("oobe.navigation.backButton"), kRoleButton, false, true);
  AddControl(kControlContinueButton, 0, PlaceDesign(x + 136, 664, x + 136 + width, 704, true),
             label, kRoleButton, false, enabled);
}

void IxoOnboardingWindow::AddStaticTexts() {
  auto add = [this](const RECT& rect, std::wstring text) {
    AddHitRect(rect, -1, std::move(text), kRoleText, false, true, false);
  };
  switch (page_) {
    case login:
      add(PlaceDesign(300, 91, 339, 111, false), L"Ixo");
      break;
    case guestPrivacy:
    case setName:
    case layout:
    case nextSteps:
      add(PlaceDesign(30, 96, 610, 160, false), PageTitle());
      break;
    default:
      break;
  }
  if (page_ == guestPrivacy) {
    for (const OnboardingTextRow& row : kGuestPrivacyRows) {
      const int y = row.y + 192;
      add(PlaceDesign(108, y, 532, y + row.height, y >= 648), Text(row.key));
    }
  } else if (page_ == nextSteps) {
    for (int i = 1; i <= 4; ++i) {
      add(PlaceDesign(146, 209 + 54 * (i - 1), 532, 233 + 54 * (i - 1), false),
          std::to_wstring(i) + L", " + Text(kOnboardingNextStepKeys[i - 1]));
    }
  }
}

void IxoOnboardingWindow::RebuildControls() {
  ClearHitRects();
  controls_.clear();
  scrollOffset_ = std::clamp(scrollOffset_, 0, max_scroll());
  switch (page_) {
    case login:
      AddControl(kControlSignIn, 0, PlaceDesign(260, 635, 380, 675, true),
                 Text("oobe.login.loginButton"), kRoleButton, false,
                 !(account_ && account_->IsSigningIn()));
      if (!(preferences_ && preferences_->data().guest_mode_enabled)) {
        AddControl(kControlContinueAsGuest, 0, PlaceDesign(120, 687, 520, 709, true),
                   Text("oobe.login.continueAsGuestButton"), kRoleButton, false, true);
      }
      break;
    case guestPrivacy:
    case nextSteps: {
      const bool guest = page_ == guestPrivacy;
      const int k = guest ? 0 : 9;
      const char* textKey = guest ? "oobe.guestPrivacy.legalAgreement" : "oobe.nextSteps.legalAgreement";
      const char* privacyKey = guest ? "oobe.guestPrivacy.privacyPolicyLink" : "oobe.nextSteps.privacyLink";
      const char* termsKey = guest ? "oobe.guestPrivacy.termsOfServiceLink" : "oobe.nextSteps.termsLink";
      const int h = MeasureLegalText(PlaceDesign(108, 500 + k, 532, 522 + k, false), textKey,
                                     privacyKey, termsKey);
      const RECT paragraph = PlaceDesign(108, 500 + k, 532, 500 + k + h, false);
      AddControl(kControlLegalCheckbox, 0, paragraph,
                 I18nFormat(textKey, {Text(privacyKey), Text(termsKey)}), kRoleCheckBox,
                 legalAccepted_, true);
      AddLegalLinkControls(paragraph, textKey, privacyKey, termsKey);
      const int y = 512 + k + h;
      AddControl(kControlMetricsCheckbox, 0, PlaceDesign(108, y, 532, y + 44, y >= 648),
                 Text(guest ? "oobe.guestPrivacy.metricsConsent" : "oobe.nextSteps.metricsConsent"),
                 kRoleCheckBox, metricsConsent_, true);
      const std::wstring begin =
          Text(guest ? "oobe.guestPrivacy.beginButton" : "oobe.nextSteps.beginButton");
      int w = 122;
      if (HDC dc = Hwnd() ? GetDC(Hwnd()) : nullptr) {
        FontSelection selected(dc, fonts_.GetUiFont(16, 500));
        RECT measure{0, 0, 0, 0};
        IxoDrawText(dc, begin.c_str(), static_cast<int>(begin.size()), &measure,
                    DT_CALCRECT | DT_SINGLELINE);
        const int t = static_cast<int>(std::lround((measure.right - measure.left) /
                                                   (contentDpi_ / 96.0)));
        w = BeginButtonWidth(t);
        ReleaseDC(Hwnd(), dc);
      }
      if (!guest) {
        AddFooterButtons(w, begin.c_str(), legalAccepted_);
      } else {
        const int x = (640 - w) / 2;
        AddControl(kControlContinueButton, 0, PlaceDesign(x, 664, x + w, 704, true), begin,
                   kRoleButton, false, legalAccepted_);
        AddControl(kControlSignInInstead, 0, PlaceDesign(120, 716, 520, 738, true),
                   Text("oobe.guestPrivacy.signInInstead"), kRoleButton, false, true);
      }
      break;
    }
    case setName:
      AddControl(kControlContinueButton, 0, PlaceDesign(260, 664, 380, 704, true),
                 Text("oobe.navigation.continueButton"), kRoleButton, false, !nameSubmitting_);
      break;
    case welcome: {
      std::string name = DisplayName();
      if (!cardName_.empty()) name = cardName_;
      const std::string joined = JoinedText();
      const std::wstring summary =
          joined.empty()
              ? I18nFormat("profile.card.accessibilitySummaryWithoutDate", {Utf8ToWide(name)})
              : I18nFormat("profile.card.accessibilitySummary",
                           {Utf8ToWide(name), Utf8ToWide(joined)});
      AddControl(kControlCard, 0, CardRect(), summary, kRoleImage, false, true);
      AddControl(kControlRandomizeCard, 0, PlaceDesign(300, 585, 340, 625, false),
                 Text("oobe.welcome.randomizeCard"), kRoleButton, false, true);
      AddFooterButtons(120, I18nString("oobe.welcome.nextButton"), true);
      break;
    }
    case layout: {
      static const struct {
        int y1;
        int y2;
        const char* key;
      } options[] = {{218, 334, "oobe.layoutSelection.performanceOption"},
                     {342, 458, "oobe.layoutSelection.balancedOption"},
                     {466, 582, "oobe.layoutSelection.comfortableOption"}};
      for (int value = 0; value < 3; ++value) {
        AddControl(kControlLayoutOption, value,
                   PlaceDesign(92, options[value].y1, 548, options[value].y2, false),
                   Text(options[value].key), kRoleListItem, layoutChoice_ == value, true);
      }
      AddFooterButtons(120, I18nString("oobe.navigation.continueButton"), true);
      break;
    }
    case signingIn:
      break;
  }
  AddStaticTexts();
}

void IxoOnboardingWindow::GoBack() {
  if (page_ != welcome && page_ != layout && page_ != nextSteps) return;
  if (host_) host_->SaveLoginPhase(page_ - 3);
  ShowPageValue(static_cast<Page>(page_ - 1));
}

void IxoOnboardingWindow::ActivateControl(const OnboardingControl& control) {
  switch (control.kind) {
    case kControlBack:
      GoBack();
      break;
    case kControlSignInInstead:
      ShowPageValue(login);
      break;
    case kControlSignIn:
      if (account_ && !account_->LastError().empty() && host_) {
        host_->TrackEvent("account", "login_retried", base::DictValue());
      }
      ShowPageValue(signingIn);
      if (host_) host_->StartSignIn();
      break;
    case kControlContinueAsGuest:
      CompleteStepAndShowPage(guestPrivacy);
      break;
    case kControlCancelSignIn:
      if (host_) host_->CancelSignIn();
      if (signInOnly) {
        if (host_) host_->CloseOnboarding();
      } else {
        ShowPageValue(login);
      }
      break;
    case kControlLegalCheckbox:
      legalAccepted_ = !legalAccepted_;
      RebuildControls();
      Invalidate();
      break;
    case kControlMetricsCheckbox:
      metricsConsent_ = !metricsConsent_;
      RebuildControls();
      Invalidate();
      break;
    case kControlPrivacyLink:
      if (host_) host_->OpenExternalUrl(kPrivacyUrl);
      break;
    case kControlTermsLink:
      if (host_) host_->OpenExternalUrl(kTermsUrl);
      break;
    case kControlContinueButton:
      OnEnter();
      break;
    case kControlLayoutOption:
      layoutChoice_ = control.value;
      RebuildControls();
      Invalidate();
      break;
    case kControlRandomizeCard:
      RandomizeCard();
      break;
    default:
      break;
  }
}

std::string IxoOnboardingWindow::AutomationState() const {
  base::DictValue state;
  state.Set("page", PageName(page_));
  state.Set("legal", legalAccepted_);
  state.Set("metrics", metricsConsent_);
  state.Set("theme", themeId_);
  base::DictValue style;
  for (const auto& [key, value] : card_->StyleToMap(cardStyle_)) style.Set(key, value);
  state.Set("cardStyle", std::move(style));
  state.Set("memberId", card_->MemberId(SessionSubject()));
  state.Set("layout", ShellLayoutModeName(static_cast<IxoShellLayoutMode>(layoutChoice_)));
  state.Set("embeddedBrowser", loginBrowserWindowId_ >= 1);
  state.Set("nameSubmitting", nameSubmitting_);
  state.Set("nameError", WideToUtf8(nameError_));
  std::string json;
  if (!WriteJson(state, &json)) return "{}";
  return json;
}

std::string IxoOnboardingWindow::RunAutomationAction(const std::string& action,
                                                     const std::string& value) {
  auto activate = [this](int32_t kind, int32_t v) {
    OnboardingControl control;
    control.kind = kind;
    control.value = v;
    ActivateControl(control);
  };
  if (action == "back") {
    activate(kControlBack, 0);
  } else if (action == "signInInstead") {
    activate(kControlSignInInstead, 0);
  } else if (action == "next") {
    OnEnter();
  } else if (action == "close") {
    stepTracker_.Interrupted(false, OnboardingNow());
    if (host_) host_->CloseOnboarding();
  } else if (action == "name") {
    if (page_ != setName || !nameEdit_) return "wrong_page";
    SetWindowTextW(nameEdit_, Utf8ToWide(value).c_str());
  } else if (action == "swatch") {
    if (page_ != welcome) return "wrong_page";
    if (FindTheme(value).id != value) return "unknown_theme";
    if (preferences_) preferences_->SetCurrentThemeId(value);
    SetCardTheme(value);
    RebuildControls();
    Invalidate();
  } else if (action == "randomize") {
    if (page_ != welcome) return "wrong_page";
    activate(kControlRandomizeCard, 0);
  } else if (action == "layout") {
    int v = -1;
    if (value == "performance") v = 0;
    if (value == "balanced") v = 1;
    if (value == "comfortable") v = 2;
    if (v < 0) return "unknown_layout";
    activate(kControlLayoutOption, v);
  } else if (action == "guest") {
    if (page_ != login) return "wrong_page";
    activate(kControlContinueAsGuest, 0);
  } else if (action == "signIn") {
    if (page_ != login) return "wrong_page";
    activate(kControlSignIn, 0);
  } else if (action == "cancel") {
    activate(kControlCancelSignIn, 0);
  } else if (action == "legal") {
    activate(kControlLegalCheckbox, 0);
  } else if (action == "metrics") {
    activate(kControlMetricsCheckbox, 0);
  } else {
    return "unknown_action";
  }
  return std::string();
}

// --- Sign-in embedding, name submission, finishing --------------------------------------

void IxoOnboardingWindow::PlaceLoginBrowser() {
  if (!loginBrowserHwnd_ || !Hwnd()) return;
  RECT content{};
  ContentRect(&content);
  if (page_ == signingIn) {
    SetWindowPos(loginBrowserHwnd_, HWND_TOP, content.left, content.top,
                 content.right - content.left, content.bottom - content.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (loginBrowserWindowId_ > 0) {
      if (IsWindow(loginBrowserHwnd_)) SetFocus(loginBrowserHwnd_);
      if (host_) host_->NotifyEngineWindowFocus(loginBrowserWindowId_);
    }
  } else {
    SetWindowPos(loginBrowserHwnd_, nullptr, -20000, -20000, content.right - content.left,
                 content.bottom - content.top, SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void IxoOnboardingWindow::FocusLoginBrowser() {
  if (page_ != signingIn || !loginBrowserHwnd_ || loginBrowserWindowId_ <= 0) return;
  if (IsWindow(loginBrowserHwnd_)) SetFocus(loginBrowserHwnd_);
  if (host_) host_->NotifyEngineWindowFocus(loginBrowserWindowId_);
}

void IxoOnboardingWindow::AttachLoginBrowser(HWND handle, ixo_framework::WindowId window) {
  loginBrowserHwnd_ = handle;
  loginBrowserWindowId_ = window;
  if (handle && Hwnd()) {
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    SetWindowLongPtrW(handle, GWL_STYLE, (style & 0x3B30FFFF) | WS_CHILD | WS_CLIPSIBLINGS);
    const LONG_PTR exStyle = GetWindowLongPtrW(handle, GWL_EXSTYLE);
    SetWindowLongPtrW(handle, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(0x60301));
    SetParent(handle, Hwnd());
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    PlaceLoginBrowser();
  }
  if (!pendingLoginUrl_.empty() && Hwnd()) PostMessageW(Hwnd(), kMsgOpenLoginUrl, 0, 0);
}

void IxoOnboardingWindow::DetachLoginBrowser() {
  if (loginBrowserHwnd_) {
    if (IsWindow(loginBrowserHwnd_)) SetParent(loginBrowserHwnd_, nullptr);
    loginBrowserHwnd_ = nullptr;
  }
  loginBrowserWindowId_ = 0;
}

void IxoOnboardingWindow::SetPendingLoginUrl(const std::string& url) {
  pendingLoginUrl_ = url;
  if (loginBrowserWindowId_ > 0 && Hwnd()) PostMessageW(Hwnd(), kMsgOpenLoginUrl, 0, 0);
}

void IxoOnboardingWindow::SubmitName() {
  if (page_ != setName || nameSubmitting_ || !nameEdit_) return;
  wchar_t buffer[1024] = {};
  GetWindowTextW(nameEdit_, buffer, 1024);
  std::wstring name = buffer;
  const size_t first = name.find_first_not_of(L" \t\r\n");
  name = first == std::wstring::npos
             ? std::wstring()
             : name.substr(first, name.find_last_not_of(L" \t\r\n") - first + 1);
  if (name.empty()) {
    nameError_ = Text("oobe.setName.promptForEmpty");
    Invalidate();
    return;
  }
  if (CountCodePoints(name) > 100) {
    nameError_ = Text("oobe.setName.promptForTooLong");
    Invalidate();
    return;
  }
  nameError_.clear();
  cardName_.clear();
  const std::string utf8 = WideToUtf8(name);
  if (utf8 == accountNameAtEntry_) {
    if (host_) host_->SaveLoginPhase(2);
    CompleteStepAndShowPage(welcome);
    return;
  }
  nameSubmitting_ = true;
  submittedName_ = utf8;
  if (account_) account_->UpdateProfile(utf8);
  RebuildControls();
  Invalidate();
}

void IxoOnboardingWindow::OnAccountChanged() {
  if (!account_) return;
  if (page_ == setName) {
    if (!nameSubmitting_ || account_->IsBusy()) return;
    nameSubmitting_ = false;
    const std::string error = account_->LastError();
    if (error.empty()) {
      if (host_) host_->SaveLoginPhase(2);
      CompleteStepAndShowPage(welcome);
    } else if (!prefillName_.empty() && submittedName_ == prefillName_) {
      LOG(WARNING) << "[Onboarding] continuing with the prefilled name";
      cardName_ = submittedName_;
      if (host_) host_->SaveLoginPhase(2);
      CompleteStepAndShowPage(welcome);
    } else {
      nameError_ = Text(error == "update" ? "settings.account.error.update"
                                          : "settings.account.error.profile");
      RebuildControls();
      Invalidate();
    }
    return;
  }
  if (page_ != signingIn || account_->IsSigningIn()) return;
  if (!account_->IsSignedIn() || account_->ReauthRequired()) {
    if (signInOnly) {
      if (host_) host_->CloseOnboarding();
    } else {
      ShowPageValue(login);
    }
    return;
  }
  const int phase = preferences_ ? preferences_->LoginPhaseFor(SessionSubject()) : 0;
  if (phase == 0) {
    if (host_) host_->SaveLoginPhase(1);
    CompleteStepAndShowPage(setName);
  } else if (phase < 6) {
    CompleteStepAndShowPage(PageForLoginPhase(phase));
  } else {
    stepTracker_.Finished(false, std::nullopt, OnboardingNow());
    if (host_) host_->FinishOnboarding(preferences_ && preferences_->data().analytics_enabled);
  }
}

void IxoOnboardingWindow::OnEnter() {
  const double now = OnboardingNow();
  switch (page_) {
    case login: {
      if (account_ && account_->IsSigningIn()) return;
      OnboardingControl control;
      control.kind = kControlSignIn;
      ActivateControl(control);
      return;
    }
    case signingIn:
      return;
    case guestPrivacy:
      if (!legalAccepted_) return;
      if (!stepTracker_.finished()) {
        stepTracker_.Finished(true, 2, now);
      }
      if (host_) {
        host_->TrackEvent("account", "guest_mode_entered", base::DictValue());
        host_->EnterGuestMode(metricsConsent_);
      }
      return;
    case setName:
      SubmitName();
      return;
    case welcome:
      if (!SaveCardStyle()) {
        ShowMessagePrompt(Hwnd(), I18nString("oobe.welcome.cardSaveFailed"), L"");
        return;
      }
      if (host_) host_->SaveLoginPhase(3);
      CompleteStepAndShowPage(layout);
      return;
    case layout:
      if (preferences_) preferences_->SetLayoutMode(static_cast<IxoShellLayoutMode>(layoutChoice_));
      if (host_) host_->SaveLoginPhase(5);
      CompleteStepAndShowPage(nextSteps);
      return;
    case nextSteps:
      if (!legalAccepted_) return;
      if (!stepTracker_.finished()) stepTracker_.Finished(false, std::nullopt, now);
      if (host_) host_->FinishOnboarding(metricsConsent_);
      return;
  }
}

void IxoOnboardingWindow::OnEscape() {
  switch (page_) {
    case signingIn:
      if (host_) host_->CancelSignIn();
      ShowPageValue(login);
      break;
    case guestPrivacy:
      ShowPageValue(login);
      break;
    case welcome:
    case layout:
    case nextSteps:
      GoBack();
      break;
    default:
      break;
  }
}

void IxoOnboardingWindow::OnDestroy() {
  cardAnimationTimer_.Stop();
  if (loginBrowserHwnd_) {
    if (IsWindow(loginBrowserHwnd_)) SetParent(loginBrowserHwnd_, nullptr);
    loginBrowserHwnd_ = nullptr;
  }
  loginBrowserWindowId_ = 0;
  IxoFramedWindow::OnDestroy();
}

LRESULT CALLBACK OnboardingNameEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoOnboardingWindow", message,
      [&]() -> LRESULT {
        if (message == WM_NCDESTROY) {
          IxoRemoveWindowSubclass(hwnd, &OnboardingNameEditProc, id);
          return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        }
        auto* window = reinterpret_cast<IxoOnboardingWindow*>(data);
        if (window) {
          if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            window->SubmitName();
            return 0;
          }
          if (message == WM_KEYDOWN && wParam == VK_TAB) {
            window->FocusNextControl(GetKeyState(VK_SHIFT) < 0);
            return 0;
          }
          if (message == WM_CHAR && (wParam == L'\r' || wParam == L'\t')) return 0;
        }
        return IxoDefSubclassProc(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

LRESULT IxoOnboardingWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                             bool* handled) {
  switch (message) {
    case WM_CLOSE:
      *handled = true;
      stepTracker_.Interrupted(false, OnboardingNow());
      if (host_) host_->CloseOnboarding();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != 0) PostMessageW(Hwnd(), kMsgFocusLogin, 0, 0);
      break;
    case WM_SETFOCUS:
      if (page_ == signingIn && loginBrowserHwnd_) {
        FocusLoginBrowser();
        *handled = true;
        return 0;
      }
      break;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETWORKAREA) Refit();
      break;
    case WM_DISPLAYCHANGE:
      Refit();
      break;
    case WM_SETCURSOR: {
      const int hover = hover_index();
      if (LOWORD(lParam) == HTCLIENT && hover >= 0 && hover < static_cast<int>(HitRects().size())) {
        const int id = HitRects()[hover].id;
        if (id >= 0 && id < static_cast<int>(controls_.size()) &&
            (controls_[id].kind == kControlPrivacyLink || controls_[id].kind == kControlTermsLink)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          *handled = true;
          return TRUE;
        }
      }
      break;
    }
    case WM_CTLCOLOREDIT:
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(26, 26, 26));
      *handled = true;
      return reinterpret_cast<LRESULT>(nameEditBrush_);
    case WM_MOUSEMOVE:
      if (page_ == welcome) {
        const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const RECT card = CardRect();
        card_->SetPointer(point, PtInRect(&card, point) != 0, card);
        StartCardTimerIfNeeded();
      }
      break;
    case kMsgOpenLoginUrl:
      *handled = true;
      if (loginBrowserWindowId_ > 0 && openLoginUrl && !pendingLoginUrl_.empty()) {
        openLoginUrl(loginBrowserWindowId_, std::exchange(pendingLoginUrl_, std::string()));
        FocusLoginBrowser();
      }
      return 0;
    case kMsgCardFrame:
      *handled = true;
      Invalidate();
      StartCardTimerIfNeeded();
      return 0;
    case kMsgFocusLogin:
      *handled = true;
      if (page_ == signingIn && loginBrowserHwnd_) FocusLoginBrowser();
      return 0;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

// --- Input --------------------------------------------------------------------------------

void IxoOnboardingWindow::StartCardTimerIfNeeded() {
  if (card_->IsAnimating() && !cardAnimationTimer_.running()) cardAnimationTimer_.Start(16, true);
}

void IxoOnboardingWindow::OnHoverChanged(int newIndex, int) {
  if (page_ == welcome && newIndex < 0) {
    card_->SetPointer(POINT{0, 0}, false, CardRect());
    StartCardTimerIfNeeded();
  }
  Invalidate();
}

void IxoOnboardingWindow::OnLButtonDown(int hitIndex, POINT) { pressedControl_ = hitIndex; }

void IxoOnboardingWindow::OnLButtonUp(int hitIndex, POINT) {
  const int pressed = std::exchange(pressedControl_, -1);
  if (pressed < 0 || pressed != hitIndex) return;
  if (hitIndex >= static_cast<int>(HitRects().size())) return;
  const int id = HitRects()[hitIndex].id;
  if (id < 0 || id >= static_cast<int>(controls_.size())) return;
  const OnboardingControl control = controls_[id];
  if (control.enabled) ActivateControl(control);
}

void IxoOnboardingWindow::OnMouseWheel(int delta, POINT) {
  if (page_ == signingIn || Overflow() <= 2) return;
  ScrollTo(scrollOffset_ + delta * S(48) / -120);
}

bool IxoOnboardingWindow::OnKeyDown(UINT key) {
  if (key == VK_TAB) {
    FocusNextControl(GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  if ((key == VK_RETURN || key == VK_SPACE) && focusedControl_ >= 0 &&
      focusedControl_ < static_cast<int>(controls_.size()) && controls_[focusedControl_].enabled) {
    ActivateControl(controls_[focusedControl_]);
    return true;
  }
  if (page_ == layout && (key == VK_UP || key == VK_DOWN)) {
    layoutChoice_ = key == VK_UP ? (layoutChoice_ + 2) % 3 : (layoutChoice_ + 1) % 3;
    RebuildControls();
    Invalidate();
    return true;
  }
  if (page_ == signingIn || Overflow() < 3) return IxoFramedWindow::OnKeyDown(key);
  RECT content{};
  ContentRect(&content);
  const int step = std::max<int>(FooterTop() - content.top - S(48), S(48));
  switch (key) {
    case VK_PRIOR: ScrollTo(scrollOffset_ - step); return true;
    case VK_NEXT: ScrollTo(scrollOffset_ + step); return true;
    case VK_END: ScrollTo(max_scroll()); return true;
    case VK_HOME: ScrollTo(0); return true;
    case VK_UP: ScrollTo(scrollOffset_ - S(48)); return true;
    case VK_DOWN: ScrollTo(scrollOffset_ + S(48)); return true;
    default: return IxoFramedWindow::OnKeyDown(key);
  }
}

void IxoOnboardingWindow::FocusNextControl(bool backwards) {
  std::vector<int> stops;
  if (page_ == setName && nameEdit_) stops.push_back(-1);
  for (size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].enabled && controls_[i].kind != kControlCard) stops.push_back(static_cast<int>(i));
  }
  if (stops.empty()) return;
  int current = focusedControl_;
  if (current == -1 && !(nameEdit_ && GetFocus() == nameEdit_)) current = -2;
  auto it = std::find(stops.begin(), stops.end(), current);
  int next;
  if (it == stops.end()) {
    next = backwards ? stops.back() : stops.front();
  } else {
    size_t at = static_cast<size_t>(it - stops.begin());
    at = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    next = stops[at];
  }
  focusedControl_ = next;
  if (next == -1) {
    SetFocus(nameEdit_);
  } else {
    SetFocus(Hwnd());
    const OnboardingControl& control = controls_[next];
    if (Splits() && !IsFooterKind(control.kind)) {
      RECT content{};
      ContentRect(&content);
      const int footer = FooterTop();
      if (control.rect.bottom > footer) {
        ScrollTo(scrollOffset_ + control.rect.bottom - footer + S(8));
      } else if (control.rect.top < content.top) {
        ScrollTo(scrollOffset_ + control.rect.top - content.top - S(8));
      }
      focusedControl_ = next;
    }
    for (size_t i = 0; i < HitRects().size(); ++i) {
      if (HitRects()[i].id == next) NotifyHitRectFocus(this, static_cast<int>(i), true);
    }
  }
  Invalidate();
}

void IxoOnboardingWindow::OnTimerFired(UINT_PTR id) {
  if (id != cardAnimationTimer_.id()) return;
  if (card_->Tick()) {
    const RECT card = CardRect();
    RECT grown = card;
    const int margin = card_->ShadowMargin(card);
    InflateRect(&grown, margin, margin);
    InvalidateRect(grown);
  }
  if (!card_->IsAnimating()) cardAnimationTimer_.Stop();
}

void IxoOnboardingWindow::OnDpiChanged(int) { Refit(); }

// The page is laid out for the client it has, whoever changed its size.
void IxoOnboardingWindow::OnSize(int, int) {
  RebuildControls();
  if (nameEdit_ && page_ == setName) UpdateNameField();
  PlaceLoginBrowser();
  Invalidate();
}

}  // namespace ixo_client
