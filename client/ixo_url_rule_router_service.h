// The URL-rule router as the coordinator reaches it, and the host it is given:
// publishing of Spaces and rules, the shell windows, browser requests and the
// incognito Space. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_shell_table.h"
#include "ixo_url_rule.h"
#include "ixo_window_request.h"

namespace ixo_client {

class UrlRuleRouterHost {
 public:
  virtual ~UrlRuleRouterHost() = default;
  // Deferred publishing of Spaces and rules to the engine.
  virtual void PublishSpacesAndRules() = 0;
  virtual void PublishRules() = 0;
  // The router's OpenInSpaceMenu runs once, later, on the UI thread.
  virtual void PostOpenInSpaceMenu() = 0;
  // The coordinator's shell windows and pending window requests.
  virtual ShellTable& RouterShellTable() = 0;
  // An engine browser of the request's Space in that profile for the
  // request's shell window; its URLs open there, its kiosk windows to close are closed.
  virtual void RequestSpaceBrowser(const std::string& profile, WindowRequest request) = 0;
  // The incognito Space to use: the oldest, else a new one; "" when none.
  virtual std::string IncognitoSpaceId(const std::string& url, int64_t window) = 0;
};

class IxoUrlRuleRouterService {
 public:
  virtual ~IxoUrlRuleRouterService() = default;
  // Shuts an earlier router down first. `save` marks the Spaces store dirty.
  virtual void Create(ixo_framework::IxoFramework* framework, UrlRuleRouterHost* host,
                      std::function<void()> save) = 0;
  // Builds the rules document and hands it to the engine.
  virtual void RulesJson() = 0;
  virtual void OpenInSpaceMenu() = 0;
  virtual void RouteNavigation(int64_t window, const std::string& space_id,
                               const std::string& url) = 0;
  virtual void QueueRouteRequest(const std::string& url, const std::string& target,
                                 int64_t window, bool from_address_field) = 0;
  virtual void RouteNavigation2(const std::string& space_id, const std::string& url,
                                int64_t window) = 0;
  // Opens the URL in the Space's window by the rules, bringing that window to
  // the front or opening one. `window` is the source engine window, `kiosk`
  // the kiosk it comes from; 0 for none.
  virtual void Route(const std::string& space_id, const std::string& url, int64_t window,
                     int64_t kiosk) = 0;
  // Drops the rules that send pages to that Space (it was deleted).
  virtual void DropRulesForSpace(const std::string& space_id) = 0;
  // The rule list, for the rules window and the automation verbs; each edit
  // that changes the list marks it for saving and publishing.
  virtual std::vector<IxoUrlRuleEntry> RuleEntries() const = 0;
  virtual void AddRule(const std::string& space_id, const std::string& host,
                       const std::string& path_prefix, bool ask) = 0;
  virtual void UpdateRuleMatch(int index, const std::string& host,
                               const std::string& path_prefix) = 0;
  virtual void SetRuleTarget(int index, const std::string& space_id, bool ask) = 0;
  virtual void RemoveRule(int index) = 0;
  virtual void ReplaceRules(const std::vector<IxoUrlRule>& rules) = 0;
  virtual void Shutdown() = 0;
};

}  // namespace ixo_client
