// The first-run window's automation: the state agents and tests read and the
// actions they run, each through the same operations as the window's own
// controls.
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_onboarding_window.h"
#include "ixo_preferences.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

const char* PageName(int page) {
  static const char* names[] = {"login",   "signingIn", "guestPrivacy", "setName",
                                "welcome", "layout",    "nextSteps"};
  return page >= 0 && page < 7 ? names[page] : "";
}

}  // namespace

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

}  // namespace ixo_client
