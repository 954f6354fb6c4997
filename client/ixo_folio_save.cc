// Folio's save exchange with the companion extension (the user's save and the
// automatic one on a site action, each within its budget), the armed state,
// and the outcome toasts with their add-note and undo actions.
#include "ixo_folio.h"

#include <shellapi.h>

#include <cmath>
#include <utility>

#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr uint64_t kSaveBudgetMs = 12000;
constexpr uint64_t kTriggerQuietMs = 600000;

std::string Written(const base::DictValue& dict) {
  std::string out;
  WriteJson(dict, &out);
  return out;
}

// An integer member, or a number cut to its integer part.
std::optional<int> TabIdOf(const std::optional<base::DictValue>& dict) {
  if (!dict) return std::nullopt;
  if (std::optional<int> id = dict->FindInt("tabId")) return id;
  std::optional<double> number = dict->FindDouble("tabId");
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 2147483647.0) return std::nullopt;
  return static_cast<int>(std::trunc(*number));
}

// The folder's own name: its last component without trailing separators.
std::wstring FolderName(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  const size_t cut = folder.find_last_of(L"\\/");
  return cut == std::wstring::npos ? folder : folder.substr(cut + 1);
}

const char* TitleKeyFor(const std::string& outcome) {
  static const std::map<std::string, const char*> kTitles = {
      {"saved", "browser.folio.savedToast"},
      {"failed", "browser.folio.failedToast"},
      {"savedPartial", "browser.folio.savedPartialToast"},
      {"alreadySaved", "browser.folio.alreadySavedToast"},
      {"highlightSaved", "browser.folio.highlightSavedToast"},
      {"savedWithoutWebpage", "browser.folio.savedWithoutWebpageToast"},
      {"savedWithoutVideoArticle", "browser.folio.savedWithoutArticleToast"},
  };
  auto it = kTitles.find(outcome);
  return it == kTitles.end() ? nullptr : it->second;
}

const char* ReasonKeyFor(const std::string& reason) {
  static const std::map<std::string, const char*> kReasons = {
      {"folder_unreadable", "browser.folio.reasonFolderUnreadable"},
      {"markdown_write_failed", "browser.folio.reasonWriteFailed"},
      {"not_a_web_page", "browser.folio.reasonNotAWebPage"},
      {"page_gone", "browser.folio.reasonPageGone"},
      {"nothing_captured", "browser.folio.reasonNothingCaptured"},
      {"save_timed_out", "browser.folio.reasonSaveTimedOut"},
  };
  auto it = kReasons.find(reason);
  return it == kReasons.end() ? nullptr : it->second;
}

// Moves one saved item to the Recycle Bin unless the user highlighted in it
// since; worker thread.
void MoveItemToRecycleBin(const std::wstring& folder, const std::string& base) {
  std::string note;
  if (TryReadFileToString(FolioPath(folder, base + ".md"), &note) && HasHighlights(note)) {
    LOG(INFO) << "[Folio] undo skipped: the item has highlights";
    return;
  }
  for (const char* suffix : {".md", ".mhtml"}) {
    const std::wstring path = FolioPath(folder, base + suffix);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    std::wstring from = path;
    from.push_back(L'\0');  // The source list ends with a second NUL.
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOERRORUI | FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    SHFileOperationW(&op);
  }
}

}  // namespace

// --- Saving ----------------------------------------------------------------------------

bool IxoFolio::CanSave(ixo_framework::TabId tab) {
  if (!window_ || !worker_) return false;
  if (saving_tabs_.count(static_cast<int>(tab))) return false;
  std::optional<IxoFolioHost::TabRecord> info = host_.TabInfo(tab);
  if (!info || info->window == 0 || host_.IsIncognitoWindow(info->window)) return false;
  return IsWebUrl(info->url);
}

void IxoFolio::SaveTab(ixo_framework::TabId tab) {
  if (!CanSave(tab)) return;
  if (std::optional<IxoFolioHost::TabRecord> info = host_.TabInfo(tab)) {
    StartSave(static_cast<int>(tab), *info, false, std::string());
  }
}

