#include "ixo_internal_pages.h"

#include "ixo_i18n.h"
#include "ixo_new_tab_url.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The prefix alone, or followed by "/", "?" or "#".
bool IsPageOf(std::string_view url, std::string_view prefix) {
  if (!StartsWith(url, prefix)) return false;
  if (url.size() == prefix.size()) return true;
  const char next = url[prefix.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace

bool IsBookmarksUrl(std::string_view url) {
  return StartsWith(url, "chrome://bookmarks") || StartsWith(url, "ixo://bookmarks");
}

const char* BookmarkManagerUrl() { return "chrome://bookmarks/"; }

bool IsHistoryUrl(std::string_view url) {
  return IsPageOf(url, "chrome://history") || IsPageOf(url, "ixo://history");
}

bool IsArchivedHistoryUrl(std::string_view url) {
  return IsHistoryUrl(url) && url.find("://history/archived") != std::string_view::npos;
}

std::string InternalPageTitle(std::string_view title, std::string_view url,
                              std::string_view fallback_url) {
  if (IsBookmarksUrl(url)) return "Bookmarks";
  if (IsHistoryUrl(url)) return WideToUtf8(I18nString("history.tab.title"));
  std::string s = !title.empty() ? std::string(title)
                                 : UrlDisplayText(!url.empty() ? url : fallback_url);
  if (StartsWith(s, "chrome://")) s = "ixo://" + s.substr(9);
  return s;
}

std::string UrlDisplayText(std::string_view url) {
  if (url.empty()) return {};
  if (IsNewTabPageUrl(url)) return WideToUtf8(I18nString("app.newTab"));
  const size_t cut = url.find_first_of("?#");
  const std::string_view head = url.substr(0, cut);
  const std::string_view tail = cut == std::string_view::npos ? std::string_view() : url.substr(cut);
  if (head.size() > 4 && StartsWith(head, "file:")) {
    // A file shows its name as it is written, "%20" included.
    const size_t slash = head.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? head : head.substr(slash + 1);
    return std::string(name.empty() ? url : name);
  }
  std::string out(head);
  const size_t scheme_end = head.size() > 2 ? head.find("://") : std::string_view::npos;
  if (scheme_end != std::string_view::npos) {
    const std::string_view scheme = head.substr(0, scheme_end);
    std::string rest(head.substr(scheme_end + 3));
    // A host followed only by "/" loses the slash.
    if (tail.empty() && !rest.empty() && rest.find('/') == rest.size() - 1) rest.pop_back();
    if (scheme == "https" || scheme == "http") {
      if (rest.size() > 3 && StartsWith(rest, "www.")) rest.erase(0, 4);
      out = rest;
    } else {
      out = std::string(scheme) + "://" + rest;
    }
  }
  out += tail;
  std::string spaced;
  spaced.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "%20") == 0) {
      spaced.push_back(' ');
      i += 2;
    } else {
      spaced.push_back(out[i]);
    }
  }
  return spaced;
}

}  // namespace ixo_client
