// The history page's automation: its state as the automation verb reads it,
// and the actions the verb drives through the page's own operations.
#include "ixo_history_page.h"

#include <algorithm>

#include "ixo_history_page_internal.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using namespace history_page;

namespace {

// Gives automation a view of the history page as one dictionary, and drives the page by action
// name. AutomationState copies the page's fields and walks the rows once, building the row list
// and the counts per kind together; it changes nothing. RunAutomationAction writes the filter
// fields or the selection, then calls the page operations that the pointer, key and menu handlers
// use too. Its result tells whether the request was accepted, not whether a load went well: a
// caller reads that from "loading" and "loadFailed" in the next state.
constexpr const char* kKindNames[5] = {"day", "visit", "group", "groupVisit", "archive"};

}  // namespace

base::DictValue IxoHistoryPage::AutomationState() const {
  base::DictValue s;
  s.Set("mounted", Hwnd() != nullptr && IsVisible());
  // A dictionary number is a double, exact up to 2^53. Window handles have 32 significant bits, so
  // the value survives the trip.
  s.Set("hwnd", static_cast<double>(reinterpret_cast<uintptr_t>(Hwnd())));
  s.Set("tab", tab_ == 1 ? "archives" : "visits");
  s.Set("profileId", CurrentProfileId());
  s.Set("unavailable", !Usable());
  s.Set("keyword", Narrow(keyword_));
  s.Set("host", host_);
  s.Set("hostInvalid", hostInvalid_);
  // The clamp keeps the index inside the five names, so a range of 7 would be reported as "custom"
  // instead of reading past the table.
  s.Set("range", kRangeNames[std::clamp(range_, 0, 4)]);
  s.Set("grouped", grouped_);
  s.Set("source", source_);
  s.Set("loading", loading_);
  s.Set("loadFailed", loadFailed_);
  s.Set("nextCursor", nextCursor_);
  s.Set("queryBegin", queryBegin_);
  s.Set("queryEnd", queryEnd_);
  s.Set("message", Narrow(message_));
  s.Set("newActivity", newActivity_);
  base::ListValue rows;
  int counts[5] = {};
  for (const IxoHistoryRow& row : rows_) {
    // The kind indexes both the name table and the counts, so a value outside 0 to 4 must be
    // dropped before either is touched.
    if (row.kind < 0 || row.kind > 4) continue;
    base::DictValue r;
    r.Set("kind", kKindNames[row.kind]);
    r.Set("selected", selection_.count(row.Key()) > 0);
    switch (row.kind) {
      case kHistoryRowDay:
        r.Set("label", Narrow(row.dayLabel));
        r.Set("day", row.day);
        break;
      case kHistoryRowVisit:
      case kHistoryRowGroupVisit:
        r.Set("id", row.visit.id);
        r.Set("url", row.visit.url);
        r.Set("title", row.visit.title);
        r.Set("time", row.visit.time);
        break;
      case kHistoryRowGroup:
        r.Set("id", row.group.id);
        r.Set("url", row.group.latest.url);
        r.Set("count", row.group.count);
        break;
      case kHistoryRowArchive: {
        r.Set("id", row.archive.id);
        r.Set("spaceId", row.archive.spaceId);
        r.Set("fromKiosk", row.archive.fromKiosk);
        base::ListValue urls;
        for (const IxoTabArchiveMember& m : row.archive.members) urls.Append(m.url);
        r.Set("urls", std::move(urls));
        r.Set("splitLayout", row.archive.splitLayout);
        break;
      }
    }
    ++counts[row.kind];
    rows.Append(std::move(r));
  }
  s.Set("rows", std::move(rows));
  // Visits inside an opened group count as visits too: three plain visits and a group opened to
  // two give visitRows 5 and groupRows 1.
  s.Set("visitRows", counts[kHistoryRowVisit] + counts[kHistoryRowGroupVisit]);
  s.Set("groupRows", counts[kHistoryRowGroup]);
  s.Set("archiveRows", counts[kHistoryRowArchive]);
  s.Set("dayRows", counts[kHistoryRowDay]);
  // Counts keys, not rows. The "select" action stores ids without looking for a row, so this can
  // exceed the number of rows marked selected.
  s.Set("selectedCount", static_cast<int>(selection_.size()));
  base::DictValue context;
  context.Set("open", contextOpen_);
  context.Set("anchor", contextAnchor_.id);
  context.Set("newer", static_cast<int>(newerVisits_.size()));
  context.Set("older", static_cast<int>(olderVisits_.size()));
  s.Set("context", std::move(context));
  return s;
}

