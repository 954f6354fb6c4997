// The create-Space surfaces as the Spaces strip reaches them: the inline panel
// it hosts over the sidebar, and the flyout and standalone window it opens when
// the sidebar has no room. UI thread only.
#pragma once

#include "ixo_new_space_request.h"
#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ixo_client {

class IxoHostedShell;

// The inline create-Space panel; owned by the strip that created it.
class IxoCreateSpacePanelAccess {
 public:
  virtual ~IxoCreateSpacePanelAccess() = default;
  virtual void Show(const RECT& bounds, const std::string& profileId,
                    const std::string& currentThemeId, int32_t saturation) = 0;
  virtual void Hide(bool animate) = 0;
  virtual void SetBounds(const RECT& bounds) = 0;
  virtual void FocusNameField() = 0;
  virtual void SelectProfile(const std::string& profileId) = 0;
  virtual void RefreshColors() = 0;
};

class IxoCreateSpaceSurfaces {
 public:
  virtual ~IxoCreateSpaceSurfaces() = default;
  // Null when no panel can be made; `owner` is the shell window.
  virtual std::unique_ptr<IxoCreateSpacePanelAccess> CreatePanel(IxoHostedShell* owner) = 0;
  virtual void ShowFlyout(IxoHostedShell* owner, const RECT& anchor, const std::string& profileId,
                          const std::string& currentThemeId, int32_t saturation) = 0;
  virtual void OpenWindow(IxoHostedShell* owner, const std::string& profileId,
                          const std::string& currentThemeId, int32_t saturation) = 0;
};

}  // namespace ixo_client
