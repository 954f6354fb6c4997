// The site-preview store as the coordinator's reactions reach it; the services
// answer null while no store exists. UI thread.
#pragma once

#include "ixo_preferences.h"

namespace ixo_client {

class IxoSitePreviewStoreAccess {
 public:
  virtual ~IxoSitePreviewStoreAccess() = default;
  // A changed service flag drops or refreshes the affected entries.
  virtual void SetSettings(const SitePreviewSettings& settings) = 0;
};

}  // namespace ixo_client
