// A tab's back and forward entries outlive its page, as the engine's session
// keeps them: a closed tab reopens with them, and the session file holds them
// between runs. A tab given them back walks its Chromium page through them;
// a tab without a page takes them as its addresses behind and ahead.
#include <algorithm>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// The entries kept of a tab, nearest the one it shows, as the engine keeps a
// bounded history per tab; a file with more is not one of ours.
constexpr size_t kMaxEntries = 50;

// The kMaxEntries entries around the shown one.
void Bound(IxoStandInFramework::TabEntriesModel* e) {
  const size_t size = e->entries.size();
  if (size <= kMaxEntries) return;
  const size_t index = static_cast<size_t>(std::max(e->index, 0));
  const size_t first = std::min(index > kMaxEntries / 2 ? index - kMaxEntries / 2 : 0,
                                size - kMaxEntries);
  e->entries = std::vector<ChromiumHistoryEntry>(
      e->entries.begin() + static_cast<std::ptrdiff_t>(first),
      e->entries.begin() + static_cast<std::ptrdiff_t>(first + kMaxEntries));
  e->index = static_cast<int>(index - first);
}

std::string QuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + JsonQuote(items[i]);
  return out + "]";
}

}  // namespace

IxoStandInFramework::TabEntriesModel IxoStandInFramework::EntriesOf(const TabModel& t) const {
  TabEntriesModel out;
  if (chromium_ && chromium_->HasPage(t.id) &&
      chromium_->History(t.id, &out.entries, &out.index) && !out.entries.empty()) {
    Bound(&out);
    return out;
  }
  out.entries.clear();
  // Without a page, the addresses it was navigated through; nearest last.
  for (const std::string& url : t.back_urls) out.entries.push_back({0, url, url});
  out.index = static_cast<int>(out.entries.size());
  out.entries.push_back({0, t.url, t.title});
  for (auto it = t.forward_urls.rbegin(); it != t.forward_urls.rend(); ++it)
    out.entries.push_back({0, *it, *it});
  Bound(&out);
  return out;
}

void IxoStandInFramework::ExpectEntries(const TabEntriesModel& entries) {
  if (entries.entries.size() > 1) expected_entries_[next_tab_] = entries;
}

TabId IxoStandInFramework::AddTabWithEntries(WindowModel& w, const std::string& title,
                                             const std::string& url,
                                             const TabEntriesModel& entries) {
  ExpectEntries(entries);
  const TabId id = AddTab(w, title, url);
  expected_entries_.erase(id);
  if (TabModel* t = FindTab(w, id)) GivePagelessEntries(*t, entries);
  return id;
}

void IxoStandInFramework::ReopenClosedTab(WindowModel& w,
                                          const WindowModel::ClosedTabModel& closed) {
  const TabId id = AddTabWithEntries(w, closed.title, closed.url, closed.entries);
  // It comes back where it was scrolled to, as a browser's restore does.
  if (chromium_ && !closed.entries.entries.empty()) {
    const size_t shown = std::min(static_cast<size_t>(std::max(closed.entries.index, 0)),
                                  closed.entries.entries.size() - 1);
    chromium_->ScrollOnceLoaded(id, closed.entries.entries[shown].url, closed.scroll_x,
                                closed.scroll_y);
  }
  const size_t at = std::min(closed.index, w.tabs.size() - 1);
  auto it = std::find_if(w.tabs.begin(), w.tabs.end(),
                         [&](const TabModel& t) { return t.id == id; });
  if (it == w.tabs.end()) return;
  std::rotate(w.tabs.begin() + static_cast<std::ptrdiff_t>(at), it, it + 1);
  w.active = at;
}

void IxoStandInFramework::GivePagelessEntries(TabModel& t, const TabEntriesModel& entries) {
  const std::vector<ChromiumHistoryEntry>& e = entries.entries;
  if (!options_.pageless_history || (chromium_ && chromium_->HasPage(t.id)) || e.size() < 2 ||
      entries.index < 0 || static_cast<size_t>(entries.index) >= e.size()) {
    return;
  }
  const size_t at = static_cast<size_t>(entries.index);
  t.back_urls.clear();
  t.forward_urls.clear();
  for (size_t i = 0; i < at; ++i) t.back_urls.push_back(e[i].url);
  for (size_t i = e.size(); i-- > at + 1;) t.forward_urls.push_back(e[i].url);
  t.can_go_back = !t.back_urls.empty();
  t.can_go_forward = !t.forward_urls.empty();
}

std::string IxoStandInFramework::EntriesJson(const TabEntriesModel& entries) {
  std::vector<std::string> urls, titles;
  for (const ChromiumHistoryEntry& e : entries.entries) {
    urls.push_back(e.url);
    titles.push_back(e.title);
  }
  return "{\"index\":" + std::to_string(entries.index) + ",\"urls\":" + QuotedList(urls) +
         ",\"titles\":" + QuotedList(titles) + "}";
}

IxoStandInFramework::TabEntriesModel IxoStandInFramework::EntriesFromJson(
    const std::string& text) {
  TabEntriesModel out;
  std::string error;
  const std::optional<FlatJsonObject> object = ParseFlatJsonObject(text, &error);
  if (!object) return out;
  auto field = [&](const char* name, FlatJsonValue::Type type) -> const FlatJsonValue* {
    auto it = object->find(name);
    return it != object->end() && it->second.type == type ? &it->second : nullptr;
  };
  const FlatJsonValue* urls = field("urls", FlatJsonValue::Type::kStringArray);
  const FlatJsonValue* titles = field("titles", FlatJsonValue::Type::kStringArray);
  const FlatJsonValue* index = field("index", FlatJsonValue::Type::kNumber);
  if (!urls || !index || urls->texts.empty() || urls->texts.size() > kMaxEntries ||
      index->number < 0 || index->number >= static_cast<double>(urls->texts.size())) {
    return out;
  }
  for (size_t i = 0; i < urls->texts.size(); ++i) {
    const std::string title = titles && i < titles->texts.size() ? titles->texts[i] : "";
    out.entries.push_back({0, urls->texts[i], title});
  }
  out.index = static_cast<int>(index->number);
  return out;
}

}  // namespace ixo_engine
