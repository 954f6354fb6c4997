// The client's side of the reader view that the companion extension draws:
// open and close requests per tab (a repeat within 30 s is ignored), the
// extension's offers, states, style questions and extraction results (taken
// only from the companion extension), and extraction requests for the
// automation verbs, which expire so none waits for ever. UI thread; owned by
// the surface coordinator.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_reader_settings.h"

namespace ixo_client {

// The companion extension's id; its reader page is "/reader.html".
inline constexpr std::string_view kCompanionExtensionId = "mkahbbkbljodhaankknehccjipakcdlc";

bool IsReaderPageUrl(std::string_view url);
// The origin tab named by a reader page URL's "tab=" fragment parameter.
std::optional<ixo_framework::TabId> ReaderOriginTabFromUrl(std::string_view url);
base::DictValue ReaderSettingsToDict(const ReaderSettings& style);

class IxoReaderBridge {
 public:
  static constexpr uint64_t kOpenDebounceMs = 30000;
  static constexpr uint64_t kExtractTimeoutMs = 60000;

  class Host {
   public:
    // False when the message was not delivered.
    virtual bool SendToCompanion(const std::string& type, const std::string& json) = 0;
    virtual void ReplyToCompanion(int64_t reply, const std::string& json) = 0;
    // The engine window the tab's shell presents; 0 when none.
    virtual ixo_framework::WindowId PresentedWindowOfTab(ixo_framework::TabId tab) = 0;
    virtual void RefreshShellOfTab(ixo_framework::TabId tab) = 0;
    virtual void PanelReaderSurface(ixo_framework::TabId tab) = 0;
    virtual void CloseReaderSurfaces(ixo_framework::TabId tab) = 0;
    virtual void SaveReaderStyle(const ReaderSettings& style) = 0;
    virtual void ShowReaderToast(ixo_framework::TabId tab, const char* text_key) = 0;
    virtual void Track(const char* module, const char* event, base::DictValue properties) = 0;
    // The extraction result JSON for a verb request.
    virtual void DeliverReaderResult(int request, const std::string& json) = 0;

   protected:
    ~Host() = default;
  };

  // `now` gives milliseconds (GetTickCount64 when empty).
  IxoReaderBridge(Host& host, std::function<uint64_t()> now);
  IxoReaderBridge(const IxoReaderBridge&) = delete;
  IxoReaderBridge& operator=(const IxoReaderBridge&) = delete;

  // False when the type is none of the reader's.
  bool HandleMessage(int64_t reply, std::string_view sender, std::string_view type,
                     std::string_view payload);
  void ToggleReaderView(ixo_framework::TabId tab, std::string_view url, const char* entry_point);
  void OpenReaderView(ixo_framework::TabId tab, const char* entry_point);
  void CloseReaderView(ixo_framework::TabId tab);
  bool IsOfferable(ixo_framework::TabId tab, std::string_view url) const;
  bool IsActive(ixo_framework::TabId tab) const { return active_.count(tab) != 0; }
  bool OpenPending(ixo_framework::TabId tab) const;
  // Asked by the reader verbs (readerArticle, readerDocument).
  bool RequestExtract(ixo_framework::TabId tab, int request, bool settle);
  // Answers extraction requests older than the time-out with a failure.
  void ExpireExtracts();
  // The tab closed: forgets its offer and reader state; its extraction
  // requests still wait for their answer or the time-out.
  void ForgetTab(ixo_framework::TabId tab);
  void ApplyStyle(const ReaderSettings& style) { style_ = style; }

  const ReaderSettings& style() const { return style_; }
  bool companion_seen() const { return companionSeen_; }
  size_t pending_extracts() const { return pendingExtracts_.size(); }

 private:
  struct PendingExtract {
    int request = 0;
    uint64_t sentAt = 0;
  };

  std::string TabPayload(ixo_framework::TabId tab, const std::string* request_id,
                         bool settle) const;
  const char* TakeEntryPoint(ixo_framework::TabId tab);
  void OnState(const base::DictValue& payload);
  void OnExtractResult(const base::DictValue& payload);
  // Answers the selected extraction requests with a failure and drops them.
  void FailExtracts(const std::function<bool(const PendingExtract&)>& which, const char* error);

  Host& host_;  // The surface coordinator; outlives this.
  std::function<uint64_t()> now_;
  ReaderSettings style_;
  bool companionSeen_ = false;
  std::map<ixo_framework::TabId, std::string> offerable_;
  std::set<ixo_framework::TabId> active_;
  std::map<ixo_framework::TabId, uint64_t> pendingOpen_;
  std::map<ixo_framework::TabId, const char*> entryPoints_;
  std::map<std::string, PendingExtract> pendingExtracts_;
  int nextExtractNumber_ = 1;
};

}  // namespace ixo_client
