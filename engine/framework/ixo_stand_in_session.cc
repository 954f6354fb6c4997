// The stand-in engine's own session between runs: the user windows with their
// tabs, written to the session file once they have stayed the same for a
// moment, and read back at the next cold start as the last session.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// A state must hold this long before it is written: the windows that a quit
// closes one by one then never reach the file, and the next start gets the
// session as it was when the user quit.
constexpr uint64_t kSessionSettleMs = 1000;
// A corrupt or foreign file is read no further than this.
constexpr size_t kMaxSessionFileBytes = 4 << 20;

std::string ReadSmallFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      static_cast<uint64_t>(size.QuadPart) <= kMaxSessionFileBytes) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
    text.resize(read);
  }
  CloseHandle(file);
  return text;
}

bool WriteFileReplacing(const std::wstring& path, const std::string& text) {
  const std::wstring temp = path + L".new";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr) &&
                  written == text.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

std::string QuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonQuote(items[i]);
  return out + "]";
}

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

// The host window a hosted engine window sits in; the window itself when it
// stands alone.
// The mark a host puts on the engine window it shows.
constexpr wchar_t kPresentedProp[] = L"Ixo.HostedPresented";

HWND RootOf(HWND window) {
  HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
  return root ? root : window;
}

}  // namespace

RECT IxoStandInFramework::PlaceOf(const WindowModel& w, bool away) {
  // A maximised or minimised window keeps where it is restored to.
  if (away && !IsRectEmpty(&w.normal_bounds)) return w.normal_bounds;
  RECT r{};
  if (!w.top || !GetWindowRect(w.top, &r)) r = RECT{};
  return r;
}

std::string IxoStandInFramework::SessionFileText() const {
  std::string text;
  for (const auto& [profile, restore] : session_restore_) {
    text += "{\"profile\":" + JsonQuote(profile) + ",\"restore\":" +
            (restore ? "true" : "false") + "}\n";
  }
  for (const auto& [id, w] : windows_) {
    // Browser windows only: agent, kiosk and surface windows end with their run.
    const bool browser = w.kind == ixo_framework::kUser || w.kind == ixo_framework::kSpaceBrowser;
    if (!browser || w.incognito || w.tabs.empty()) continue;
    std::vector<std::string> titles, urls, tags, entries;
    bool bound = false;
    for (const TabModel& t : w.tabs) {
      titles.push_back(t.title);
      urls.push_back(t.url);
      tags.push_back(t.tag);
      entries.push_back(EntriesJson(EntriesOf(t)));
      bound = bound || !t.tag.empty();
    }
    const HWND root = RootOf(w.top);
    const bool maximized = root && IsZoomed(root);
    // Minimised, the window stands off screen; it comes back where it stood.
    const bool away = maximized || (root && IsIconic(root));
    RECT r = PlaceOf(w, away);
    // A hosted window not shown keeps the size it was last shown at: the one
    // its host shows stands for the place of all of them.
    if (root != w.top && !GetPropW(w.top, kPresentedProp)) {
      for (const auto& [other_id, other] : windows_) {
        if (other.top && other.top != w.top && RootOf(other.top) == root &&
            GetPropW(other.top, kPresentedProp)) {
          r = PlaceOf(other, away);
          break;
        }
      }
    }
    text += "{\"window\":" + std::to_string(id) + ",\"profile\":" + JsonQuote(w.profile) +
            ",\"bounds\":[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
            std::to_string(r.right) + "," + std::to_string(r.bottom) + "]" +
            (maximized ? ",\"maximized\":true" : "") +
            ",\"active\":" + std::to_string(w.active) +
            ",\"titles\":" + QuotedList(titles) + ",\"urls\":" + QuotedList(urls) +
            (bound ? ",\"tags\":" + QuotedList(tags) : "") +
            ",\"entries\":" + QuotedList(entries) + "}\n";
    // Each split on a line of its own after its window, its panes by tab index.
    for (const SplitModel& split : w.splits) {
      std::string panes, fractions;
      for (TabId pane : split.panes) {
        for (size_t i = 0; i < w.tabs.size(); ++i)
          if (w.tabs[i].id == pane) panes += (panes.empty() ? "" : ",") + std::to_string(i);
      }
      for (double f : split.fractions) fractions += (fractions.empty() ? "" : ",") + NumberText(f);
      text += "{\"split\":" + std::to_string(id) + ",\"profile\":" + JsonQuote(w.profile) +
              ",\"panes\":[" + panes + "],\"layout\":\"" +
              (split.layout == 1 ? "horizontal" : "vertical") + "\",\"ratio\":" +
              NumberText(split.ratio) + ",\"fractions\":[" + fractions + "]}\n";
    }
  }
  return text;
}

void IxoStandInFramework::NoteNormalBounds(WindowModel& w) {
  const HWND root = RootOf(w.top);
  RECT r{};
  if (root && !IsZoomed(root) && !IsIconic(root) && GetWindowRect(w.top, &r)) w.normal_bounds = r;
}

