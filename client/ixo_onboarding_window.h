// The first-run window: leads a new user from sign-in (or Guest mode) through
// a name, the profile card and theme, the shell layout and the consent, and
// is the gate in front of the browser until access is decided. The
// coordinator owns the one instance; the window answers through its Host.
// Every page is laid out on a 640 x 800 design frame at the content DPI.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ixo_first_run_card_access.h"
#include "ixo_framed_window.h"
#include "ixo_onboarding_layout.h"
#include "ixo_onboarding_access.h"
#include "ixo_onboarding_step_tracker.h"

namespace ixo_client {

class IxoAccountAndFeedback;
class IxoPreferences;

struct OnboardingImage {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  bool ok = false;
};

// The numbered rows of the next steps page.
extern const char* const kOnboardingNextStepKeys[4];

// Every unit a tab, a space, below U+0250 or in U+2010..U+2027: the display
// face can draw it.
bool IsLatinDisplayText(const std::wstring& text);

// The region default of the usage-statistics consent for a region name; a
// failed lookup passes nullptr.
bool ConsentDefaultForRegion(const wchar_t* geoName);
// The part before '@' of an e-mail-like display name, else empty.
std::string EmailLocalPart(const std::string& name);
// The content DPI that fits an 800-pixel design into `available` pixels.
uint32_t FittedContentDpi(uint32_t windowDpi, int available);

class IxoOnboardingWindow final : public IxoFramedWindow, public IxoOnboardingAccess {
 public:
  using Host = IxoOnboardingHost;
  enum Page : int32_t {
    login = kOnboardingLogin,
    signingIn = kOnboardingSigningIn,
    guestPrivacy = kOnboardingGuestPrivacy,
    setName = kOnboardingSetName,
    welcome = kOnboardingWelcome,
    layout = kOnboardingLayout,
    nextSteps = kOnboardingNextSteps,
  };

  IxoOnboardingWindow(Host* host, IxoPreferences* preferences, IxoAccountAndFeedback* account,
                      std::unique_ptr<IxoFirstRunCardAccess> card = MakeFirstRunCard());
  ~IxoOnboardingWindow() override;

  bool Create(Page page);
  void ShowPageValue(Page page);
  void CompleteStepAndShowPage(Page page);
  void RecordAppTerminated();
  static Page PageForLoginPhase(int32_t phase);

  // IxoOnboardingAccess.
  void NoteSessionEnd() override { RecordAppTerminated(); }
  void DetachLoginBrowser() override;
  void AttachLoginBrowser(HWND handle, ixo_framework::WindowId window) override;
  HWND window_handle() const override { return Hwnd(); }
  void ShowPage(int page) override { ShowPageValue(static_cast<Page>(page)); }
  int CurrentPage() const override { return page_; }
  void SetPendingLoginUrl(const std::string& url) override;
  void OnAccountChanged() override;
  void SetSignInOnly(bool only) override { signInOnly = only; }
  std::string AgentStateJson() const override { return AutomationState(); }
  std::string RunAgentAction(const std::string& action, const std::string& value) override {
    return RunAutomationAction(action, value);
  }

  // Automation.
  std::string AutomationState() const;
  std::string RunAutomationAction(const std::string& action, const std::string& value);

  // What tests and the automation verbs read.
  Page page() const { return page_; }
  const std::vector<OnboardingControl>& controls() const { return controls_; }
  int focused_control() const { return focusedControl_; }
  int scroll_offset() const { return scrollOffset_; }
  int max_scroll() const { return Frame().MaxScroll(); }
  uint32_t content_dpi() const { return contentDpi_; }
  HWND name_edit() const { return nameEdit_; }
  bool legal_accepted() const { return legalAccepted_; }
  bool metrics_consent() const { return metricsConsent_; }
  int layout_choice() const { return layoutChoice_; }
  const std::wstring& name_error() const { return nameError_; }
  const OnboardingStepTracker& step_tracker() const { return stepTracker_; }
  // Where a design rectangle lands now (scrolled, or in the pinned footer).
  RECT PlaceDesign(int x1, int y1, int x2, int y2, bool footer) const {
    return Frame().Place(x1, y1, x2, y2, footer);
  }

