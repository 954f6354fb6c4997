#include "ixo_stand_in_sign_in_watch.h"

#include <algorithm>

#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The raw value of `name` in the URL's query; false without one.
bool QueryParameter(const std::string& url, const std::string& name, std::string* value) {
  const size_t query = url.find('?');
  if (query == std::string::npos) return false;
  const size_t end = std::min(url.find('#', query), url.size());
  for (size_t at = query + 1; at < end;) {
    size_t next = url.find('&', at);
    if (next == std::string::npos || next > end) next = end;
    const std::string pair = url.substr(at, next - at);
    const size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      *value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
      return true;
    }
    at = next + 1;
  }
  return false;
}

// Addresses a page can never be redirected away from the web to.
bool PageScheme(const std::string& scheme) {
  static const char* const kSchemes[] = {"javascript", "data",   "file",     "about",
                                         "blob",       "chrome", "devtools", "chrome-error"};
  return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](const char* s) { return scheme == s; });
}

std::string Spelled(const SignInRedirectWatch::Address& a) {
  return a.scheme + "://" + a.host + (a.port.empty() ? "" : ":" + a.port);
}

// The browser's URL patterns know '*' and '?' as wildcards, '\' escapes.
std::string PatternText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

bool SignInRedirectWatch::Split(const std::string& url, Address* out) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  Address a;
  a.scheme = Lower(url.substr(0, colon));
  const bool scheme_ok = std::all_of(a.scheme.begin(), a.scheme.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
  if (!scheme_ok || !(a.scheme[0] >= 'a' && a.scheme[0] <= 'z')) return false;
  size_t at = colon + 1;
  if (url.compare(at, 2, "//") == 0) {
    at += 2;
    const size_t end = std::min(url.find_first_of("/?#", at), url.size());
    const std::string authority = url.substr(at, end - at);
    if (authority.find('@') != std::string::npos) return false;
    const size_t bracket = authority.rfind(']');
    const size_t port = authority.rfind(':');
    if (port != std::string::npos && (bracket == std::string::npos || port > bracket)) {
      a.host = Lower(authority.substr(0, port));
      a.port = authority.substr(port + 1);
      if (!std::all_of(a.port.begin(), a.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    } else {
      a.host = Lower(authority);
    }
    if ((a.scheme == "http" && a.port == "80") || (a.scheme == "https" && a.port == "443"))
      a.port.clear();
    at = end;
  }
  if (a.web() && a.host.empty()) return false;
  const size_t path_end = std::min(url.find_first_of("?#", at), url.size());
  a.path = url.substr(at, path_end - at);
  if (a.path.empty()) a.path = "/";
  *out = std::move(a);
  return true;
}

bool SignInRedirectWatch::Same(const Address& awaited, const Address& candidate) {
  if (awaited.scheme != candidate.scheme || awaited.host != candidate.host ||
      awaited.port != candidate.port)
    return false;
  // The awaited path, or one under it.
  const std::string& path = awaited.path;
  if (candidate.path.compare(0, path.size(), path) != 0) return false;
  return candidate.path.size() == path.size() || path.back() == '/' ||
         candidate.path[path.size()] == '/';
}

bool SignInRedirectWatch::NoteNavigation(const std::string& url) {
  std::string response_type;
  std::string redirect;
  if (!QueryParameter(url, "response_type", &response_type) ||
      !QueryParameter(url, "redirect_uri", &redirect))
    return false;
  Address provider;
  Awaited awaited;
  if (!Split(url, &provider) || !provider.web() ||
      !Split(PercentDecode(redirect), &awaited.callback) || PageScheme(awaited.callback.scheme))
    return false;
  awaited.provider_origin = Spelled(provider);
  for (const Awaited& a : awaited_) {
    if (a.provider_origin == awaited.provider_origin && Same(a.callback, awaited.callback) &&
        a.callback.path == awaited.callback.path)
      return false;
  }
  awaited_.push_back(std::move(awaited));
  // A page that keeps asking for other addresses cannot grow the list.
  if (awaited_.size() > kMostAwaited) awaited_.erase(awaited_.begin());
  return true;
}

bool SignInRedirectWatch::Awaits(const std::string& url) const {
  Address candidate;
  if (!Split(url, &candidate)) return false;
  return std::any_of(awaited_.begin(), awaited_.end(),
                     [&](const Awaited& a) { return Same(a.callback, candidate); });
}

bool SignInRedirectWatch::Taken(const std::string& url) {
  Address candidate;
  if (!Split(url, &candidate)) return false;
  const size_t before = awaited_.size();
  awaited_.erase(std::remove_if(awaited_.begin(), awaited_.end(),
                                [&](const Awaited& a) { return Same(a.callback, candidate); }),
                 awaited_.end());
  return awaited_.size() != before;
}

std::string SignInRedirectWatch::FetchPatterns() const {
  std::vector<std::string> patterns;
  auto add = [&](const std::string& url_pattern, const char* stage) {
    const std::string pattern = "{\"urlPattern\":" + JsonQuote(url_pattern) +
                                ",\"resourceType\":\"Document\",\"requestStage\":\"" + stage +
                                "\"}";
    if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end())
      patterns.push_back(pattern);
  };
  for (const Awaited& a : awaited_) {
    add(PatternText(a.provider_origin) + "/*", "Response");
    // Other schemes never reach the network; the browser leaves such a
    // navigation undone by itself, and its start is seen instead.
    if (a.callback.web()) add(PatternText(Spelled(a.callback) + a.callback.path) + "*", "Request");
  }
  std::string out = "[";
  for (const std::string& p : patterns) out += (out.size() > 1 ? "," : "") + p;
  return out + "]";
}

std::string SignInRedirectWatch::RedirectTarget(const std::string& request_url, int status,
                                                const std::string& location) {
  if (status < 300 || status > 399 || location.empty()) return std::string();
  Address request;
  if (!Split(request_url, &request)) return std::string();
  if (location.rfind("//", 0) == 0) return request.scheme + ":" + location;
  if (location[0] == '/') return Spelled(request) + location;
  Address absolute;
  return Split(location, &absolute) ? location : std::string();
}

}  // namespace ixo_engine
