// Layout of the first-run window. Every page is drawn on a 640 x 800 design
// frame at the content DPI: the frame scrolls in the content and, when the
// content is too short, its footer stays pinned at the bottom. A pure
// function of the content rectangle, the content DPI, the scroll offset, the
// page's state and a text measurer gives the page's controls, their hit
// rectangles, its static texts and the legal paragraph's linked runs;
// painting, hit testing and focus only read it. Any thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

enum OnboardingPageId : int32_t {
  kOnboardingLogin = 0,
  kOnboardingSigningIn = 1,
  kOnboardingGuestPrivacy = 2,
  kOnboardingSetName = 3,
  kOnboardingWelcome = 4,
  kOnboardingLayout = 5,
  kOnboardingNextSteps = 6,
};

enum OnboardingControlKind : int32_t {
  kControlBack = 1,
  kControlSignInInstead = 2,
  kControlSignIn = 3,
  kControlContinueAsGuest = 4,
  kControlCancelSignIn = 5,
  kControlLegalCheckbox = 6,
  kControlMetricsCheckbox = 7,
  kControlPrivacyLink = 8,
  kControlTermsLink = 9,
  kControlContinueButton = 10,
  kControlLayoutOption = 11,
  kControlCard = 12,
  kControlRandomizeCard = 13,
};

struct OnboardingControl {
  int32_t kind = 0;
  int32_t value = 0;
  RECT rect{};
  bool enabled = true;
};

struct LinkedTextRun {
  std::wstring text;
  int link = -1;
  RECT rect{};
};

// One text row of the Guest privacy page (design y below the box top, height,
// font size, caption look).
struct OnboardingTextRow {
  const char* key;
  int y;
  int height;
  int size;
  bool caption;
};
extern const OnboardingTextRow kGuestPrivacyRows[5];

// The buttons that live in the pinned footer.
bool IsOnboardingFooterControl(int32_t kind);
// Width of the begin button for a label `textWidth` design pixels wide.
int BeginButtonWidth(int textWidth);

// Where the design frame lands in the content.
struct OnboardingFrame {
  RECT content{};
  int dpi = 96;
  int32_t page = kOnboardingLogin;
  int scroll = 0;

  int S(int value) const { return MulDiv(value, dpi, 96); }
  // How many pixels of the frame the content lacks.
  int Overflow() const;
  // The page scrolls over a pinned footer.
  bool Splits() const { return page != kOnboardingSigningIn && Overflow() >= 3; }
  int MaxScroll() const { return Splits() ? Overflow() : 0; }
  // The frame the scrolled part (or, split, the footer) is drawn on.
  RECT PageFrame(bool footer) const;
  // Where the login page goes while signing in: all of the content.
  RECT LoginBrowserRect() const;
  int FooterTop() const;
  // A design rectangle in client pixels, scrolled or in the pinned footer.
  RECT Place(int x1, int y1, int x2, int y2, bool footer) const;
  // The part of `rect` a pointer reaches: its own band while split.
  RECT Reachable(const RECT& rect, bool footer) const;
};

// Single-line width of a text in the window's 15 px face at the content DPI.
using OnboardingTextWidth = std::function<int(const std::wstring&)>;

// The legal paragraph in `rect` after its check box: the template's runs with
// {0} and {1} replaced by the two links, broken at spaces into 22-pixel lines.
std::vector<LinkedTextRun> LayoutOnboardingLinkedText(const OnboardingTextWidth& width, int dpi,
                                                      const RECT& rect, const std::wstring& templ,
                                                      const std::wstring& first,
                                                      const std::wstring& second);

struct OnboardingLayoutInput {
  OnboardingFrame frame;  // Its scroll is clamped by the layout.
  bool signInBusy = false;   // The sign-in button is disabled.
  bool guestHidden = false;  // No continue-as-guest button.
  bool legalAccepted = false;
  bool nameSubmitting = false;
  // The guest privacy and next steps pages: the legal template and its links,
  // and the begin label's width in design pixels (negative when unmeasured).
  std::wstring legalText;
  std::wstring privacyLink;
  std::wstring termsLink;
  int beginTextWidth = -1;
};

struct OnboardingStaticText {
  enum Kind { kBrand, kTitle, kGuestRow, kNextStep };
  Kind kind = kTitle;
  int index = 0;  // The guest privacy row or the next step.
  RECT rect{};
};

struct OnboardingLayout {
  OnboardingFrame frame;  // The scroll clamped.
  std::vector<OnboardingControl> controls;  // In focus order.
  std::vector<RECT> hits;                   // One per control.
  std::vector<OnboardingStaticText> texts;
};

OnboardingLayout LayoutOnboardingPage(const OnboardingLayoutInput& in,
                                      const OnboardingTextWidth& width);

}  // namespace ixo_client
