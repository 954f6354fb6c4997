// Folio (save for later) as the coordinator's reactions reach it. UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

class IxoFolioAccess {
 public:
  virtual ~IxoFolioAccess() = default;
  // Re-sends the armed and enabled state to the companion extension (the
  // save-for-later settings changed).
  virtual void RebroadcastArmedState() = 0;
  // Opens the companion extension's "/triggers.html" in a tab.
  virtual void OpenTriggersPage() = 0;
  // Offered every extension message; true when Folio took it (and answered it).
  virtual bool HandleMessage(int64_t /*reply_handle*/, const std::string& /*sender*/,
                             const std::string& /*type*/, const std::string& /*payload*/) {
    return false;
  }
  // Whether the tab can be saved for later now, and the user's save of it.
  virtual bool CanSave(ixo_framework::TabId /*tab*/) { return false; }
  virtual void SaveTab(ixo_framework::TabId /*tab*/) {}
  // Opens the companion extension's library page in the active window.
  virtual void OpenLibrary() {}
};

class IxoStandInFolio final : public IxoFolioAccess {
 public:
  // Answers until the coordinator binds Folio's host (BindFolioHost): no
  // companion extension is reached, nothing to re-send.
  void RebroadcastArmedState() override {}
  void OpenTriggersPage() override {}
};

}  // namespace ixo_client
