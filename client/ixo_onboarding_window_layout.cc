// The first-run window's page layout as the window uses it: what the page
// needs measured, the pure layout's answer stored, and each control and
// static text named for hit testing and automation.
#include <cmath>

#include "ixo_account_and_feedback.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_onboarding_window.h"
#include "ixo_preferences.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

std::wstring Text(const char* key) { return I18nString(key); }

// A DC whose font stays selected for the life of the object.
class FontSelection {
 public:
  // Without a DC or a font nothing is selected, old_ stays null and the destructor does nothing.
  // The object must end before its DC is released.
  FontSelection(HDC dc, HFONT font) : dc_(dc), old_(dc && font ? SelectObject(dc, font) : nullptr) {}
  ~FontSelection() {
    if (old_) SelectObject(dc_, old_);
  }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The strings of the two pages that end in the legal paragraph.
struct LegalPage {
  const char* text;
  const char* privacy;
  const char* terms;
  const char* metrics;
  const char* begin;
};

// Any page other than guestPrivacy gets the nextSteps keys, so a caller that needs to know whether
// the page has a legal paragraph must ask HasLegalPage first.
LegalPage LegalPageFor(int page) {
  if (page == IxoOnboardingWindow::guestPrivacy) {
    return {"oobe.guestPrivacy.legalAgreement", "oobe.guestPrivacy.privacyPolicyLink",
            "oobe.guestPrivacy.termsOfServiceLink", "oobe.guestPrivacy.metricsConsent",
            "oobe.guestPrivacy.beginButton"};
  }
  return {"oobe.nextSteps.legalAgreement", "oobe.nextSteps.privacyLink", "oobe.nextSteps.termsLink",
          "oobe.nextSteps.metricsConsent", "oobe.nextSteps.beginButton"};
}

bool HasLegalPage(int page) {
  return page == IxoOnboardingWindow::guestPrivacy || page == IxoOnboardingWindow::nextSteps;
}

// The role automation sees. The default covers the two legal links too, which are reported as
// buttons.
int RoleOf(int32_t kind) {
  switch (kind) {
    case kControlLegalCheckbox:
    case kControlMetricsCheckbox:
      return kRoleCheckBox;
    case kControlCard:
      return kRoleImage;
    case kControlLayoutOption:
      return kRoleListItem;
    default:
      return kRoleButton;
  }
}

// Indexed by a layout control's value, the same 0 to 2 that layoutChoice_ holds.
constexpr const char* kLayoutOptionKeys[3] = {"oobe.layoutSelection.performanceOption",
                                              "oobe.layoutSelection.balancedOption",
                                              "oobe.layoutSelection.comfortableOption"};

}  // namespace

// The function returned measures with whatever font is selected in the DC at the time of the call,
// so it is good only while the DC is held and the right font is in it. Without a DC every width is
// 0.
OnboardingTextWidth IxoOnboardingWindow::LinkTextWidth(HDC dc) {
  return [dc](const std::wstring& text) { return dc ? SingleLineTextWidth(dc, text) : 0; };
}

std::vector<LinkedTextRun> IxoOnboardingWindow::LayoutLinkedText(HDC dc, const RECT& rect,
                                                                 const std::wstring& templ,
                                                                 const std::wstring& first,
                                                                 const std::wstring& second) {
  // Size 15 and weight 400 are also what RebuildControls measures with and PaintCheckRow draws
  // with. If one of them changed alone, the links' hit areas would drift away from the words.
  FontSelection selected(dc, fonts_.GetUiFont(15, 400));
  return LayoutOnboardingLinkedText(LinkTextWidth(dc), static_cast<int>(contentDpi_), rect, templ,
                                    first, second);
}

// The label's width in design pixels, or -1 without a DC to measure in.
int IxoOnboardingWindow::MeasureBeginLabel(const std::wstring& label) {
  HDC dc = Hwnd() ? GetDC(Hwnd()) : nullptr;
  if (!dc) return -1;
  int width = 0;
  {
    // The same size and weight as the label in PaintRingButton, so the width fits what is drawn.
    // The inner block puts the old font back before the DC is released.
    FontSelection selected(dc, fonts_.GetUiFont(16, 500));
    RECT measure{0, 0, 0, 0};
    IxoDrawText(dc, label.c_str(), static_cast<int>(label.size()), &measure,
                DT_CALCRECT | DT_SINGLELINE);
    // Turns device pixels back into design pixels: 180 pixels measured at 144 dpi are 180 / 1.5 =
    // 120.
    width = static_cast<int>(std::lround((measure.right - measure.left) / (contentDpi_ / 96.0)));
  }
  ReleaseDC(Hwnd(), dc);
  return width;
}

// Gathers the window's state for the pure layout. A missing account counts as not signing in and
// missing preferences as guest mode not enabled. The legal strings and the button width are filled
// in on the two legal pages alone.
OnboardingLayoutInput IxoOnboardingWindow::LayoutInput() {
  OnboardingLayoutInput in;
  in.frame = Frame();
  in.signInBusy = account_ && account_->IsSigningIn();
  in.guestHidden = preferences_ && preferences_->data().guest_mode_enabled;
  in.legalAccepted = legalAccepted_;
  in.nameSubmitting = nameSubmitting_;
  if (HasLegalPage(page_)) {
    const LegalPage keys = LegalPageFor(page_);
    in.legalText = Text(keys.text);
    in.privacyLink = Text(keys.privacy);
    in.termsLink = Text(keys.terms);
    in.beginTextWidth = MeasureBeginLabel(Text(keys.begin));
  }
  return in;
}

