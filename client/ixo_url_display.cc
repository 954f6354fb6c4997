#include "ixo_url_display.h"

#include "ixo_new_tab_url.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string HostForGroupName(std::string_view url) {
  if (url.size() > 16 && StartsWith(url, "chrome-extension:")) return {};
  const size_t scheme = url.find("://");
  if (url.size() <= 2 || scheme == std::string_view::npos) return std::string(url);
  size_t start = scheme + 3;
  const size_t authority_end = url.find_first_of("/?#", start);
  const size_t at = url.find('@', start);
  if (at != std::string_view::npos && (authority_end == std::string_view::npos || at < authority_end)) {
    start = at + 1;
  }
  const size_t host_end = url.find_first_of(":/?#", start);
  std::string_view host = url.substr(start, host_end == std::string_view::npos
                                                 ? std::string_view::npos
                                                 : host_end - start);
  if (StartsWith(host, "www.")) host.remove_prefix(4);
  return std::string(host);
}

bool IsReaderCandidateUrl(std::string_view url) {
  if (url.empty() || IsNewTabPageUrl(url)) return false;
  if (StartsWith(url, "chrome://conversation") || StartsWith(url, "ixo://skills") ||
      StartsWith(url, "chrome://skills")) {
    return false;
  }
  std::string_view rest = url.substr(0, url.find_first_of("?#"));
  const size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) return true;
  std::string extension(rest.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension != "pdf";
}

std::wstring DisplaySchemeUrl(const std::wstring& url) {
  static constexpr std::wstring_view kEngine = L"chrome://";
  if (url.compare(0, kEngine.size(), kEngine) != 0) return url;
  return L"ixo://" + url.substr(kEngine.size());
}

void HoverUrlText(std::wstring* url, bool* urlFlag) {
  const std::string u = WideToUtf8(*url);
  if (u == "about:blank" || u == "chrome://newtab/" || u == "chrome://new-tab-page/") url->clear();
  if ((u.size() >= 18 && StartsWith(u, "chrome://bookmarks")) ||
      (u.size() >= 15 && StartsWith(u, "ixo://bookmarks"))) {
    *urlFlag = false;
  }
  *url = DisplaySchemeUrl(*url);
}

}  // namespace ixo_client