bool IxoHistoryPage::RunAutomationAction(const std::string& action, const base::DictValue& payload,
                                         std::string* error) {
  // Returns false so that a branch can report its code and leave in one statement; the caller may
  // pass no error string.
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  // A missing key or a value that is not a string reads as empty. "restore" without a spaceId thus
  // makes the same call as the row menu's restore entry.
  auto text = [&payload](const char* key) {
    const std::string* s = payload.FindString(key);
    return s ? *s : std::string();
  };
  if (action == "open") {
    OpenSelection();
  } else if (action == "refresh") {
    Reload();
  } else if (action == "restore") {
    RestoreSelection(text("spaceId"));
  } else if (action == "filter") {
    bool fieldsSet = false;
    if (const std::string* k = payload.FindString("keyword")) {
      keyword_ = Wide(*k);
      if (search_.hwnd) SetWindowTextW(search_.hwnd, keyword_.c_str());
      fieldsSet = true;
    }
    if (const std::string* h = payload.FindString("host")) {
      websiteText_ = Wide(*h);
      if (website_.hwnd) SetWindowTextW(website_.hwnd, websiteText_.c_str());
      // Empty text means no host filter. Text that normalizes to nothing is marked invalid
      // instead, so that a mistyped host can be told from no host.
      host_ = websiteText_.empty() ? std::string() : IxoHistoryService::Instance().NormalizeHost(*h);
      hostInvalid_ = !websiteText_.empty() && host_.empty();
      fieldsSet = true;
    }
    // A refused filter reloads nothing, also not once the fields' change
    // notices, started by the texts set above, would have come due.
    auto refuse = [&] {
      if (fieldsSet) StopFieldsTimer();
      return fail("invalid_payload");
    };
    if (const std::string* r = payload.FindString("range")) {
      int value = -1;
      // Looks through the first four names, as "custom" needs two dates as well. "week" gives 3,
      // "custom" gives 4 below, and an unknown name stays at -1 and is refused.
      for (int i = 0; i < 4; ++i) {
        if (*r == kRangeNames[i]) value = i;
      }
      if (*r == "custom") {
        double b = 0, e = 0;
        if (!ParseHistoryDate(Wide(text("begin")), &b)) return refuse();
        customBegin_ = b;
        if (!ParseHistoryDate(Wide(text("end")), &e)) return refuse();
        customEnd_ = e;
        value = 4;
      }
      if (value < 0) return refuse();
      range_ = value;
    }
    // A key that is absent or of another type leaves its filter as it was.
    if (const std::optional<bool> g = payload.FindBool("grouped")) grouped_ = *g;
    if (const std::string* s = payload.FindString("source")) source_ = *s;
    // Setting the field texts above has started the debounce timer. Without this stop the fields
    // would be committed a second time after the reload below.
    StopFieldsTimer();
    selection_.clear();
    Layout();
    Reload();
  } else if (action == "select") {
    const std::optional<bool> all = payload.FindBool("all");
    if (all && *all) {
      SelectAll();
      return true;
    }
    // The list replaces the selection, so a payload without "ids" clears it. The ids are compared
    // with row keys elsewhere, and those past kSelectionLimit are dropped.
    selection_.clear();
    if (const base::ListValue* ids = payload.FindList("ids")) {
      for (const base::Value& v : *ids) {
        const std::string* id = v.GetIfString();
        if (id && selection_.size() < kSelectionLimit) selection_.insert(*id);
      }
    }
    Layout();
    BuildHitRects();
    Invalidate();
  } else if (action == "delete") {
    // The header button, the Delete key and the row menu pass true here; automation passes false.
    DeleteSelection(false);
  } else if (action == "clear") {
    const std::optional<int> period = payload.FindInt("period");
    const std::optional<bool> siteData = payload.FindBool("includeSiteData");
    // A missing period counts as 0 and missing site data as false.
    ClearHistory(period ? *period : 0, siteData && *siteData);
  } else if (action == "expand") {
    ExpandGroup(text("groupId"));
  } else if (action == "context") {
    const std::string id = text("visitId");
    for (const IxoHistoryRow& row : rows_) {
      // A day header's empty key names no visit to centre the view on.
      if (row.kind == kHistoryRowArchive || row.kind == kHistoryRowDay || row.Key() != id) continue;
      OpenContext(row.visit);
      // Leaves at once, so the loop does not go on over rows_ after the page has been changed.
      return true;
    }
    return fail("unknown_visit");
  } else if (action == "closeContext") {
    CloseContext();
  } else {
    return fail("invalid_payload");
  }
  return true;
}

}  // namespace ixo_client
