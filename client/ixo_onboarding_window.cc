// The first-run window: object, pages and transitions, sizing, what its
// controls do, sign-in embedding, name submission and finishing. Layout,
// painting, input and automation live in their own files.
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
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"  // also CountCodePoints
#include "ixo_shell_layout_mode.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"
#include "ixo_toast.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoOnboardingWindow";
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

// Region names are matched exactly, in upper case; a listed region starts with metrics consent
// off.
constexpr const wchar_t* kConsentDefaultOffRegions[] = {
    L"AD", L"AL", L"AT", L"AX", L"BA", L"BE", L"BG", L"BY", L"CH", L"CY", L"CZ",
    L"DE", L"DK", L"EE", L"ES", L"FI", L"FO", L"FR", L"GB", L"GG", L"GI", L"GR",
    L"HR", L"HU", L"IE", L"IM", L"IS", L"IT", L"JE", L"LI", L"LT", L"LU", L"LV",
    L"MC", L"MD", L"ME", L"MK", L"MT", L"NL", L"NO", L"PL", L"PT", L"RO", L"RS",
    L"RU", L"SE", L"SI", L"SJ", L"SK", L"SM", L"UA", L"VA", L"XK"};

bool RegionConsentDefault() {
  using GeoNameFn = int(WINAPI*)(LPWSTR, int);
  // Looked up at run time, so the program still loads where kernel32 does not export it. A missing
  // export or a failed call passes null on, which gives consent off.
  static GeoNameFn geo_name = reinterpret_cast<GeoNameFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetUserDefaultGeoName"));
  wchar_t name[16] = {};
  if (!geo_name || geo_name(name, 16) == 0) return ConsentDefaultForRegion(nullptr);
  return ConsentDefaultForRegion(name);
}

std::wstring Text(const char* key) { return I18nString(key); }

// login and signingIn both count as the login step, so moving between them neither ends the step
// nor restarts its clock, as StepViewed ignores the step already open.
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

}  // namespace

LRESULT CALLBACK OnboardingNameEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept;

const char* const kOnboardingNextStepKeys[4] = {
    "oobe.nextSteps.onboardAssistant", "oobe.nextSteps.importBrowserData",
    "oobe.nextSteps.understandFinePrint", "oobe.nextSteps.enjoyIxo"};

// Accepts characters below U+0250 and the punctuation from U+2010 to U+2027, so accented Latin
// letters pass and one Cyrillic letter fails the whole text. An empty text passes.
bool IsLatinDisplayText(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c == L'\t' || c == L' ' || c < 0x250 || (c >= 0x2010 && c <= 0x2027)) continue;
    return false;
  }
  return true;
}

// Null means the region is unknown and turns consent off, while an empty name counts as an
// unlisted region and turns it on.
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

// Shrinks the content DPI until 800 design pixels fit, but not below 70 percent of the window's.
// At 144 DPI with 1000 pixels available, 1000 * 96 / 800 = 120 beats the floor of 100; with 700
// available, 84 loses to it.
uint32_t FittedContentDpi(uint32_t windowDpi, int available) {
  const uint32_t avail = static_cast<uint32_t>(std::max(0, available));
  if (static_cast<uint32_t>(MulDiv(800, static_cast<int>(windowDpi), 96)) <= avail) return windowDpi;
  return std::max(windowDpi * 70 / 100, avail * 96 / 800);
}

IxoOnboardingWindow::IxoOnboardingWindow(Host* host, IxoPreferences* preferences,
                                         IxoAccountAndFeedback* account,
                                         std::unique_ptr<IxoFirstRunCardAccess> card)
    : host_(host), preferences_(preferences), account_(account), card_(std::move(card)) {
  fonts_.Init(96);
  // Tracker events reach the host through this sink, which captures the window itself; the
  // destructor clears it.
  stepTracker_.set_sink([this](const OnboardingEvent& event) {
    if (host_) host_->TrackEvent("oobe", event.name, OnboardingEventProperties(event));
  });
  metricsConsent_ = RegionConsentDefault();
}

