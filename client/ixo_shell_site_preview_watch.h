// What a shell window asks of the site-preview store (which sites of its
// sidebar to keep fresh, whether a URL has a preview service, the preview
// state of a URL), behind a small interface so the store can stand in for
// tests. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_preview_hosts.h"

namespace ixo_client {

struct SitePreviewSite {
  std::string profile;
  std::string url;
  bool operator==(const SitePreviewSite&) const = default;
};

class IxoShellSitePreviewStore {
 public:
  // True when a preview service covers the URL for the browser.
  virtual bool ServesUrl(const std::string& url, int64_t browserId) = 0;
  // Replaces the sites watched for the browser.
  virtual void Watch(int64_t browserId, const std::vector<SitePreviewSite>& sites) = 0;
  virtual void Unwatch(int64_t browserId) = 0;
  // The page of the URL was left in the profile: its preview may be refreshed.
  virtual void NotePageLeft(const std::string& url, const std::string& profile) = 0;
  // 0 none, otherwise the store's state of the URL's preview.
  virtual int State(const std::string& url, const std::string& profile) = 0;
  virtual bool Enabled() = 0;
  // The browser's window came to the front.
  virtual void WindowActivated(int64_t /*browserId*/) {}
  // The sidebar text of the URL's activity; empty for none.
  virtual std::wstring ActivityLabel(const std::string& /*url*/, const std::string& /*profile*/) {
    return {};
  }
  // Fetches the preview the card asked for and has not got yet.
  virtual void Request(const SitePreviewRequest& request, int64_t browserId) = 0;

 protected:
  ~IxoShellSitePreviewStore() = default;
};

}  // namespace ixo_client
