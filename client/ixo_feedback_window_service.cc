/*
 * Passes calls on to the feedback window's free functions, lending them a host adapter and the
 * outbox. The service keeps no form state of its own, so the handle, the state and form actions
 * are asked for afresh on each call. Questions from the form go the other way, through AccountHost
 * to the account object, and system logs come back in through DeliverSystemLogs under a request
 * id.
 */
#include "ixo_feedback_window_service.h"

#include "ixo_account_and_feedback.h"
#include "ixo_feedback_window.h"
#include "ixo_logging.h"

namespace ixo_client {

// The form's questions answered by the account object.
class IxoFeedbackWindowService::AccountHost final : public IxoFeedbackWindow::Host {
 public:
  explicit AccountHost(IxoAccountAndFeedback& account) : account_(account) {}
  bool FeedbackIdentity(std::string* identity) override {
    return account_.FeedbackAccount(identity);
  }
  void RequestSignIn() override { account_.RequestSignIn(); }
  void OpenLinkInWindow(int64_t window_id, const std::string& url) override {
    account_.OpenUrl(window_id, url);
  }
  bool RequestSystemLogs(int64_t window_id, int32_t request_id) override {
    return account_.RequestSystemLogs(window_id, request_id);
  }
  std::map<std::string, std::string> CompanionExtensionVersions(int64_t window_id) override {
    return account_.CompanionExtensionVersions(window_id);
  }
  std::map<std::string, std::string> FeedbackExtra() override { return account_.FeedbackExtra(); }

 private:
  IxoAccountAndFeedback& account_;  // Not owned; outlives this.
};

IxoFeedbackWindowService::IxoFeedbackWindowService(IxoAccountAndFeedback& account,
                                                   IxoFeedbackOutbox& outbox)
    : host_(std::make_unique<AccountHost>(account)), outbox_(outbox) {}

IxoFeedbackWindowService::~IxoFeedbackWindowService() {
  // Must happen in the destructor body: members are destroyed after it, so host_ is still alive
  // while the window goes down. Windows lets only the thread that created a window destroy it.
  if (HWND form = FeedbackWindowHwnd()) DestroyWindow(form);
}

void IxoFeedbackWindowService::Open(const std::string& prefill, HWND owner) {
  FeedbackPageInfo page;
  // An unreadable record is only logged; the form still opens, with whatever the parser left in
  // page.
  if (!ParseFeedbackPrefill(prefill, &page)) {
    LOG(WARNING) << "[Feedback] the page record of the request is not readable";
  }
  ShowFeedbackWindow(host_.get(), &outbox_, page, owner);
}

void IxoFeedbackWindowService::DeliverSystemLogs(int32_t request_id, const std::string* logs) {
  // Null stays null, so a missing log remains distinct from an empty one.
  OnFeedbackSystemLogs(request_id, logs ? logs->c_str() : nullptr);
}

void IxoFeedbackWindowService::RefreshAccount() { RefreshFeedbackWindowAccount(); }

void IxoFeedbackWindowService::CloseForQuit() { CloseFeedbackWindowForQuit(); }

HWND IxoFeedbackWindowService::Handle() const { return FeedbackWindowHwnd(); }

std::string IxoFeedbackWindowService::StateJson() const { return FeedbackWindowStateJson(); }

std::string IxoFeedbackWindowService::RunFormAction(const std::string* description,
                                                    const std::string* page,
                                                    const std::vector<std::wstring>& paths,
                                                    bool send) {
  return RunFeedbackWindowAction(description, page, paths, send);
}

}  // namespace ixo_client