void IxoStandInFramework::SessionTick() {
  if (options_.session_path.empty()) return;
  // A host window moved carries its engine windows along without telling them.
  for (auto& [id, w] : windows_) NoteNormalBounds(w);
  const std::string text = SessionFileText();
  const uint64_t now = GetTickCount64();
  if (text != session_seen_) {
    session_seen_ = text;
    session_seen_since_ = now;
    return;
  }
  // No window left is the end of the run, not a session to come back to.
  if (text == session_written_ || windows_.empty() || now - session_seen_since_ < kSessionSettleMs)
    return;
  if (WriteFileReplacing(options_.session_path, text)) session_written_ = text;
}

bool IxoStandInFramework::LoadSessionFile() {
  if (options_.session_path.empty()) return false;
  const std::string text = ReadSmallFile(options_.session_path);
  if (text.empty()) return false;
  session_written_ = text;
  std::map<std::string, bool> restore;
  std::vector<SessionWindowModel> windows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string error;
    const std::optional<FlatJsonObject> line =
        ParseFlatJsonObject(std::string_view(text).substr(start, end - start), &error);
    start = end + 1;
    if (!line) continue;
    auto field = [&](const char* name, FlatJsonValue::Type type) -> const FlatJsonValue* {
      auto it = line->find(name);
      return it != line->end() && it->second.type == type ? &it->second : nullptr;
    };
    const FlatJsonValue* profile = field("profile", FlatJsonValue::Type::kString);
    if (!profile) continue;
    if (const FlatJsonValue* on = field("restore", FlatJsonValue::Type::kBool)) {
      restore[profile->text] = on->boolean;
      continue;
    }
    if (const FlatJsonValue* of = field("split", FlatJsonValue::Type::kNumber)) {
      const FlatJsonValue* panes = field("panes", FlatJsonValue::Type::kNumberArray);
      if (!panes || windows.empty() || windows.back().id != of->number) continue;
      SessionWindowModel& w = windows.back();
      SessionWindowModel::Split split;
      for (double pane : panes->numbers) {
        if (pane < 0 || pane > w.more_tabs.size()) break;
        split.panes.push_back(static_cast<size_t>(pane));
      }
      if (split.panes.size() != panes->numbers.size()) continue;
      const FlatJsonValue* layout = field("layout", FlatJsonValue::Type::kString);
      split.layout = layout && layout->text == "horizontal" ? 1 : 0;
      if (const FlatJsonValue* ratio = field("ratio", FlatJsonValue::Type::kNumber))
        split.ratio = ratio->number;
      if (const FlatJsonValue* f = field("fractions", FlatJsonValue::Type::kNumberArray))
        split.fractions = f->numbers;
      w.splits.push_back(std::move(split));
      continue;
    }
    const FlatJsonValue* id = field("window", FlatJsonValue::Type::kNumber);
    const FlatJsonValue* titles = field("titles", FlatJsonValue::Type::kStringArray);
    const FlatJsonValue* urls = field("urls", FlatJsonValue::Type::kStringArray);
    if (!id || !urls || urls->texts.empty() || id->number < 1 || id->number > 2147483647.0)
      continue;
    SessionWindowModel w;
    w.id = static_cast<int32_t>(id->number);
    w.profile = profile->text;
    // Restored windows come back as the engine's own: user windows that name
    // the window they were restored from.
    w.kind = ixo_framework::kUser;
    auto title = [&](size_t i) {
      return titles && i < titles->texts.size() ? titles->texts[i] : std::string();
    };
    // Each tab's back and forward entries, when the file has them.
    const FlatJsonValue* entries = field("entries", FlatJsonValue::Type::kStringArray);
    auto entries_of = [&](size_t i) {
      return entries && i < entries->texts.size() ? EntriesFromJson(entries->texts[i])
                                                  : TabEntriesModel{};
    };
    w.url = urls->texts.front();
    w.title = title(0);
    w.entries = entries_of(0);
    for (size_t i = 1; i < urls->texts.size(); ++i)
      w.more_tabs.push_back(SessionTabModel{title(i), urls->texts[i], entries_of(i)});
    const FlatJsonValue* bounds = field("bounds", FlatJsonValue::Type::kNumberArray);
    if (bounds && bounds->numbers.size() == 4) {
      const std::vector<double>& b = bounds->numbers;
      if (b[0] < b[2] && b[1] < b[3] && b[0] > -100000 && b[3] < 100000)
        w.bounds = RECT{static_cast<LONG>(b[0]), static_cast<LONG>(b[1]), static_cast<LONG>(b[2]),
                        static_cast<LONG>(b[3])};
    }
    if (const FlatJsonValue* tags = field("tags", FlatJsonValue::Type::kStringArray))
      w.tags = tags->texts;
    const FlatJsonValue* maximized = field("maximized", FlatJsonValue::Type::kBool);
    w.maximized = maximized && maximized->boolean;
    const FlatJsonValue* active = field("active", FlatJsonValue::Type::kNumber);
    if (active && active->number >= 0 && active->number < urls->texts.size())
      w.active = static_cast<size_t>(active->number);
    windows.push_back(std::move(w));
  }
  // What the client set in this run before the cold start wins over the file.
  for (const auto& [profile, on] : restore) session_restore_.emplace(profile, on);
  if (!session_.empty()) return true;  // a test's own last session stands
  for (const SessionWindowModel& w : windows) {
    auto setting = session_restore_.find(w.profile);
    if (setting != session_restore_.end() && !setting->second) continue;
    AddSessionWindow(w);
  }
  return true;
}

}  // namespace ixo_engine
