// The scripted companion extension: the client's messages to the extension
// (SendToExtension) reach it, and it answers by sending messages of its own
// to the client through the delegate, each with a reply handle that
// ReplyToExtension or its error form completes. What it sends comes from
// "companion-extension.jsonl" in the engine's profile folder, one rule a line:
//   {"on": "<type the client sent>", "send": "<type>", "payload": "<JSON text>"}
// with "payload": "$sent" handing back what the client sent, "$requestId" in a
// payload standing for the "requestId" text of what it sent, an optional
// "when" text that what the client sent must hold for the rule to fire, and
// an optional "sender" (default: the companion extension's id). Without the file there
// is no extension.
#include <windows.h>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr wchar_t kScriptName[] = L"companion-extension.jsonl";
// The id the engine registers its companion extension under.
constexpr char kCompanionId[] = "mkahbbkbljodhaankknehccjipakcdlc";
constexpr LONGLONG kMaxScriptBytes = 1 << 20;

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

bool IxoStandInFramework::ReadCompanionScript(std::vector<CompanionRule>* rules) {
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
      Event("{\"event\":\"companionScriptError\",\"line\":" + std::to_string(line_number) +
            ",\"error\":" + JsonQuote(rule ? "\"on\" and \"send\" are needed" : error) + "}");
      continue;
    }
    if (made.sender.empty()) made.sender = kCompanionId;
    rules->push_back(std::move(made));
  }
  return true;
}

bool IxoStandInFramework::DeliverToCompanion(const std::string& type, const std::string& json) {
  std::vector<CompanionRule> rules;
  if (!ReadCompanionScript(&rules)) return false;
  Event("{\"event\":\"companionReceived\",\"type\":" + JsonQuote(type) + ",\"json\":" +
        JsonQuote(json) + "}");
  for (const CompanionRule& rule : rules) {
    if (rule.on != type || (!rule.when.empty() && json.find(rule.when) == std::string::npos)) {
      continue;
    }
    const int64_t handle = next_extension_handle_++;
    const std::string payload = rule.payload == "$sent" ? json : Substitute(rule.payload, json);
    companion_pending_[handle] = rule.send;
    // As an extension's message, it arrives after the call that caused it.
    Defer([this, handle, sender = rule.sender, send = rule.send, payload] {
      if (delegate_) {
        delegate_->OnExtensionMessage(handle, sender.c_str(), send.c_str(),
                                      payload.empty() ? nullptr : payload.c_str());
      }
    });
  }
  return true;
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
  Event("{\"event\":\"companionAnswered\",\"handle\":" + std::to_string(handle) +
        ",\"type\":" + JsonQuote(type) + ",\"error\":" + (error ? "true" : "false") +
        ",\"text\":" + JsonQuote(text) + "}");
}

}  // namespace ixo_engine
