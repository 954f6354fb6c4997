/*
 * Carries reader-view traffic between the client and the companion extension, keeping what is
 * known of each tab in maps keyed by tab id. An open request records its time and entry point,
 * goes out through the host, and is settled when the extension reports a state. An extraction is
 * stored under a generated id until a result with that id or the time-out answers it. Incoming
 * messages are filtered by type, then sender, then payload before they change reader state. No
 * timer runs here: old extractions are failed when a companion message or a new extraction comes
 * in, or when the owner calls ExpireExtracts.
 */
#include "ixo_reader_bridge.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "ixo_analytics_properties.h"
#include "ixo_windows.h"

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"
#include "ixo_string_util.h"

namespace ixo_client {

using ixo_framework::TabId;

namespace {

// HandleMessage gives its final else branch to reader.extractResult, so a type added here without
// its own branch would be treated as an extraction result.
constexpr std::string_view kTypes[] = {"reader.offerable", "reader.state", "reader.getStyle",
                                       "reader.setStyle", "reader.extractResult"};

std::string ReaderPagePrefix() {
  return "chrome-extension://" + std::string(kCompanionExtensionId) + "/reader.html";
}

// Falls back to an empty object so the receiver still gets valid JSON.
std::string Write(const base::DictValue& dict) {
  std::string out;
  return WriteJson(dict, &out) ? out : std::string("{}");
}

}  // namespace

// The prefix must be followed by the end, '#' or '?', so "/reader.html#tab=3" matches but
// "/reader.html5" does not.
bool IsReaderPageUrl(std::string_view url) {
  const std::string prefix = ReaderPagePrefix();
  if (url.substr(0, prefix.size()) != prefix) return false;
  return url.size() == prefix.size() || url[prefix.size()] == '#' || url[prefix.size()] == '?';
}

// Walks the '&'-separated parts of the fragment, and the first "tab=" decides: "#a=1&tab=12" gives
// 12, while "#tab=x&tab=12" gives nothing, because a value that fails to parse ends the search.
std::optional<TabId> ReaderOriginTabFromUrl(std::string_view url) {
  if (!IsReaderPageUrl(url)) return std::nullopt;
  const size_t hash = url.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  std::string_view fragment = url.substr(hash + 1);
  while (true) {
    const size_t amp = fragment.find('&');
    const std::string_view part = fragment.substr(0, amp);
    if (part.substr(0, 4) == "tab=") {
      int32_t tab = 0;
      if (!StringToInt(part.substr(4), &tab)) return std::nullopt;
      return tab;
    }
    if (amp == std::string_view::npos) return std::nullopt;
    fragment = fragment.substr(amp + 1);
  }
}

// These keys are what the extension receives, both in the getStyle reply and in
// reader.styleChanged, so renaming one changes the protocol.
base::DictValue ReaderSettingsToDict(const ReaderSettings& s) {
  base::DictValue d;
  d.Set("fontSize", s.font_size);
  d.Set("width", s.width);
  d.Set("theme", s.theme);
  d.Set("typeface", s.typeface);
  d.Set("lineHeight", s.line_height);
  d.Set("letterSpacing", s.letter_spacing);
  d.Set("showsImages", s.shows_images);
  d.Set("highlightsLinks", s.highlights_links);
  return d;
}

IxoReaderBridge::IxoReaderBridge(Host& host, std::function<uint64_t()> now)
    : host_(host), now_(std::move(now)) {
  // A tick count does not move with the wall clock, so changing the system time neither shortens
  // nor stretches the two time limits.
  if (!now_) now_ = [] { return static_cast<uint64_t>(GetTickCount64()); };
}

// The JSON is joined by hand and requestId goes in unescaped, which works because RequestExtract
// builds ids from letters, digits and hyphens. windowId is left out when no window presents the
// tab, and settle is sent only along with a request id.
std::string IxoReaderBridge::TabPayload(TabId tab, const std::string* requestId,
                                        bool settle) const {
  std::string json = "{\"tabId\":" + std::to_string(tab);
  const ixo_framework::WindowId window = host_.PresentedWindowOfTab(tab);
  if (window > 0) json += ",\"windowId\":" + std::to_string(window);
  if (requestId) {
    json += ",\"requestId\":\"" + *requestId + "\",\"settle\":";
    json += settle ? "true" : "false";
  }
  return json + "}";
}

// A type that is not the reader's returns false without a reply, leaving it to the caller. Every
// other path replies exactly once and returns true, even when the message is dropped.
bool IxoReaderBridge::HandleMessage(int64_t reply, std::string_view sender,
                                    std::string_view type, std::string_view payload) {
  bool ours = false;
  for (std::string_view known : kTypes) ours = ours || known == type;
  if (!ours) return false;
  if (sender != kCompanionExtensionId) {
    LOG(WARNING) << "[Reader] " << type << " dropped: sender=" << sender;
    host_.ReplyToCompanion(reply, "{}");
    return true;
  }
  companionSeen_ = true;
  // Runs before the message is handled, so a result arriving after 60 s finds its request already
  // answered with extract_timeout and is ignored.
  ExpireExtracts();
  std::optional<base::DictValue> dict = ParseJsonDict(payload, 0, 200);
  if (!dict) {
    LOG(WARNING) << "[Reader] " << type << " dropped: bad payload";
    host_.ReplyToCompanion(reply, "{}");
    return true;
  }
  std::string answer = "{}";
  if (type == "reader.offerable") {
    const std::optional<int> tab = dict->FindInt("tabId");
    if (tab && dict->FindBool("offerable").value_or(false)) {
      const std::string* url = dict->FindString("url");
      // A missing URL is stored as empty, which IsOfferable takes as an offer for whatever URL the
      // tab shows.
      offerable_[*tab] = url ? *url : std::string();
      LOG(INFO) << "[Reader] offerable granted tab=" << *tab
                << " url=" << (url && !url->empty() ? RedactUrlForLog(*url) : "(unnamed)");
      host_.RefreshShellOfTab(*tab);
    }
  } else if (type == "reader.state") {
    OnState(*dict);
  } else if (type == "reader.getStyle") {
    answer = Write(ReaderSettingsToDict(style_));
  } else if (type == "reader.setStyle") {
    // Applied, then saved, then announced in full: the extension gets the complete resulting
    // settings, not just the fields it sent.
    style_.ApplyDict(*dict);
    host_.SaveReaderStyle(style_);
    host_.SendToCompanion("reader.styleChanged", Write(ReaderSettingsToDict(style_)));
  } else {
    OnExtractResult(*dict);
  }
  host_.ReplyToCompanion(reply, answer);
  return true;
}

// Removes the entry as it reads it, so one open's entry point is reported once. "unknown" covers a
// state with no recorded open, such as a view not opened through OpenReaderView.
const char* IxoReaderBridge::TakeEntryPoint(TabId tab) {
  auto it = entryPoints_.find(tab);
  const char* entry = it == entryPoints_.end() ? "unknown" : it->second;
  if (it != entryPoints_.end()) entryPoints_.erase(it);
  return entry;
}

void IxoReaderBridge::OnState(const base::DictValue& payload) {
  const std::optional<int> tab = payload.FindInt("tabId");
  const bool active = payload.FindBool("active").value_or(false);
  const std::string* error = payload.FindString("error");
  LOG(INFO) << "[Reader] state tab=" << tab.value_or(-1) << " active=" << (active ? 1 : 0)
            << " error=" << (error ? *error : std::string("(none)"));
  if (!tab) return;
  if (active) {
    active_.insert(*tab);
    host_.PanelReaderSurface(*tab);
    host_.Track("reader", "reader_view_opened", AnalyticsEntryPointProps(TakeEntryPoint(*tab)));
    pendingOpen_.erase(*tab);
  } else {
    // Clearing the pending mark lets the person try again at once instead of waiting out the 30 s.
    pendingOpen_.erase(*tab);
    active_.erase(*tab);
    host_.CloseReaderSurfaces(*tab);
    // An error marks a refused open, which gets a toast and a failure event. Without one this is
    // an ordinary close, and any leftover entry point is dropped so that a later report doesn't
    // pick it up.
    if (error) {
      LOG(INFO) << "[Reader] open refused tab=" << *tab << ": " << *error;
      const bool none = *error == "no_article_detected" || *error == "below_coverage_floor";
      host_.ShowReaderToast(*tab, none ? "browser.readerView.noArticleFound"
                                       : "browser.readerView.unavailable");
      host_.Track("reader", "reader_view_open_failed",
                  AnalyticsReaderFailedProps(TakeEntryPoint(*tab), *error));
    } else {
      entryPoints_.erase(*tab);
    }
  }
  // Comes last so that a host asking IsActive or OpenPending during the refresh sees the new
  // state.
  host_.RefreshShellOfTab(*tab);
}

// A result whose id is missing, already answered or expired is ignored, so each request is
// answered at most once.
void IxoReaderBridge::OnExtractResult(const base::DictValue& payload) {
  const std::string* id = payload.FindString("requestId");
  auto it = id ? pendingExtracts_.find(*id) : pendingExtracts_.end();
  if (it == pendingExtracts_.end()) return;
  // Copied out because erase invalidates the iterator. The entry goes before delivery, so it is no
  // longer pending if the host starts another request from the answer.
  const int request = it->second.request;
  pendingExtracts_.erase(it);
  base::DictValue result;
  const base::DictValue* article = payload.FindDict("article");
  if (payload.FindBool("ok").value_or(false) && article) {
    result.Set("ok", true);
    // Pairs the extension's key with the key given to the verb; only sourceUrl changes spelling.
    // Missing or empty values are left out rather than sent blank.
    const std::pair<const char*, const char*> copies[] = {
        {"title", "title"}, {"sourceUrl", "sourceURL"}, {"byline", "byline"},
        {"siteName", "siteName"}, {"lang", "lang"}, {"rung", "rung"}};
    for (const auto& [from, to] : copies) {
      const std::string* value = article->FindString(from);
      if (value && !value->empty()) result.Set(to, *value);
    }
    if (auto coverage = article->FindDouble("coverage")) result.Set("coverage", *coverage);
    if (const base::ListValue* blocks = article->FindList("codeBlocks")) {
      result.Set("codeBlockCount", static_cast<int>(blocks->size()));
    }
    if (const std::string* rule = payload.FindString("ruleHost")) result.Set("rule", *rule);
    const std::string* html = article->FindString("contentHtml");
    // Present in every success, empty if the article had no HTML. The length counts bytes, not
    // characters, and is capped to fit an int.
    result.Set("contentHTML", html ? *html : std::string());
    result.Set("htmlLength", html ? static_cast<int>(std::min<size_t>(html->size(), INT32_MAX)) : 0);
    result.Set("pageCount", 1);
  } else {
    // Also reached when ok is true but no article came along; without an error text it is reported
    // as no_article_detected.
    const std::string* error = payload.FindString("error");
    result.Set("ok", false);
    result.Set("error", error ? *error : std::string("no_article_detected"));
  }
  host_.DeliverReaderResult(request, Write(result));
}

void IxoReaderBridge::ToggleReaderView(TabId tab, std::string_view url, const char* entryPoint) {
  // On the reader page itself, the tab to close is the origin named in its URL, not the tab passed
  // in. A reader URL without a usable "tab=" falls through to the ordinary checks.
  if (std::optional<TabId> origin = ReaderOriginTabFromUrl(url)) {
    CloseReaderView(*origin);
  } else if (IsActive(tab)) {
    CloseReaderView(tab);
  } else {
    OpenReaderView(tab, entryPoint);
  }
}

void IxoReaderBridge::OpenReaderView(TabId tab, const char* entryPoint) {
  const uint64_t now = now_();
  auto pending = pendingOpen_.find(tab);
  // After an open at 1000 ms, a repeat at 30999 is ignored and one at 31000 is sent. An ignored
  // repeat changes neither the recorded time nor the entry point.
  if (pending != pendingOpen_.end() && now - pending->second < kOpenDebounceMs) return;
  pendingOpen_[tab] = now;
  // Stores the pointer, not the text, so entryPoint must outlive the entry; a string literal does.
  // Both records are made before the send, so a state handled during it finds them.
  entryPoints_[tab] = entryPoint ? entryPoint : "unknown";
  if (host_.SendToCompanion("reader.open", TabPayload(tab, nullptr, false))) return;
  // An undelivered open must not block the next attempt, so the mark is removed before the failure
  // is reported.
  pendingOpen_.erase(tab);
  host_.ShowReaderToast(tab, "browser.readerView.unavailable");
  host_.Track("reader", "reader_view_open_failed",
              AnalyticsReaderFailedProps(TakeEntryPoint(tab), "transport_unavailable"));
}

// Leaves active_ alone: the tab counts as active until the extension reports it inactive. Dropping
// the pending mark allows an immediate reopen.
void IxoReaderBridge::CloseReaderView(TabId tab) {
  pendingOpen_.erase(tab);
  entryPoints_.erase(tab);
  (void)host_.SendToCompanion("reader.close", TabPayload(tab, nullptr, false));
}

// The URL must match exactly, fragment included, so an offer made for one page does not carry over
// to the next.
bool IxoReaderBridge::IsOfferable(TabId tab, std::string_view url) const {
  auto it = offerable_.find(tab);
  return it != offerable_.end() && (it->second.empty() || it->second == url);
}

// Uses the same limit as OpenReaderView; an entry past it may still be in the map but no longer
// counts as pending.
bool IxoReaderBridge::OpenPending(TabId tab) const {
  auto it = pendingOpen_.find(tab);
  return it != pendingOpen_.end() && now_() - it->second < kOpenDebounceMs;
}

bool IxoReaderBridge::RequestExtract(TabId tab, int request, bool settle) {
  ExpireExtracts();
  const std::string id = "ixo-extract-" + std::to_string(nextExtractNumber_++);
  // False means nothing was stored, so no result will be delivered for this request and the caller
  // has to answer it. The number is used up either way, which keeps ids unique.
  if (!host_.SendToCompanion("reader.extract", TabPayload(tab, &id, settle))) return false;
  pendingExtracts_[id] = PendingExtract{request, now_()};
  return true;
}

void IxoReaderBridge::ExpireExtracts() {
  const uint64_t now = now_();
  // A request expires at exactly 60000 ms, not only after it.
  FailExtracts([&](const PendingExtract& e) { return now - e.sentAt >= kExtractTimeoutMs; },
               "extract_timeout");
}

// `error` is put into the JSON unescaped, so it must hold no quotes or backslashes.
void IxoReaderBridge::FailExtracts(const std::function<bool(const PendingExtract&)>& which,
                                   const char* error) {
  std::vector<int> failed;
  for (auto it = pendingExtracts_.begin(); it != pendingExtracts_.end();) {
    if (which(it->second)) {
      failed.push_back(it->second.request);
      it = pendingExtracts_.erase(it);
    } else {
      ++it;
    }
  }
  // Answered after the walk: an answer may start another request.
  for (int request : failed) {
    host_.DeliverReaderResult(request,
                              std::string("{\"ok\":false,\"error\":\"") + error + "\"}");
  }
}

// Extractions are keyed by request id and hold no tab, so there is nothing of theirs to pick out
// here.
void IxoReaderBridge::ForgetTab(TabId tab) {
  offerable_.erase(tab);
  active_.erase(tab);
  pendingOpen_.erase(tab);
  entryPoints_.erase(tab);
}

}  // namespace ixo_client
