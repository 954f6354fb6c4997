// The site-preview store as the coordinator reaches it, and the sink through
// which the store reaches the coordinator; the services answer null while no
// store exists. UI thread.
#pragma once

#include <string>

#include "ixo_preferences.h"

namespace ixo_client {

// The owner's side: requests out, whether a refresh is worth it, change notices.
class SitePreviewSink {
 public:
  // True when the engine took the message for the companion extension.
  virtual bool Send(const std::string& type, const std::string& json) = 0;
  // Some shell window is visible and not minimized.
  virtual bool CanSend() = 0;
  // May call back into the store at once.
  virtual void Changed() = 0;

 protected:
  ~SitePreviewSink() = default;
};

// Forwards to the sink bound last; unbound, nothing is delivered or told.
class IxoSitePreviewSinkRelay final : public SitePreviewSink {
 public:
  void Bind(SitePreviewSink* sink) { sink_ = sink; }  // Not owned; null unbinds.
  bool Send(const std::string& type, const std::string& json) override {
    return sink_ && sink_->Send(type, json);
  }
  bool CanSend() override { return sink_ && sink_->CanSend(); }
  void Changed() override {
    if (sink_) sink_->Changed();
  }

 private:
  SitePreviewSink* sink_ = nullptr;
};

class IxoSitePreviewStoreAccess {
 public:
  virtual ~IxoSitePreviewStoreAccess() = default;
  // A changed service flag drops or refreshes the affected entries.
  virtual void SetSettings(const SitePreviewSettings& settings) = 0;
  // Payloads of results already checked to come from the companion extension.
  virtual void OnDescribeResult(const std::string& json) = 0;
  virtual void OnQueryResult(const std::string& json) = 0;
};

}  // namespace ixo_client
