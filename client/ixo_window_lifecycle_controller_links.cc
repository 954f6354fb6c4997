// Links another application hands to the browser: queued until a window can
// take them, then opened where the engine's decision says (a given window, a
// kiosk, a Space or the URL rules' ask flow).
#include "ixo_window_lifecycle_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ixo_account_controller.h"
#include "ixo_agent_spaces_access.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_events.h"
#include "ixo_external_link.h"
#include "ixo_hosted_shell.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_session_restore.h"
#include "ixo_space_kinds.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

constexpr UINT kExternalLinkWaitMs = 500;
constexpr UINT kExternalLinkNowMs = 1;
constexpr int kMaxExternalLinkWaits = 8;
constexpr uint64_t kPendingKioskSpaceMs = 5000;
constexpr size_t kDecisionDepthLimit = 200;

constexpr char kIncognitoSpace[] = "space.incognito";

struct LinkDecision {
  std::string kind = "none";
  std::string space_id;
  int64_t window_id = 0;
};

// Out-of-range and non-finite numbers name no window.
int64_t WindowIdFromDouble(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 9223372036854775807.0 || value < -9223372036854775807.0) return 0;
  return static_cast<int64_t>(value);
}

LinkDecision ParseDecision(const char* answer) {
  LinkDecision decision;
  if (!answer || !*answer) return decision;
  std::optional<base::DictValue> dict = ParseJsonDict(answer, 0, kDecisionDepthLimit);
  if (!dict) return decision;
  if (const std::string* kind = dict->FindString("kind")) decision.kind = *kind;
  if (const std::string* space = dict->FindString("spaceId")) decision.space_id = *space;
  if (std::optional<double> window = dict->FindDouble("windowId")) {
    decision.window_id = WindowIdFromDouble(*window);
  }
  return decision;
}

bool IsIncognitoTarget(const std::string& space_id) {
  return space_id == kIncognitoSpace || IsIncognitoSpaceId(space_id);
}

}  // namespace

bool IxoWindowLifecycleController::QueueExternalLinks(const std::vector<std::string>& urls,
                                                      bool cold_start) {
  // Without the control window nothing could drain the queue: the engine
  // opens the links itself.
  if (urls.empty() || !host_.control_window()) return false;
  LOG(INFO) << "[ExternalLinks] " << urls.size() << " link(s) from another application"
            << (cold_start ? " at cold start" : "");
  size_t refused = 0;
  for (const std::string& url : urls) {
    if (std::optional<std::string> link = ExternalLinkToOpen(url)) {
      external_urls_.push_back(std::move(*link));
    } else {
      ++refused;
    }
  }
  if (refused > 0) {
    // The text itself stays out of the log: it may carry anything.
    LOG(WARNING) << "[ExternalLinks] refused " << refused
                 << " link(s) that would run script or hold control characters";
  }
  // Taken even when every link is refused: the engine would open it itself.
  if (external_urls_.empty()) return true;
  if (cold_start) {
    external_link_retries_ = 0;
    host_.ArmControlTimer(kTimerExternalLinks, kExternalLinkWaitMs);
  } else {
    host_.ArmControlTimer(kTimerExternalLinks, kExternalLinkNowMs);
  }
  return true;
}

std::string IxoWindowLifecycleController::TakePendingKioskSpace() {
  if (pending_kiosk_space_.empty()) return std::string();
  std::string space_id = std::exchange(pending_kiosk_space_, std::string());
  const bool in_time = host_.LifecycleTickNow() <= pending_kiosk_deadline_;
  pending_kiosk_deadline_ = 0;
  return in_time ? space_id : std::string();
}

bool IxoWindowLifecycleController::CanOpenExternalLinksNow() const {
  if (host_.lifecycle() < static_cast<int32_t>(Lifecycle::kSettled) || host_.access_mode() == 0) {
    return false;
  }
  for (IxoHostedShell* shell : context_.shell_table.Live()) {
    if (shell->ActiveBrowserId() > 0) return true;
  }
  return false;
}

