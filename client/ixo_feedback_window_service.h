// The coordinator's feedback window: opens the process's one form for the
// page a shell window names, with the account object as the form's host and
// the outbox the report goes to. UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ixo_app_windows_access.h"

namespace ixo_client {

class IxoAccountAndFeedback;
class IxoFeedbackOutbox;

class IxoFeedbackWindowService final : public IxoFeedbackWindowAccess {
 public:
  // Not owned; both outlive this.
  IxoFeedbackWindowService(IxoAccountAndFeedback& account, IxoFeedbackOutbox& outbox);
  // An open form goes first: it keeps a pointer to this service's host.
  ~IxoFeedbackWindowService() override;
  IxoFeedbackWindowService(const IxoFeedbackWindowService&) = delete;
  IxoFeedbackWindowService& operator=(const IxoFeedbackWindowService&) = delete;

  // `prefill`: the page record {"browserId", "url", "title", "incognito"}.
  void Open(const std::string& prefill, HWND owner) override;
  void DeliverSystemLogs(int32_t request_id, const std::string* logs) override;
  void RefreshAccount() override;
  void CloseForQuit() override;
  HWND Handle() const override;
  std::string StateJson() const override;
  std::string RunFormAction(const std::string* description, const std::string* page,
                            const std::vector<std::wstring>& paths, bool send) override;

 private:
  class AccountHost;
  std::unique_ptr<AccountHost> host_;
  IxoFeedbackOutbox& outbox_;
};

}  // namespace ixo_client