void IxoFolio::StartSave(int tab, const IxoFolioHost::TabRecord& info, bool automatic,
                         const std::string& trigger) {
  const std::string profile_id = host_.WindowProfileId(info.window);
  saving_tabs_.insert(tab);
  RememberTabFolder(tab, profile_id);
  const std::string request_id = GenerateRandomUuid();
  const std::string trigger_text = automatic ? trigger : std::string("manual");
  base::DictValue save;
  save.Set("tabId", tab);
  save.Set("requestId", request_id);
  save.Set("trigger", trigger_text);
  save.Set("isAutomatic", automatic);
  save.Set("highlightBlocks", base::ListValue());
  save.Set("url", info.url);
  save.Set("pageTitle", info.title);
  save.Set("windowId", static_cast<double>(info.window));
  pending_saves_[request_id] = PendingSave{tab, info.window, profile_id, Now() + kSaveBudgetMs};
  LOG(INFO) << "[Folio] save requested tab=" << tab << " trigger=" << trigger_text;
  if (host_.Send("saveForLater.save", Written(save))) {
    UpdateTick();
  } else {
    FinishSave(request_id, false);
  }
}

void IxoFolio::FinishSave(const std::string& request_id, bool accepted) {
  auto it = pending_saves_.find(request_id);
  if (it == pending_saves_.end()) return;
  const PendingSave save = it->second;
  pending_saves_.erase(it);
  saving_tabs_.erase(save.tab_id);
  UpdateTick();
  if (accepted) {
    LOG(INFO) << "[Folio] save accepted by the extension";
    return;
  }
  LOG(WARNING) << "[Folio] no extension took the save";
  const std::wstring folder =
      Utf8ToWide(host_.Preferences().EffectiveSaveForLaterFolder(save.profile_id));
  host_.ShowToast(save.window_id, I18nString("browser.folio.failedToast"), FolderName(folder),
                  3000, std::wstring(), nullptr);
}

void IxoFolio::OnSaveResult(int64_t reply, const std::string& payload) {
  std::optional<base::DictValue> dict = ParseJsonDict(payload, 0, 200);
  const std::string request_id = dict ? JsonStringMember(*dict, "requestId") : std::string();
  if (request_id.empty() || !pending_saves_.count(request_id)) {
    LOG(WARNING) << "[Folio] save acknowledged after its budget; refused";
    Reply(reply, R"({"accepted":false})");
    return;
  }
  const bool ok = dict->FindBool("ok").value_or(false);
  if (!ok) LOG(INFO) << "[Folio] extension save failed: " << JsonStringMember(*dict, "error");
  Reply(reply, R"({"accepted":true})");
  FinishSave(request_id, ok);
}

void IxoFolio::OnTrigger(int64_t reply, const std::string& payload) {
  Reply(reply, "{}");
  std::optional<base::DictValue> dict = ParseJsonDict(payload, 0, 200);
  const std::optional<int> tab = TabIdOf(dict);
  if (!tab) {
    LOG(INFO) << "[Folio] trigger dropped: bad payload";
    return;
  }
  if (!host_.Preferences().data().auto_save_on_site_actions) {
    LOG(INFO) << "[Folio] trigger dropped: disarmed";
    return;
  }
  const std::string url = JsonStringMember(*dict, "url");
  std::optional<IxoFolioHost::TabRecord> info = host_.TabInfo(*tab);
  if (!info || info->url != url) {
    LOG(INFO) << "[Folio] trigger dropped: the tab moved on";
    return;
  }
  const uint64_t now = Now();
  for (auto it = recent_triggers_.begin(); it != recent_triggers_.end();) {
    it = now - it->second >= kTriggerQuietMs ? recent_triggers_.erase(it) : std::next(it);
  }
  if (recent_triggers_.count(url)) return;
  if (!CanSave(*tab)) return;
  recent_triggers_[url] = now;
  StartSave(*tab, *info, true, JsonStringMember(*dict, "action"));
}

void IxoFolio::OnGetArmed(int64_t reply) {
  base::DictValue dict;
  dict.Set("armed", host_.Preferences().data().auto_save_on_site_actions);
  dict.Set("enabled", true);
  Reply(reply, Written(dict));
}