void IxoWindowLifecycleController::DrainExternalUrls() {
  if (external_urls_.empty() || !context_.framework) return;
  // Behind the gate a link has nowhere to open: the first run's request for
  // a window is deferred until access is granted, and the windows of an
  // account signed out lose every tab at that grant, so a link opened in them
  // now would be closed unseen. It waits for the grant, which drains the
  // queue again with the waits it had left for the window the grant opens.
  if (host_.access_mode() == 0 || host_.account().signed_out_session_pending()) {
    LOG(INFO) << "[ExternalLinks] " << external_urls_.size()
              << " link(s) wait for access to be granted";
    return;
  }
  const bool ready = CanOpenExternalLinksNow();
  if (!ready && external_link_retries_ < kMaxExternalLinkWaits) {
    ++external_link_retries_;
    host_.ArmControlTimer(kTimerExternalLinks, kExternalLinkWaitMs);
    return;
  }
  const bool rules_loaded = host_.lifecycle() > static_cast<int32_t>(Lifecycle::kBooting) &&
                            context_.services.space_manager().Exists();
  LOG(INFO) << "[ExternalLinks] opening " << external_urls_.size() << " link(s)"
            << (ready ? "" : " without waiting longer")
            << (rules_loaded ? "" : ", URL rules not loaded");
  std::vector<std::string> urls = std::move(external_urls_);
  external_urls_.clear();
  external_link_retries_ = kMaxExternalLinkWaits;
  // The engine knows the rules before any link is routed.
  if (rules_loaded) context_.services.url_rule_router().RulesJson();
  host_.RunAfterRestore("external link", [this, urls = std::move(urls), rules_loaded] {
    for (const std::string& url : urls) OpenExternalLink(url, rules_loaded);
  });
}

void IxoWindowLifecycleController::ResumeExternalLinks() {
  if (!external_urls_.empty()) host_.ArmControlTimer(kTimerExternalLinks, kExternalLinkNowMs);
}

void IxoWindowLifecycleController::OpenExternalLink(const std::string& url, bool decide) {
  if (!decide) {
    OpenLinkInFrontWindow(url);
    return;
  }
  const LinkDecision decision = ParseDecision(
      context_.framework ? context_.framework->ResolveExternalLinkTarget(url.c_str()) : nullptr);
  const bool kiosk_preference = context_.preferences.OpenExternalLinksInKiosk();
  LOG(INFO) << "[ExternalLinks] decision=" << decision.kind
            << (decision.space_id.empty() ? "" : ":") << decision.space_id
            << " kioskPreference=" << (kiosk_preference ? "true" : "false");

  // A "window" decision without a window would drop the link; it is opened
  // like a link without a target instead.
  if (decision.kind == "window" && decision.window_id > 0) {
    if (context_.framework) context_.framework->OpenUrlInWindow(decision.window_id, url.c_str());
    if (IxoHostedShell* shell = context_.shell_table.FindByKey(decision.window_id)) {
      shell->PlaceActiveTab(decision.window_id);
      shell->InvalidateModel();
      shell->BringToFront();
    }
    return;
  }
  if (decision.kind == "kiosk") {
    OpenLinkInKiosk(url, std::string());
    return;
  }
  if (decision.kind == "space" && !decision.space_id.empty()) {
    if (!kiosk_preference || IsIncognitoTarget(decision.space_id)) {
      OpenLinkInSpace(decision.space_id, url);
    } else {
      OpenLinkInKiosk(url, decision.space_id);
    }
    return;
  }
  if (decision.kind == "ask") {
    // The router keeps the link in this window when the person so answers.
    IxoHostedShell* front = FrontWindowForLink();
    const WindowId current = front ? front->ActiveBrowserId() : 0;
    context_.services.url_rule_router().QueueRouteRequest(url, decision.space_id, current, false);
    return;
  }
  if (kiosk_preference) {
    OpenLinkInKiosk(url, std::string());
  } else {
    OpenLinkInFrontWindow(url);
  }
}

