// What the client hands to the engine for sync and imports. Sync hand-offs are
// recorded (the sync engine is not here); imports are accepted and completed
// through the delegate after the call: a bookmarks file is really read, and a
// browser source succeeds only when a test laid one out, since no other
// browser's data is on this machine.
#include <windows.h>

#include <algorithm>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Milliseconds since 1970.
uint64_t NowMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - 116444736000000000ull) / 10000;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string DecodeEntities(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&#x27;", "'"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [from, to] : kEntities) {
      if (text.compare(i, std::char_traits<char>::length(from), from) == 0) {
        out += to;
        i += std::char_traits<char>::length(from);
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

// The HREF of an <A ...> tag, "" without one.
std::string HrefOf(const std::string& tag) {
  const std::string lower = Lower(tag);
  const size_t at = lower.find("href=");
  if (at == std::string::npos) return {};
  size_t start = at + 5;
  const char quote = start < tag.size() ? tag[start] : 0;
  if (quote == '"' || quote == '\'') {
    const size_t end = tag.find(quote, start + 1);
    return end == std::string::npos ? std::string() : tag.substr(start + 1, end - start - 1);
  }
  const size_t end = tag.find_first_of(" >", start);
  return tag.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A bookmarks file in the browsers' common HTML form, as the folder tree
// {"title","children":[{"title","url"} | folder]}; false when it holds none.
bool ParseBookmarksHtml(const std::string& html, std::string* tree) {
  if (Lower(html).find("<dl") == std::string::npos) return false;
  struct Folder {
    std::string title;
    std::string children;
  };
  std::vector<Folder> stack(1);
  std::string pending;  // a folder title waiting for its <DL>
  bool have_pending = false;
  auto add = [&](const std::string& item) {
    std::string& c = stack.back().children;
    c += (c.empty() ? "" : ",") + item;
  };
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string::npos) {
    const size_t close = html.find('>', i);
    if (close == std::string::npos) break;
    const std::string tag = html.substr(i, close - i + 1);
    const std::string name = Lower(tag.substr(1, tag.find_first_of(" >") - 1));
    const size_t text_end = html.find('<', close);
    const std::string text =
        DecodeEntities(html.substr(close + 1, text_end == std::string::npos ? std::string::npos
                                                                            : text_end - close - 1));
    if (name == "h3") {
      pending = text;
      have_pending = true;
    } else if (name == "dl") {
      if (have_pending) {
        stack.push_back({pending, ""});
        have_pending = false;
      } else if (stack.size() > 1 || !stack[0].children.empty()) {
        stack.push_back({"", ""});
      }
    } else if (name == "/dl" && stack.size() > 1) {
      Folder done = std::move(stack.back());
      stack.pop_back();
      add("{\"title\":" + JsonQuote(done.title) + ",\"folder\":true,\"children\":[" + done.children + "]}");
    } else if (name == "a") {
      const std::string url = DecodeEntities(HrefOf(tag));
      if (!url.empty()) add("{\"title\":" + JsonQuote(text) + ",\"url\":" + JsonQuote(url) + "}");
    }
    i = close + 1;
  }
  while (stack.size() > 1) {
    Folder done = std::move(stack.back());
    stack.pop_back();
    add("{\"title\":" + JsonQuote(done.title) + ",\"folder\":true,\"children\":[" + done.children + "]}");
  }
  *tree = stack[0].children;
  return true;
}

}  // namespace

void IxoStandInFramework::Handoff(const std::string& json) {
  handoffs_.push_back(json);
  Event("{\"event\":\"handoff\",\"handoff\":" + json + "}");
}

// The engine reads the bridge's delegates after the call has returned; calls
// close together share one round.
void IxoStandInFramework::SyncBridgeStart() {
  Handoff("{\"op\":\"SyncBridgeStart\"}");
  ScheduleEngineSyncRound();
}

void IxoStandInFramework::SyncKeysChanged() {
  Handoff("{\"op\":\"SyncKeysChanged\"}");
  ScheduleEngineSyncRound();
}

void IxoStandInFramework::ScheduleEngineSyncRound() {
  if (engine_sync_round_due_) return;
  engine_sync_round_due_ = true;
  Defer([this] {
    engine_sync_round_due_ = false;
    EngineSyncRound();
  });
}

void IxoStandInFramework::EngineSyncRound() {
  if (!delegate_) return;
  struct Sink : ixo_framework::AnswerSink {
    void Answer(const char* data, size_t length) override {
      text.assign(data ? data : "", data ? length : 0);
    }
    std::string text;
  };
  int32_t state = 0;
  Sink server, account, token;
  delegate_->SyncAccountState(&state, &server, &account);
  if (state == 1) delegate_->SyncBearerToken(&token);
  // Signed out (or not known yet), or without a token: the engine's sync is
  // not running, and no profile has a record.
  if (state != 1 || token.text.empty()) {
    engine_sync_.clear();
    return;
  }
  const int64_t now = static_cast<int64_t>(NowMs());
  std::map<std::string, EngineSyncRecord> records;
  for (const ProfileModel& profile : profiles_) {
    Sink uuid, passphrase;
    EngineSyncRecord& record = records[profile.id];
    delegate_->SyncKeyForProfile(profile.id.c_str(), &uuid, &passphrase);
    record.has_key = !uuid.text.empty() && !passphrase.text.empty();
    if (record.has_key) record.last_success_ms = now;
  }
  engine_sync_ = std::move(records);
}

void IxoStandInFramework::ForwardSyncInvalidation(const char* account_id,
                                                  const char* topic_or_hint,
                                                  const int32_t* data_types, int32_t count,
                                                  const char* source_or_payload) {
  std::string types;
  for (int32_t i = 0; data_types && i < count; ++i)
    types += (types.empty() ? "" : ",") + std::to_string(data_types[i]);
  // The account and payload may be personal: only their presence is kept.
  Handoff("{\"op\":\"ForwardSyncInvalidation\",\"hasAccount\":" +
          std::string(account_id && *account_id ? "true" : "false") +
          ",\"topic\":" + JsonQuote(Text(topic_or_hint)) + ",\"dataTypes\":[" + types +
          "],\"hasPayload\":" + (source_or_payload && *source_or_payload ? "true" : "false") + "}");
  // An invalidation starts a round; the empty call of a stopping worker does not.
  if (account_id && *account_id) ScheduleEngineSyncRound();
}

bool IxoStandInFramework::StartBrowserImport(WindowId window, const char* browser_id,
                                             const char* source_profile_dir, const char* items) {
  static const char* const kBrowsers[] = {"chrome", "edge", "brave", "arc"};
  const std::string browser = Text(browser_id);
  const std::string list = Text(items);
  if (Refusing("StartBrowserImport",
               !Find(window) || list.empty() ||
                   std::none_of(std::begin(kBrowsers), std::end(kBrowsers),
                                [&](const char* b) { return browser == b; })))
    return false;
  Handoff("{\"op\":\"StartBrowserImport\",\"browser\":" + JsonQuote(browser) +
          ",\"profile\":" + JsonQuote(Text(source_profile_dir)) + ",\"items\":" +
          JsonQuote(list) + "}");
  // A source laid out by a test wins; otherwise the browser's own profile on
  // this disk is read, as the engine's importer does.
  std::string bookmarks;
  bool laid_out = import_sources_.count(browser) > 0;
  if (laid_out) {
    bookmarks = import_sources_[browser];
  } else {
    laid_out = ReadProfileBookmarks(browser, Text(source_profile_dir), &bookmarks);
  }
  const bool wants_bookmarks = ("," + list + ",").find(",favorites,") != std::string::npos;
  if (laid_out && wants_bookmarks && bookmark_import_ && !bookmarks.empty()) {
    std::string& into = *bookmark_import_;
    into += (into.empty() ? "" : ",") + bookmarks;
  }
  Defer([this, browser, laid_out] {
    if (delegate_) delegate_->OnImportCompleted(browser.c_str(), laid_out);
  });
  return true;
}

bool IxoStandInFramework::ImportBrowserFile(WindowId window, const char* path) {
  const std::wstring file = WideOf(Text(path));
  std::string html;
  HANDLE f = file.empty() || !Find(window)
                 ? INVALID_HANDLE_VALUE
                 : CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return Refuse("ImportBrowserFile");
  LARGE_INTEGER size;
  constexpr LONGLONG kMaxBytes = 64 << 20;
  if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart < kMaxBytes) {
    html.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(f, html.data(), static_cast<DWORD>(html.size()), &read, nullptr)) read = 0;
    html.resize(read);
  }
  CloseHandle(f);
  std::string tree;
  const bool ok = ParseBookmarksHtml(html, &tree);
  Handoff("{\"op\":\"ImportBrowserFile\",\"ok\":" + std::string(ok ? "true" : "false") + "}");
  if (ok && bookmark_import_ && !tree.empty())
    *bookmark_import_ += (bookmark_import_->empty() ? "" : ",") + tree;
  Defer([this, ok] {
    if (delegate_) delegate_->OnImportCompleted("file", ok);
  });
  return true;
}

void IxoStandInFramework::PrepareBookmarkImport(WindowId window) {
  bookmark_import_ = std::string();
  Handoff("{\"op\":\"PrepareBookmarkImport\"}");
}

const char* IxoStandInFramework::ImportBookmarksJson(WindowId window) {
  answer_ = "[{\"title\":\"\",\"folder\":true,\"children\":[" + bookmark_import_.value_or("") + "]}]";
  bookmark_import_.reset();
  return answer_.c_str();  // never null
}

}  // namespace ixo_engine
