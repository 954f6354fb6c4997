// Telemetry as the coordinator reaches it: initialised with the user-data
// directory, shut down at the end of the session (its uploader waits at most
// 2,000 ms there). UI thread.
#pragma once

#include <string>

#include "ixo_telemetry.h"

namespace ixo_client {

class IxoTelemetryService {
 public:
  virtual ~IxoTelemetryService() = default;
  virtual void Init(const std::wstring& user_data_dir) = 0;
  virtual void Shutdown() = 0;
  // Events are captured only with consent.
  virtual void SetConsent(bool consent) = 0;
  // One analytics event: module, event and its properties as JSON text.
  virtual void Capture(const std::string& /*module*/, const std::string& /*event*/,
                       const std::string& /*properties_json*/) {}
  // The pipeline's state as compact JSON.
  virtual std::string StatusJson() { return "{}"; }
};

// The process's telemetry pipeline.
class IxoPipelineTelemetry final : public IxoTelemetryService {
 public:
  void Init(const std::wstring& user_data_dir) override {
    IxoTelemetry::Instance().Init(user_data_dir);
  }
  void Shutdown() override { IxoTelemetry::Instance().Stop(); }
  void SetConsent(bool consent) override { IxoTelemetry::Instance().SetConsent(consent); }
  void Capture(const std::string& module, const std::string& event,
               const std::string& properties_json) override {
    IxoTelemetry::Instance().Capture(module, event, properties_json);
  }
  std::string StatusJson() override { return IxoTelemetry::Instance().StatusJson(); }
};

}  // namespace ixo_client
