// Telemetry as the coordinator reaches it: initialised with the user-data
// directory, shut down at the end of the session (its uploader waits at most
// 2,000 ms there). UI thread.
#pragma once

#include <string>

namespace ixo_client {

class IxoTelemetryService {
 public:
  virtual ~IxoTelemetryService() = default;
  virtual void Init(const std::wstring& user_data_dir) = 0;
  virtual void Shutdown() = 0;
  // Events are captured only with consent.
  virtual void SetConsent(bool consent) = 0;
};

// No telemetry is collected: nothing to start or stop.
class IxoStandInTelemetry final : public IxoTelemetryService {
 public:
  void Init(const std::wstring&) override {}
  void Shutdown() override {}
  void SetConsent(bool) override {}
};

}  // namespace ixo_client
