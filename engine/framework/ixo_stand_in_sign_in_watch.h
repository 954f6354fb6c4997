// Which navigations of the stand-in's pages are the client's sign-in
// redirect. The client opens the identity service's authorization request in
// a page; its redirect_uri is the address the client waits for. From then on
// a navigation to that address (scheme, host, port and path, any query) is
// handed to the client instead of being loaded, until the client takes one.
// Any other address loads as before. UI thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ixo_engine {

class SignInRedirectWatch {
 public:
  // A URL split the way the watch compares it: scheme and host in lower
  // case, the port spelled out ("" for a scheme's default), the path as
  // written ("/" when empty).
  struct Address {
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;
    bool web() const { return scheme == "http" || scheme == "https"; }
  };

  // False for text that is no absolute URL, or one with a user part.
  static bool Split(const std::string& url, Address* out);

  // A page is going to `url`: an authorization request (response_type and
  // redirect_uri in its query) makes its redirect_uri awaited. True when
  // what is awaited changed.
  bool NoteNavigation(const std::string& url);
  // `url` goes to an awaited address.
  bool Awaits(const std::string& url) const;
  // The client took `url`: its address is no longer awaited. True when
  // what is awaited changed.
  bool Taken(const std::string& url);
  bool active() const { return !awaited_.empty(); }

  // The request patterns of the browser's Fetch domain that pause what may
  // lead to an awaited address: the identity services' documents at their
  // answers (a redirect's Location is read there) and the awaited web
  // addresses before they are asked for. A JSON array; "[]" when idle.
  std::string FetchPatterns() const;

  // Where a paused answer sends the page: the Location of a redirect,
  // resolved against `request_url`; "" when it is no redirect.
  static std::string RedirectTarget(const std::string& request_url, int status,
                                    const std::string& location);

 private:
  struct Awaited {
    Address callback;
    std::string provider_origin;  // "https://host:port" of the authorization request
  };
  static bool Same(const Address& awaited, const Address& candidate);
  static constexpr size_t kMostAwaited = 8;
  std::vector<Awaited> awaited_;
};

}  // namespace ixo_engine
