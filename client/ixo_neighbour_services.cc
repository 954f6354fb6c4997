#include "ixo_neighbour_services.h"

#include "ixo_fonts.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_onboarding_window.h"
#include "ixo_themed_menu.h"
#include "ixo_usage_stats_consent.h"

namespace ixo_client {

IxoBuiltInWindowToolkit::IxoBuiltInWindowToolkit() {
  InstallHitRectAutomation();
  InstallWindowReveal();
}

void IxoBuiltInWindowToolkit::SetModalFramework(ixo_framework::IxoFramework* framework) {
  ixo_client::SetModalFramework(framework);
}

void IxoBuiltInWindowToolkit::AddPrivateFonts() { ixo_client::AddPrivateFonts(); }

void IxoBuiltInWindowToolkit::SetMenuAppearance(bool dark) { SetMenuDarkMode(dark); }

IxoUsageStatsWatcherAccess* IxoBuiltInNeighbourServices::StartUsageStatsWatcher(HWND window,
                                                                               UINT message) {
  consent_watcher_ = std::make_unique<UsageStatsConsentWatcher>(window, message);
  return consent_watcher_.get();
}

void IxoBuiltInNeighbourServices::EndUsageStatsWatcher() {
  if (!consent_watcher_) return;
  consent_watcher_->Stop();
  consent_watcher_.reset();
}

std::optional<bool> IxoBuiltInNeighbourServices::StoredUsageConsent() {
  return ReadUsageStatsConsent();
}

IxoOnboardingAccess* IxoBuiltInNeighbourServices::CreateOnboarding(
    IxoOnboardingHost* host, IxoPreferences* preferences, int page,
    std::function<void(ixo_framework::WindowId, const std::string&)> open_login_url) {
  onboarding_.reset();
  auto window = std::make_unique<IxoOnboardingWindow>(host, preferences, &account_);
  window->openLoginUrl = std::move(open_login_url);
  if (!window->Create(static_cast<IxoOnboardingWindow::Page>(page))) return nullptr;
  onboarding_ = std::move(window);
  return onboarding_.get();
}

}  // namespace ixo_client
