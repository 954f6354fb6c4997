// The engine's own companion extension where no script stands in for it:
// its services' routing, and Folio's save of a page. The page's text and its MHTML snapshot are taken
// from the tab's Chromium page, and the item is written through the client's
// file broker as the extension does: the note first (a name of its own, never
// over an item already there), then the webpage copy in chunks, then the save
// result and the outcome toast with its undo.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// Raw bytes a chunk of the webpage copy carries; its base64 text stays well
// inside what one extension message holds.
constexpr size_t kChunkBytes = 384 * 1024;
constexpr size_t kMaxBaseBytes = 100;

std::string Quoted(const std::string& text) { return JsonQuote(text); }

std::optional<base::DictValue> Dict(const std::string& json) {
  return ixo_client::ParseJsonDict(json, 0, ixo_client::kJsonDepthLimit);
}

std::string StringOf(const std::optional<base::DictValue>& dict, const char* key) {
  const std::string* value = dict ? dict->FindString(key) : nullptr;
  return value ? *value : std::string();
}

// A broker answer is good unless it failed or names an error.
bool Good(bool error, const std::string& answer) {
  if (error) return false;
  const std::optional<base::DictValue> dict = Dict(answer);
  return dict && !dict->Find("error");
}

// A title as a file's base name: no character Windows refuses in names, no
// leading dots or trailing dots and spaces, cut on a character boundary, and
// never one of the device names.
std::string BaseNameFor(const std::string& title, const std::string& url) {
  std::string out;
  bool space = false;
  for (unsigned char c : title) {
    const bool bad = c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
    if (bad || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += static_cast<char>(c);
  }
  if (out.size() > kMaxBaseBytes) {
    size_t cut = kMaxBaseBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  const size_t lead = out.find_first_not_of('.');
  out = lead == std::string::npos ? std::string() : out.substr(lead);
  if (out.empty()) {
    const size_t host = url.find("://");
    std::string name = host == std::string::npos ? std::string() : url.substr(host + 3);
    name = name.substr(0, name.find_first_of("/:?#"));
    out = name.empty() ? "Saved page" : name;
  }
  std::string upper;
  for (char c : out.substr(0, out.find('.'))) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::set<std::string> kDevices = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3",
                                                 "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                                 "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                                 "LPT7", "LPT8", "LPT9"};
  if (kDevices.count(upper)) out = "_" + out;
  return out;
}

std::string Now() {
  SYSTEMTIME t{};
  GetSystemTime(&t);
  char text[32];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}

// The note: front matter the library lists, then the page's text.
std::string NoteText(const std::string& title, const std::string& url, const std::string& text) {
  std::string quoted = Quoted(title);
  return "---\ntitle: " + quoted + "\nurl: " + url + "\nsaved: " + Now() + "\n---\n\n# " + title +
         "\n\n" + text + "\n";
}

}  // namespace

void IxoStandInFramework::AskClient(const std::string& type, const std::string& payload,
                                    CompanionAnswer answer) {
  const int64_t handle = next_extension_handle_++;
  companion_pending_[handle] = type;
  if (answer) own_companion_answers_[handle] = std::move(answer);
  Defer([this, handle, type, payload] {
    if (delegate_) delegate_->OnExtensionMessage(handle, kCompanionExtensionId, type.c_str(), payload.c_str());
  });
}

bool IxoStandInFramework::AnswerOwnCompanion(int64_t handle, bool error, const std::string& text) {
  auto it = own_companion_answers_.find(handle);
  if (it == own_companion_answers_.end()) return false;
  CompanionAnswer answer = std::move(it->second);
  own_companion_answers_.erase(it);
  answer(error, text);
  return true;
}

bool IxoStandInFramework::DeliverToOwnCompanion(const std::string& type, const std::string& json) {
  static const std::map<std::string, void (IxoStandInFramework::*)(const std::string&)> kServices = {
      {"saveForLater.save", &IxoStandInFramework::SaveForLater},
      {"reader.open", &IxoStandInFramework::OpenReaderView},
      {"reader.close", &IxoStandInFramework::CloseReaderView},
  };
  auto service = kServices.find(type);
  if (service == kServices.end()) return false;
  Event("{\"event\":\"companionReceived\",\"type\":" + JsonQuote(type) + ",\"json\":" +
        JsonQuote(json) + "}");
  (this->*service->second)(json);
  return true;
}