void IxoWindowLifecycleController::OpenLinkInFrontWindow(const std::string& url) {
  IxoHostedShell* front = FrontWindowForLink();
  const WindowId window = front ? front->ActiveBrowserId() : 0;
  if (front && window > 0) {
    if (context_.framework) context_.framework->OpenUrlInWindow(window, url.c_str());
    front->ReselectAfterTabClose(window);
    front->PlaceActiveTab(window);
    front->InvalidateModel();
    front->BringToFront();
    return;
  }
  const std::string space_id =
      host_.session_restore() ? host_.session_restore()->LandingSpaceId() : "";
  if (space_id.empty()) {
    // Nowhere to open it; said so rather than lost without a trace.
    LOG(WARNING) << "[ExternalLinks] no window and no start-up Space: link dropped";
    return;
  }
  context_.services.url_rule_router().Route(space_id, url, 0, 0);
}

void IxoWindowLifecycleController::OpenLinkInKiosk(const std::string& url,
                                                   const std::string& space_id) {
  const std::vector<IxoHostedShell*> live = context_.shell_table.Live();
  WindowId over = 0;
  if (!space_id.empty()) {
    for (IxoHostedShell* shell : live) {
      const auto browsers = shell->SpaceBrowsers();
      auto it = browsers.find(space_id);
      if (it != browsers.end() && it->second > 0) {
        over = it->second;
        break;
      }
    }
    std::string profile;
    if (over == 0 && context_.services.space_manager().FindSpace(space_id, &profile)) {
      // A window of another Space of the same profile shows the kiosk in the
      // right profile.
      for (IxoHostedShell* shell : live) {
        const auto browsers = shell->SpaceBrowsers();
        for (const std::string& other : shell->SpaceOrder()) {
          std::string other_profile;
          if (!context_.services.space_manager().FindSpace(other, &other_profile)) continue;
          auto it = browsers.find(other);
          if (it == browsers.end() || it->second <= 0 || other_profile != profile) continue;
          over = it->second;
          break;
        }
        if (over != 0) break;
      }
    }
  }
  if (over == 0) {
    // Never over an agent's lent browser: the kiosk would take its profile.
    IxoHostedShell* front = FrontWindowForLink();
    over = front ? front->ActiveBrowserId() : 0;
  }

  pending_kiosk_space_ = space_id;
  pending_kiosk_deadline_ = space_id.empty() ? 0 : host_.LifecycleTickNow() + kPendingKioskSpaceMs;
  // The kiosk window arrives later and takes the pending Space.
  if (over != 0 && context_.framework && context_.framework->OpenExternalUrl(over, url.c_str())) {
    return;
  }

  pending_kiosk_space_.clear();
  pending_kiosk_deadline_ = 0;
  LOG(WARNING) << "[ExternalLinks] Kiosk open failed; opening normally";
  if (!space_id.empty()) {
    OpenLinkInSpace(space_id, url);
  } else {
    OpenLinkInFrontWindow(url);
  }
}

void IxoWindowLifecycleController::OpenLinkInSpace(const std::string& space_id,
                                                   const std::string& url) {
  IxoHostedShell* shell =
      space_id == kIncognitoSpace ? windows_.ForegroundShellWindow() : WindowForSpaceLink(space_id);
  context_.services.url_rule_router().Route(space_id, url, shell ? shell->ActiveBrowserId() : 0, 0);
}

IxoHostedShell* IxoWindowLifecycleController::FrontWindowForLink() {
  IxoHostedShell* front = windows_.ForegroundShellWindow();
  if (!front || !EndWatchShownIn(context_.services.agent_spaces(), *front)) return front;
  return windows_.ForegroundShellWindow();
}

IxoHostedShell* IxoWindowLifecycleController::WindowForSpaceLink(
    const std::string& space_id) const {
  IxoHostedShell* front = windows_.ForegroundShellWindow();
  std::vector<IxoHostedShell*> order = context_.shell_table.Live();
  if (front) {
    auto it = std::find(order.begin(), order.end(), front);
    if (it != order.end()) std::rotate(order.begin(), it, it + 1);
  }
  for (IxoHostedShell* shell : order) {
    if (!shell->closing() && shell->CurrentSpaceId() == space_id) return shell;
  }
  for (IxoHostedShell* shell : order) {
    if (!shell->closing() && shell->HostsSpace(space_id)) return shell;
  }
  return front;
}

}  // namespace ixo_client
