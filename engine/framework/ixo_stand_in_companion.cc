// The scripted companion extension: the client's messages to the extension
// (SendToExtension) reach it, and it answers by sending messages of its own
// to the client through the delegate, each with a reply handle that
// ReplyToExtension or its error form completes. What it sends comes from
// "companion-extension.jsonl" in the engine's profile folder, one rule a line:
//   {"on": "<type the client sent>", "send": "<type>", "payload": "<JSON text>"}
// with "payload": "$sent" handing back what the client sent, and an optional
// "sender" (default: the companion extension's id). A rule whose "on" is
// "reply:<type>" runs when the client answers (not with an error) a message
// of that type the extension sent. In a payload, "{{name}}" stands for the
// member "name" of the client's message that began the chain or of a reply
// since (a string without its quotes, escaped), "{{page.mhtml}}" for the
// base64 MHTML snapshot of the page of the tab "tabId" and "{{page.text}}"
// for its text, both taken through the engine's Chromium as an extension
// would capture the page. "$requestId" in a payload stands for the
// "requestId" text of what the client sent, and an optional "when" text must
// be held by what the client sent for the rule to fire. Without the file
// the engine's own companion answers what it provides (ixo_stand_in_folio.cc).
#include <windows.h>

#include <cmath>
#include <cstdio>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr wchar_t kScriptName[] = L"companion-extension.jsonl";
// The name and version the engine lists its companion extension under.
constexpr char kCompanionName[] = "Vantel";
constexpr char kCompanionVersion[] = "3.2.0";
constexpr char kSidebarName[] = "Ixo Sidebar";
constexpr char kSidebarVersion[] = "1.0.0";
constexpr LONGLONG kMaxScriptBytes = 1 << 20;

// The members of a flat JSON object as the texts a payload splices in.
void AddMembers(const std::string& json, std::map<std::string, std::string>* context) {
  std::string error;
  const std::optional<FlatJsonObject> object = ParseFlatJsonObject(json, &error);
  if (!object) return;
  for (const auto& [name, value] : *object) {
    switch (value.type) {
      case FlatJsonValue::Type::kString: {
        const std::string quoted = JsonQuote(value.text);
        (*context)[name] = quoted.substr(1, quoted.size() - 2);
        break;
      }
      case FlatJsonValue::Type::kNumber: {
        char text[40];
        if (value.number == std::trunc(value.number) && std::fabs(value.number) < 1e15) {
          std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(value.number));
        } else {
          std::snprintf(text, sizeof(text), "%.17g", value.number);
        }
        (*context)[name] = text;
        break;
      }
      case FlatJsonValue::Type::kBool:
        (*context)[name] = value.boolean ? "true" : "false";
        break;
      default:
        break;
    }
  }
}

std::string Fill(const std::string& payload, const std::map<std::string, std::string>& context) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = payload.find("{{", at);
    const size_t close = open == std::string::npos ? open : payload.find("}}", open + 2);
    if (close == std::string::npos) break;
    out.append(payload, at, open - at);
    auto it = context.find(payload.substr(open + 2, close - open - 2));
    if (it != context.end()) out += it->second;
    at = close + 2;
  }
  return out + payload.substr(at);
}

// The text of the "requestId" member the client sent (ids carry no escapes).
std::string SentRequestId(const std::string& json) {
  const std::string key = "\"requestId\":\"";
  const size_t at = json.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  const size_t end = json.find('"', start);
  return end == std::string::npos ? std::string() : json.substr(start, end - start);
}

std::string Substitute(std::string payload, const std::string& sent) {
  const std::string token = "$requestId";
  const std::string id = SentRequestId(sent);
  for (size_t at = payload.find(token); at != std::string::npos;
       at = payload.find(token, at + id.size())) {
    payload.replace(at, token.size(), id);
  }
  return payload;
}

}  // namespace

bool IxoStandInFramework::ReadCompanionScript(std::vector<CompanionRule>* rules, bool report) {
  rules->clear();
  if (options_.profile_dir.empty()) return false;
  const std::wstring path = options_.profile_dir + L"\\" + kScriptName;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string text;
  LARGE_INTEGER size;
  if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart < kMaxScriptBytes) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
    text.resize(read);
  }
  CloseHandle(f);
  size_t start = 0;
  int line_number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    std::string error;
    const std::optional<FlatJsonObject> rule = ParseFlatJsonObject(line, &error);
    auto text_of = [&](const char* key) -> std::string {
      if (!rule) return {};
      auto it = rule->find(key);
      return it != rule->end() && it->second.type == FlatJsonValue::Type::kString ? it->second.text
                                                                                 : std::string();
    };
    CompanionRule made{text_of("on"), text_of("send"), text_of("payload"), text_of("sender"),
                      text_of("when")};
    if (!rule || made.on.empty() || made.send.empty()) {
      // A bad line is skipped, and said so once a read.
      if (report) Event("{\"event\":\"companionScriptError\",\"line\":" + std::to_string(line_number) +
            ",\"error\":" + JsonQuote(rule ? "\"on\" and \"send\" are needed" : error) + "}");
      continue;
    }
    if (made.sender.empty()) made.sender = kCompanionExtensionId;
    rules->push_back(std::move(made));
  }
  return true;
}

