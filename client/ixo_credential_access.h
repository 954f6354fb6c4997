// The credential service as the coordinator reaches it, and its host. UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client {

class CredentialServiceHost {
 public:
  virtual ~CredentialServiceHost() = default;
  // The window its prompts sit over; null when no shell window has one.
  virtual HWND AnyShellWindowHandle() const = 0;
  // An access went into the audit list.
  virtual void NotifyCredentialAccess() = 0;
};

class IxoCredentialAccess {
 public:
  virtual ~IxoCredentialAccess() = default;
  // Given once, when the coordinator is built.
  virtual void Bind(CredentialServiceHost* host) = 0;
  virtual void Start(const std::wstring& user_data_dir) = 0;
  virtual void Stop() = 0;
};

// No password-manager bridge: no credentials are offered; keeps its host.
class IxoStandInCredentials final : public IxoCredentialAccess {
 public:
  void Bind(CredentialServiceHost* host) override { host_ = host; }
  void Start(const std::wstring&) override {}
  void Stop() override {}
  CredentialServiceHost* host() const { return host_; }

 private:
  CredentialServiceHost* host_ = nullptr;
};

}  // namespace ixo_client