void IxoFolio::BroadcastArmed() {
  const bool armed = host_.Preferences().data().auto_save_on_site_actions;
  LOG(INFO) << "[Folio] broadcasting armed=" << (armed ? 1 : 0) << " enabled=1";
  const std::vector<ixo_framework::WindowId> windows = host_.WindowsPerProfile();
  if (windows.empty()) {
    host_.Send("saveForLater.armedChanged",
               armed ? R"({"armed":true,"enabled":true})" : R"({"armed":false,"enabled":true})");
    return;
  }
  for (ixo_framework::WindowId window : windows) {
    base::DictValue dict;
    dict.Set("armed", armed);
    dict.Set("enabled", true);
    dict.Set("windowId", static_cast<double>(window));
    host_.Send("saveForLater.armedChanged", Written(dict));
  }
}

// --- Toasts, notes and undo ------------------------------------------------------------

void IxoFolio::OnToast(int64_t reply, const std::string& payload) {
  Reply(reply, "{}");
  std::optional<base::DictValue> dict = ParseJsonDict(payload, 0, 200);
  if (!dict) return;
  const std::string outcome = JsonStringMember(*dict, "titleKey");
  const char* title_key = TitleKeyFor(outcome);
  if (!title_key) {
    LOG(INFO) << "[Folio] toast dropped: unknown outcome " << outcome;
    return;
  }
  std::wstring body;
  if (const std::string* reason = dict->FindString("reason")) {
    if (const char* key = ReasonKeyFor(*reason)) body = I18nString(key);
  } else {
    body = Utf8ToWide(JsonStringMember(*dict, "message"));
  }
  const std::optional<int> tab = TabIdOf(dict);
  const ixo_framework::WindowId window = WindowForTab(tab);
  const std::wstring title = I18nString(title_key);
  const std::string note_base = JsonStringMember(*dict, "noteBasename");
  const std::string* note_block = dict->FindString("noteBlock");
  if (!note_base.empty() && note_block) {
    host_.ShowToast(window, title, body, 6000, I18nString("browser.folio.addNoteAction"),
                    [alive = std::weak_ptr<IxoFolio*>(alive_), window, note_base,
                     block = *note_block, tab] {
                      if (auto self = alive.lock(); self && *self) {
                        (*self)->PromptAddNote(window, note_base, block, tab);
                      }
                    });
    return;
  }
  const std::string undo_base = JsonStringMember(*dict, "undoBasename");
  if (!undo_base.empty() && IsFolioItemName(undo_base + ".md")) {
    host_.ShowToast(window, title, body, 6000, I18nString("browser.folio.undoAction"),
                    [alive = std::weak_ptr<IxoFolio*>(alive_), folder = FolderForTab(tab),
                     undo_base] {
                      if (auto self = alive.lock(); self && *self) {
                        (*self)->PostJob(
                            [folder, undo_base] { MoveItemToRecycleBin(folder, undo_base); });
                      }
                    });
    return;
  }
  host_.ShowToast(window, title, body, 3000, std::wstring(), nullptr);
}

void IxoFolio::PromptAddNote(ixo_framework::WindowId window, const std::string& basename,
                             const std::string& block, std::optional<int> tab) {
  HWND owner = host_.ShellHwndForWindow(window);
  std::weak_ptr<IxoFolio*> alive = alive_;
  std::wstring text;
  PromptTextOptions options;
  options.trim = true;
  if (!PromptTextWithOptions(owner, I18nString("browser.folio.addNoteTitle"),
                             I18nString("browser.folio.addNoteMessage"), &text,
                             I18nString("browser.folio.addNoteConfirmButton"), options)) {
    return;
  }
  // The prompt ran its own message loop: the service may have gone meanwhile.
  if (auto self = alive.lock(); !self || !*self) return;
  base::DictValue note;
  note.Set("basename", basename);
  note.Set("block", block);
  note.Set("note", "**" + WideToUtf8(I18nString("browser.folio.noteLabel")) + ":** " +
                       WideToUtf8(TrimWhitespace(text)));
  if (tab) note.Set("tabId", *tab);
  note.Set("windowId", static_cast<double>(window));
  if (!host_.Send("saveForLater.addNote", Written(note))) {
    LOG(WARNING) << "[Folio] note not delivered: no extension reachable";
  }
}

void IxoFolio::OnHighlight(int64_t reply) {
  Reply(reply, "{}");
  LOG(WARNING) << "[Folio] legacy saveForLater.highlight from an old Vantel";
  host_.ShowToast(host_.ActiveWindowId(), I18nString("browser.folio.staleExtensionToast"),
                  std::wstring(), 3000, std::wstring(), nullptr);
}

}  // namespace ixo_client