std::string IxoStandInFramework::CompanionExtensionListJson() {
  std::vector<std::string> listed;
  std::vector<CompanionRule> rules;
  if (ReadCompanionScript(&rules, /*report=*/false)) {
    listed.push_back(std::string("{\"id\":\"") + kCompanionExtensionId + "\",\"name\":\"" +
                     kCompanionName + "\",\"version\":\"" + kCompanionVersion +
                     "\",\"pinned\":false,\"pinnedIndex\":-1,\"visible\":true,\"enabled\":true}");
  }
  if (SidebarExtensionServed()) {
    listed.push_back(std::string("{\"id\":\"") + kSidebarExtensionId + "\",\"name\":\"" +
                     kSidebarName + "\",\"version\":\"" + kSidebarVersion +
                     "\",\"pinned\":false,\"pinnedIndex\":-1,\"visible\":true,\"enabled\":true}");
  }
  if (listed.empty()) return std::string();
  std::string json = "[";
  for (const std::string& entry : listed) json += (json.size() > 1 ? "," : "") + entry;
  return json + "]";
}

bool IxoStandInFramework::DeliverToCompanion(const std::string& type, const std::string& json) {
  std::vector<CompanionRule> rules;
  if (!ReadCompanionScript(&rules)) return DeliverToOwnCompanion(type, json);
  Event("{\"event\":\"companionReceived\",\"type\":" + JsonQuote(type) + ",\"json\":" +
        JsonQuote(json) + "}");
  CompanionContext context;
  AddMembers(json, &context);
  RunCompanionRules(rules, type, json, context);
  return true;
}

void IxoStandInFramework::RunCompanionRules(const std::vector<CompanionRule>& rules,
                                            const std::string& on, const std::string& sent,
                                            const CompanionContext& context) {
  for (const CompanionRule& base : rules) {
    if (base.on != on || (!base.when.empty() && sent.find(base.when) == std::string::npos)) {
      continue;
    }
    if (base.payload == "$sent") {
      SendFromCompanion(base, sent, context);
      continue;
    }
    CompanionRule rule = base;
    rule.payload = Substitute(rule.payload, sent);
    const bool mhtml = rule.payload.find("{{page.mhtml}}") != std::string::npos;
    const bool text = rule.payload.find("{{page.text}}") != std::string::npos;
    auto tab_it = context.find("tabId");
    const TabId tab = tab_it == context.end() ? 0 : std::atoi(tab_it->second.c_str());
    if ((!mhtml && !text) || !chromium_ || !chromium_->HasPage(tab)) {
      SendFromCompanion(rule, Fill(rule.payload, context), context);
      continue;
    }
    // The page is captured first, as the extension's content script would.
    auto send = [this, rule, context](const std::string& name, const std::string& value) {
      CompanionContext filled = context;
      filled[name] = value;
      SendFromCompanion(rule, Fill(rule.payload, filled), context);
    };
    if (mhtml) {
      chromium_->PageText(tab, "Page.captureSnapshot", "{\"format\":\"mhtml\"}", "data",
                          /*base64=*/false, [send](bool ok, const std::string& page) {
                            send("page.mhtml", ok ? ixo_client::Base64Encode(page) : "");
                          });
    } else {
      chromium_->Evaluate(tab, "document.body ? document.body.innerText : ''",
                          [send](bool ok, const std::string& value) {
                            auto parsed = ok ? ixo_client::ParseJson(value, 0, 4) : std::nullopt;
                            const std::string* page = parsed ? parsed->GetIfString() : nullptr;
                            const std::string quoted = JsonQuote(page ? *page : "");
                            send("page.text", quoted.substr(1, quoted.size() - 2));
                          });
    }
  }
}

void IxoStandInFramework::SendFromCompanion(const CompanionRule& rule, std::string payload,
                                            const CompanionContext& context) {
  const int64_t handle = next_extension_handle_++;
  companion_pending_[handle] = rule.send;
  companion_context_[handle] = context;
  // As an extension's message, it arrives after the call that caused it.
  Defer([this, handle, sender = rule.sender, send = rule.send, payload = std::move(payload)] {
    if (delegate_) {
      delegate_->OnExtensionMessage(handle, sender.c_str(), send.c_str(),
                                    payload.empty() ? nullptr : payload.c_str());
    }
  });
}

void IxoStandInFramework::ReplyToExtension(int64_t reply_handle, const char* json) {
  AnswerCompanion("ReplyToExtension", reply_handle, false, json ? json : "");
}

void IxoStandInFramework::ReplyToExtensionError(int64_t reply_handle, const char* message) {
  AnswerCompanion("ReplyToExtensionError", reply_handle, true, message ? message : "");
}

void IxoStandInFramework::AnswerCompanion(const char* operation, int64_t handle, bool error,
                                          const std::string& text) {
  extension_replies_.push_back({handle, error, text});
  auto it = companion_pending_.find(handle);
  // A handle the extension never gave, or one answered before.
  if (it == companion_pending_.end()) {
    Refused(operation);
    return;
  }
  const std::string type = it->second;
  companion_pending_.erase(it);
  CompanionContext context = std::move(companion_context_[handle]);
  companion_context_.erase(handle);
  Event("{\"event\":\"companionAnswered\",\"handle\":" + std::to_string(handle) +
        ",\"type\":" + JsonQuote(type) + ",\"error\":" + (error ? "true" : "false") +
        ",\"text\":" + JsonQuote(text) + "}");
  if (AnswerOwnCompanion(handle, error, text)) return;
  std::vector<CompanionRule> rules;
  if (error || !ReadCompanionScript(&rules, /*report=*/false)) return;
  AddMembers(text, &context);
  RunCompanionRules(rules, "reply:" + type, text, context);
}

}  // namespace ixo_engine