void IxoStandInFramework::SaveForLater(const std::string& json) {
  const std::optional<base::DictValue> save = Dict(json);
  const TabId tab = save ? save->FindInt("tabId").value_or(0) : 0;
  const std::string request = StringOf(save, "requestId");
  const std::string url = StringOf(save, "url");
  const std::string title = StringOf(save, "pageTitle");
  auto fail = [this, request](const char* error) {
    AskClient("saveForLater.saveResult",
              "{\"requestId\":" + Quoted(request) + ",\"ok\":false,\"error\":\"" + error + "\"}",
              nullptr);
  };
  if (!chromium_ || !chromium_->HasPage(tab)) return fail("page_gone");
  // A page that did not load is Chromium's own error document in the tab;
  // saving it would keep "this site can't be reached" in place of the page.
  chromium_->Evaluate(tab, "location.protocol === 'chrome-error:' ? false : "
                           "document.body ? document.body.innerText : ''",
                      [=, this](bool ok, const std::string& value) {
    auto parsed = ok ? ixo_client::ParseJson(value, 0, 4) : std::nullopt;
    if (parsed && parsed->GetIfBool()) return fail("page_not_loaded");
    const std::string* text = parsed ? parsed->GetIfString() : nullptr;
    if (!text) return fail("nothing_captured");
    const std::string note = NoteText(title.empty() ? url : title, url, *text);
    if (!chromium_ || !chromium_->HasPage(tab)) return fail("page_gone");
    chromium_->PageText(tab, "Page.captureSnapshot", "{\"format\":\"mhtml\"}", "data", false,
                        [=, this](bool captured, const std::string& mhtml) {
      AskClient("saveForLater.fs.list", "{\"tabId\":" + std::to_string(tab) + "}",
                [=, this](bool error, const std::string& listing) {
        std::set<std::string> names;
        const std::optional<base::DictValue> list = error ? std::nullopt : Dict(listing);
        const base::ListValue* entries = list ? list->FindList("entries") : nullptr;
        // Without the folder's names a new item could land over one already
        // there: no listing, no save.
        if (!entries) return fail("list_failed");
        for (const base::Value& entry : *entries) {
          const base::DictValue* e = entry.GetIfDict();
          if (const std::string* name = e ? e->FindString("name") : nullptr) names.insert(*name);
        }
        const std::string wanted = BaseNameFor(title, url);
        std::string base = wanted;
        for (int n = 2; names.count(base + ".md") || names.count(base + ".mhtml"); ++n) {
          base = wanted + " " + std::to_string(n);
        }
        AskClient("saveForLater.fs.writeText",
                  "{\"name\":" + Quoted(base + ".md") + ",\"tabId\":" + std::to_string(tab) +
                      ",\"text\":" + Quoted(note) + "}",
                  [=, this](bool error, const std::string& answer) {
          if (!Good(error, answer)) return fail("markdown_write_failed");
          auto finish = [this, request, tab, base](bool whole) {
            AskClient("saveForLater.saveResult",
                      "{\"requestId\":" + Quoted(request) + ",\"ok\":true}",
                      [this, tab, base, whole](bool, const std::string&) {
              AskClient("saveForLater.toast",
                        std::string("{\"titleKey\":\"") + (whole ? "saved" : "savedWithoutWebpage") +
                            "\",\"tabId\":" + std::to_string(tab) +
                            ",\"undoBasename\":" + Quoted(base) + "}",
                        nullptr);
            });
          };
          if (!captured || mhtml.empty()) return finish(false);
          WriteWebpageCopy(tab, base + ".mhtml", mhtml, std::move(finish));
        });
      });
    });
  });
}

void IxoStandInFramework::WriteWebpageCopy(TabId tab, const std::string& name,
                                           const std::string& bytes,
                                           std::function<void(bool)> done) {
  AskClient("saveForLater.fs.writeBegin",
            "{\"name\":" + Quoted(name) + ",\"tabId\":" + std::to_string(tab) + "}",
            [=, this](bool error, const std::string& answer) {
    const std::string token = Good(error, answer) ? StringOf(Dict(answer), "token") : std::string();
    if (token.empty()) return done(false);
    WriteChunks(token, std::make_shared<const std::string>(bytes), 0, std::move(done));
  });
}

// Each chunk goes once the one before it was written.
void IxoStandInFramework::WriteChunks(const std::string& token,
                                      std::shared_ptr<const std::string> bytes, size_t at,
                                      std::function<void(bool)> done) {
  if (at >= bytes->size()) {
    AskClient("saveForLater.fs.writeEnd", "{\"token\":" + Quoted(token) + "}",
              [done](bool error, const std::string& answer) { done(Good(error, answer)); });
    return;
  }
  const std::string chunk =
      ixo_client::Base64Encode(std::string_view(*bytes).substr(at, kChunkBytes));
  AskClient("saveForLater.fs.writeChunk",
            "{\"token\":" + Quoted(token) + ",\"data\":" + Quoted(chunk) + "}",
            [=, this](bool error, const std::string& answer) {
              if (!Good(error, answer)) return done(false);
              WriteChunks(token, bytes, at + kChunkBytes, done);
            });
}

}  // namespace ixo_engine