// The name a control gets in its hit rect. PaintButtons picks its captions separately, so a
// changed key has to be changed there as well.
std::wstring IxoOnboardingWindow::ControlLabel(const OnboardingControl& control) const {
  const LegalPage legal = LegalPageFor(page_);
  switch (control.kind) {
    case kControlBack:
      return Text("oobe.navigation.backButton");
    case kControlSignInInstead:
      return Text("oobe.guestPrivacy.signInInstead");
    case kControlSignIn:
      return Text("oobe.login.loginButton");
    case kControlContinueAsGuest:
      return Text("oobe.login.continueAsGuestButton");
    case kControlLegalCheckbox:
      // The two link texts are put into the paragraph, so a screen reader hears the full sentence
      // with the check box.
      return I18nFormat(legal.text, {Text(legal.privacy), Text(legal.terms)});
    case kControlMetricsCheckbox:
      return Text(legal.metrics);
    case kControlPrivacyLink:
      return Text(legal.privacy);
    case kControlTermsLink:
      return Text(legal.terms);
    case kControlContinueButton:
      if (HasLegalPage(page_)) return Text(legal.begin);
      return Text(page_ == welcome ? "oobe.welcome.nextButton" : "oobe.navigation.continueButton");
    case kControlLayoutOption:
      // A value outside the three options gives an empty label instead of reading past the table.
      return control.value >= 0 && control.value < 3 ? Text(kLayoutOptionKeys[control.value])
                                                     : std::wstring();
    case kControlCard: {
      std::string name = DisplayName();
      // A name set on the card wins over the display name. The joined text then decides between
      // the summary with a date and the one without.
      if (!cardName_.empty()) name = cardName_;
      const std::string joined = JoinedText();
      return joined.empty()
                 ? I18nFormat("profile.card.accessibilitySummaryWithoutDate", {Utf8ToWide(name)})
                 : I18nFormat("profile.card.accessibilitySummary",
                              {Utf8ToWide(name), Utf8ToWide(joined)});
    }
    case kControlRandomizeCard:
      return Text("oobe.welcome.randomizeCard");
    default:
      return std::wstring();
  }
}

std::wstring IxoOnboardingWindow::StaticText(const OnboardingStaticText& text) const {
  switch (text.kind) {
    case OnboardingStaticText::kBrand:
      return L"Ixo";
    case OnboardingStaticText::kTitle:
      return PageTitle();
    case OnboardingStaticText::kGuestRow:
      return Text(kGuestPrivacyRows[text.index].key);
    case OnboardingStaticText::kNextStep:
      // The index counts from 0 and the spoken number from 1, so index 0 is read as "1, " and the
      // step's text.
      return std::to_wstring(text.index + 1) + L", " + Text(kOnboardingNextStepKeys[text.index]);
  }
  return std::wstring();
}

// The single place where controls_ and the hit rects are filled. It must run after any change to
// the page, the size, the scroll offset or a checked state, since painting, clicks and automation
// all read these two lists. Old references and indices into controls_ do not survive it.
void IxoOnboardingWindow::RebuildControls() {
  ClearHitRects();
  OnboardingLayoutInput in = LayoutInput();
  HDC dc = Hwnd() ? GetDC(Hwnd()) : nullptr;
  // Unmeasured, the paragraph keeps one line and offers no links.
  if (!dc) in.legalText.clear();
  OnboardingLayout page;
  {
    // The layout measures link text through this DC, so the font must be selected during the call;
    // the block ends the selection before the DC goes back.
    FontSelection selected(dc, fonts_.GetUiFont(15, 400));
    page = LayoutOnboardingPage(in, LinkTextWidth(dc));
  }
  if (dc) ReleaseDC(Hwnd(), dc);
  // The offset is taken back from the layout's answer, so the window scrolls by the value the
  // controls were placed with.
  scrollOffset_ = page.frame.scroll;
  controls_ = std::move(page.controls);
  for (size_t i = 0; i < controls_.size(); ++i) {
    const OnboardingControl& c = controls_[i];
    const bool state = (c.kind == kControlLegalCheckbox && legalAccepted_) ||
                       (c.kind == kControlMetricsCheckbox && metricsConsent_) ||
                       (c.kind == kControlLayoutOption && layoutChoice_ == c.value);
    // hits runs parallel to controls_. The id stored is the control's index, which is how clicks,
    // hover and painting get from a hit rect back to its control.
    AddHitRect(page.hits[i], static_cast<int>(i), ControlLabel(c), RoleOf(c.kind), state,
               c.enabled, false);
  }
  for (const OnboardingStaticText& text : page.texts) {
    // The id -1 marks a text with no control behind it; code that looks up controls by id skips
    // it.
    AddHitRect(text.rect, -1, StaticText(text), kRoleText, false, true, false);
  }
}

}  // namespace ixo_client