IxoOnboardingWindow::~IxoOnboardingWindow() {
  WatchLoginPageKeys(false);
  if (nameEditBrush_) DeleteObject(nameEditBrush_);
  stepTracker_.set_sink(nullptr);
}

// The phase tells which page comes next: 1 is saved after a first sign-in, 2 after the name, 3
// after the card and 5 after the layout. Values without a case fall back to setName.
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
  // The card has its notify target, style and bounds before ShowPageValue, which on the welcome
  // page restarts its intro. The window is shown last, with the page already laid out.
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
  // The loaded profile may belong to another account than the session, so its date is used when
  // both subjects match.
  if (!profile || subject.empty() || account->profile().subject() != subject) return std::string();
  return card_->JoinDateText(profile->created_at);
}

// Page changes go through here. page_ is set first because the frame geometry, the login browser's
// placement and the announced title depend on it; pressed, focused and scrolled state from the old
// page is dropped, as control indexes differ from page to page.
void IxoOnboardingWindow::ShowPageValue(Page page) {
  page_ = page;
  pressedControl_ = -1;
  scrollOffset_ = 0;
  focusedControl_ = -1;
  if (Hwnd()) NotifyHitRectFocus(this, -1, false);
  const double now = OnboardingNow();
  if (page == setName) {
    stepTracker_.StepViewed(kStepSetName, now);
    // Kept so that SubmitName can tell an unchanged name, which needs no profile update.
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
  // These pages have no child window to type in, so the window itself takes the keys. On setName
  // the edit keeps the focus, and on signingIn PlaceLoginBrowser gives it to the sign-in page.
  if (page != signingIn && page != setName && Hwnd()) SetFocus(Hwnd());
  if (page == welcome) {
    if (preferences_) themeId_ = preferences_->CurrentThemeId();
    // LoadCardIdentity may replace cardStyle_ with the stored one, so the theme's palette is
    // applied after it and wins over the stored palette.
    LoadCardIdentity();
    cardStyle_.palette = card_->PaletteForTheme(themeId_);
    card_->SetStyle(cardStyle_);
    card_->RestartIntro();
  } else if (page == guestPrivacy || page == nextSteps) {
    // Consent does not carry over: coming back to the page means ticking the legal box again, and
    // the metrics choice returns to the region's default.
    legalAccepted_ = false;
    metricsConsent_ = RegionConsentDefault();
  }
  PlaceLoginBrowser();
  RebuildControls();
  Invalidate();
  if (Hwnd()) AnnounceNotification(Hwnd(), PageTitle());
}

void IxoOnboardingWindow::CompleteStepAndShowPage(Page page) {
  // Must run before the page changes: StepViewed closes the old step without a completed event,
  // and a completion after it would end the new step instead.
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
  // After the first creation the existing field is just moved, which keeps the typed text when the
  // window scrolls or changes size.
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
  // The edit gets the page title as its accessible name, since it has no text label of its own. If
  // the service is unavailable, the field works without it.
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
  // cardName_ holds a prefilled name whose profile update failed, so the card shows what the user
  // submitted and not the account's name.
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
  // Saved before it is shown: if saving fails, the visible card and the theme stay as they were.
  if (!preferences_ ||
      !preferences_->SetProfileCardStyleFor(SessionSubject(), card_->StyleToMap(style))) {
    ShowMessagePrompt(Hwnd(), I18nString("oobe.welcome.cardSaveFailed"), L"");
    return;
  }
  cardStyle_ = style;
  // The card's palette and the app theme move together: the palette picks the theme, and that
  // theme then supplies the palette drawn.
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

OnboardingFrame IxoOnboardingWindow::Frame() const {
  OnboardingFrame frame;
  ContentRect(&frame.content);
  frame.dpi = static_cast<int>(contentDpi_);
  frame.page = page_;
  frame.scroll = scrollOffset_;
  return frame;
}

// --- Sizing -------------------------------------------------------------------------

SIZE IxoOnboardingWindow::WindowSizeForContent() {
  SIZE size{};
  frame().WindowSizeForClient(&size, 640, 800);
  // What is left after taking off the client area at the window's DPI is the frame's share. With
  // extraH = 48 at 144 DPI and a work area 1048 high, 1000 remain, so the content DPI is 120 and
  // the window comes to 48 + 1000.
  const int extraW = size.cx - Scale(640);
  const int extraH = size.cy - Scale(800);
  RECT work{};
  InsetWorkArea(&work);
  const int available = std::max<int>(0, work.bottom - (work.top + extraH));
  const uint32_t dpiNow = FittedContentDpi(static_cast<uint32_t>(dpi()), available);
  // Fonts and cached images are made for one content DPI, so a change renews them. The edit keeps
  // the font handle it was given and needs the new one; image pointers handed out before are no
  // longer valid.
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

void IxoOnboardingWindow::ScrollTo(int offset) {
  offset = std::clamp(offset, 0, max_scroll());
  if (offset == scrollOffset_) return;
  scrollOffset_ = offset;
  RebuildControls();
  // The edit is a child window and does not move with the painted page, so it is placed again at
  // the new offset.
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

// The cache owns the image, so the pointer holds until imageCache_ is cleared. The key joins file
// and size; a failed decode is cached as well, with ok false, so it is not tried and logged again
// on each call.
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
  // Each stage runs only when the ones before it succeeded, so no null interface is used.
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
    // Four bytes a pixel with premultiplied alpha, rows without padding: 40 x 40 takes 6400 bytes
    // with a stride of 160.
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

void IxoOnboardingWindow::GoBack() {
  if (page_ != welcome && page_ != layout && page_ != nextSteps) return;
  // The saved phase is the one that reopens the previous page: layout (5) saves 2, which
  // PageForLoginPhase maps to welcome, so a later sign-in resumes where the user went back to.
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
      // The page changes before sign-in starts, because OnAccountChanged ignores the result while
      // neither signingIn nor setName is the current page.
      ShowPageValue(signingIn);
      if (host_) host_->StartSignIn();
      break;
    case kControlContinueAsGuest:
      CompleteStepAndShowPage(guestPrivacy);
      break;
    case kControlCancelSignIn:
      if (host_) host_->CancelSignIn();
      // A window opened just to sign in closes instead of returning to the login page. The host
      // may destroy the window in CloseOnboarding, so nothing here touches members afterwards.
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
      // Shares OnEnter, and with it the checks for legal consent and a valid name.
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

// --- Sign-in embedding, name submission, finishing --------------------------------------

void IxoOnboardingWindow::PlaceLoginBrowser() {
  if (!loginBrowserHwnd_ || !Hwnd()) return;
  const RECT place = Frame().LoginBrowserRect();
  if (page_ == signingIn) {
    SetWindowPos(loginBrowserHwnd_, HWND_TOP, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (loginBrowserWindowId_ > 0) FocusLoginBrowser();
  } else {
    // Away from signingIn the browser is moved far outside the client area at full size and is not
    // hidden, so coming back needs no more than a move.
    SetWindowPos(loginBrowserHwnd_, nullptr, -20000, -20000, place.right - place.left,
                 place.bottom - place.top, SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void IxoOnboardingWindow::FocusLoginBrowser() {
  if (page_ != signingIn || !loginBrowserHwnd_ || loginBrowserWindowId_ <= 0) return;
  // The engine takes keys in the page window inside its browser window, as a
  // click on the page would focus it; the outer window drops them.
  if (IsWindow(loginBrowserHwnd_)) {
    HWND page = GetWindow(loginBrowserHwnd_, GW_CHILD);
    SetFocus(page ? page : loginBrowserHwnd_);
  }
  if (host_) host_->NotifyEngineWindowFocus(loginBrowserWindowId_);
}

void IxoOnboardingWindow::AttachLoginBrowser(HWND handle, ixo_framework::WindowId window) {
  loginBrowserHwnd_ = handle;
  loginBrowserWindowId_ = window;
  if (handle && Hwnd()) {
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    // The window must already have the child style when SetParent runs, as that call does not
    // change styles itself.
    SetWindowLongPtrW(handle, GWL_STYLE, (style & 0x3B30FFFF) | WS_CHILD | WS_CLIPSIBLINGS);
    const LONG_PTR exStyle = GetWindowLongPtrW(handle, GWL_EXSTYLE);
    SetWindowLongPtrW(handle, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(0x60301));
    SetParent(handle, Hwnd());
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    WatchLoginPageKeys(true);
    PlaceLoginBrowser();
  }
  // The browser and the URL can arrive in either order: this and SetPendingLoginUrl each check for
  // the other, and the later one posts the message that opens it.
  if (!pendingLoginUrl_.empty() && Hwnd()) PostMessageW(Hwnd(), kMsgOpenLoginUrl, 0, 0);
}

void IxoOnboardingWindow::DetachLoginBrowser() {
  WatchLoginPageKeys(false);
  if (loginBrowserHwnd_) {
    // A child window is destroyed with its parent, so the browser is taken out of this window
    // first. IsWindow covers a browser that has already gone.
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
  // Counts code points, not UTF-16 units, so a character stored as a surrogate pair counts once;
  // 100 passes and 101 is refused.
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
  // Set before UpdateProfile, because OnAccountChanged acts on the name page just while this flag
  // is set. It also disables Continue and stops a second submission.
  nameSubmitting_ = true;
  submittedName_ = utf8;
  if (account_) account_->UpdateProfile(utf8);
  RebuildControls();
  Invalidate();
}

void IxoOnboardingWindow::OnAccountChanged() {
  if (!account_) return;
  if (page_ == setName) {
    // Account changes that do not answer a submitted name are ignored, and while the account is
    // busy the outcome is not known yet.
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
  // Phase 0 is a first sign-in and starts at the name, 1 to 5 resume at the matching page, and 6
  // or more means the first run is already done.
  const int phase = preferences_ ? preferences_->LoginPhaseFor(SessionSubject()) : 0;
  if (phase == 0) {
    if (host_) host_->SaveLoginPhase(1);
    CompleteStepAndShowPage(setName);
  } else if (phase < 6) {
    CompleteStepAndShowPage(PageForLoginPhase(phase));
  } else {
    // No count is given, so the tracker uses the last step viewed; straight from signing in, that
    // is login, index 1.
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
      // Checked here as well as through the disabled button, so reaching OnEnter another way does
      // not skip consent.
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
      // The phase moves on after the style is stored; on failure the user stays on this page and
      // can try again.
      if (!SaveCardStyle()) {
        ShowMessagePrompt(Hwnd(), I18nString("oobe.welcome.cardSaveFailed"), L"");
        return;
      }
      if (host_) host_->SaveLoginPhase(3);
      CompleteStepAndShowPage(layout);
      return;
    case layout:
      if (preferences_) preferences_->SetLayoutMode(static_cast<IxoShellLayoutMode>(layoutChoice_));
      // Phase 5 reopens nextSteps at a later sign-in, so the layout is not asked for twice.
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
  // Escape leaves a step without completing it; on login and setName it does nothing.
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
  WatchLoginPageKeys(false);
  // Windows destroys children after the parent's own destroy message, so handing the browser back
  // here still keeps it alive. The base class runs last, once nothing foreign is embedded.
  if (loginBrowserHwnd_) {
    if (IsWindow(loginBrowserHwnd_)) SetParent(loginBrowserHwnd_, nullptr);
    loginBrowserHwnd_ = nullptr;
  }
  loginBrowserWindowId_ = 0;
  IxoFramedWindow::OnDestroy();
}

}  // namespace ixo_client