  bool signInOnly = false;
  std::function<void(ixo_framework::WindowId, const std::string&)> openLoginUrl;

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnSize(int width, int height) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnEscape() override;
  void OnEnter() override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;
  void GetFrameStyle(IxoFrameStyle* out) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) noexcept override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  friend LRESULT CALLBACK OnboardingNameEditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR,
                                                 DWORD_PTR) noexcept;
  friend LRESULT CALLBACK OnboardingLoginKeyProc(int, WPARAM, LPARAM) noexcept;

  static constexpr UINT kMsgOpenLoginUrl = WM_APP + 0x3B1;
  static constexpr UINT kMsgCardFrame = WM_APP + 0x3B2;
  static constexpr UINT kMsgFocusLogin = WM_APP + 0x3B3;
  static constexpr UINT kMsgLoginEscape = WM_APP + 0x3B4;

  int S(int v) const { return MulDiv(v, static_cast<int>(contentDpi_), 96); }
  // Where the design frame lands now.
  OnboardingFrame Frame() const;
  int Overflow() const { return Frame().Overflow(); }
  bool Splits() const { return Frame().Splits(); }
  RECT PageFrame(bool footer) const { return Frame().PageFrame(footer); }
  int FooterTop() const { return Frame().FooterTop(); }
  SIZE WindowSizeForContent();
  void ScrollTo(int offset);
  void Refit();
  const OnboardingImage* LoadOnboardingImage(const wchar_t* file, int width, int height);

  void UpdateNameField();
  void LoadCardIdentity();
  void SetCardTheme(const std::string& themeId);
  void RandomizeCard();
  void PlaceLoginBrowser();
  void FocusLoginBrowser();
  std::wstring PageTitle() const;
  std::string SessionSubject() const;
  std::string DisplayName() const;
  std::string JoinedText() const;
  bool SaveCardStyle();

  // Layout (ixo_onboarding_window_layout.cc): lays the page out and names
  // its controls for hit testing and automation.
  void RebuildControls();
  OnboardingLayoutInput LayoutInput();
  int MeasureBeginLabel(const std::wstring& label);
  OnboardingTextWidth LinkTextWidth(HDC dc);
  std::wstring ControlLabel(const OnboardingControl& control) const;
  std::wstring StaticText(const OnboardingStaticText& text) const;
  std::vector<LinkedTextRun> LayoutLinkedText(HDC dc, const RECT& rect,
                                              const std::wstring& templ,
                                              const std::wstring& first,
                                              const std::wstring& second);

  void ActivateControl(const OnboardingControl& control);
  void GoBack();
  void SubmitName();

  // Input (ixo_onboarding_window_input.cc).
  void FocusNextControl(bool backwards);
  LRESULT OnCloseMessage(bool* handled);
  LRESULT OnActivateMessage(WPARAM wParam);
  LRESULT OnFocusIn(bool* handled);
  LRESULT OnWorkAreaChange(UINT message, WPARAM wParam);
  LRESULT OnSetCursor(LPARAM lParam, bool* handled);
  LRESULT OnNameEditColour(WPARAM wParam, bool* handled);
  LRESULT OnPointerMove(LPARAM lParam);
  LRESULT OnOpenLoginUrlMessage(bool* handled);
  LRESULT OnCardFrameMessage(bool* handled);
  LRESULT OnFocusLoginMessage(bool* handled);
  LRESULT OnLoginEscapeMessage(bool* handled);
  // Escape pressed in the login page (the engine's window, whose keys never
  // reach this window) runs this window's Escape.
  void WatchLoginPageKeys(bool on);
  bool LoginPageHasFocus() const;
  LRESULT OnNameEditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

  void PaintPage(HDC dc, const RECT& frame);
  void PaintPageBackground(HDC dc, const RECT& frame);
  void PaintPageTitle(HDC dc, const RECT& frame, const std::wstring& text, COLORREF colour,
                      int y);
  void PaintButtons(HDC dc);
  void PaintRingButton(HDC dc, const RECT& rect, const std::wstring& label, bool enabled,
                       bool hovered, bool gradient, COLORREF ring, COLORREF glow);
  void PaintCheckRow(HDC dc, const RECT& rect, bool checked, const std::wstring& text,
                     const std::wstring& first, const std::wstring& second);
  void PaintRandomizeIcon(HDC dc, const RECT& rect, bool hovered);
  void PaintImage(HDC dc, const wchar_t* file, const RECT& rect, bool opaque);
  void DrawLine(HDC dc, const std::wstring& text, RECT rect, int size, int weight,
                COLORREF colour, UINT format);
  void StartCardTimerIfNeeded();
  RECT CardRect() const { return PlaceDesign(174, 126, 466, 549, false); }

  int focusedControl_ = -1;
  Host* host_;
  IxoPreferences* preferences_;
  IxoAccountAndFeedback* account_;
  Page page_ = login;
  std::vector<OnboardingControl> controls_;
  bool legalAccepted_ = false;
  bool metricsConsent_ = false;
  int32_t layoutChoice_ = 1;
  std::string themeId_;
  std::wstring nameError_;
  bool nameSubmitting_ = false;
  std::string accountNameAtEntry_;
  std::string prefillName_;
  std::string submittedName_;
  std::string cardName_;
  HWND nameEdit_ = nullptr;
  HBRUSH nameEditBrush_ = nullptr;
  HWND loginBrowserHwnd_ = nullptr;
  HHOOK loginKeyHook_ = nullptr;
  ixo_framework::WindowId loginBrowserWindowId_ = 0;
  std::string pendingLoginUrl_;
  std::unique_ptr<IxoFirstRunCardAccess> card_;
  FirstRunCardStyle cardStyle_;
  WindowTimer cardAnimationTimer_;
  std::map<std::wstring, std::unique_ptr<OnboardingImage>> imageCache_;
  int32_t pressedControl_ = -1;
  int32_t scrollOffset_ = 0;
  uint32_t contentDpi_ = 96;
  FontCache fonts_;
  OnboardingStepTracker stepTracker_;
};

}  // namespace ixo_client
