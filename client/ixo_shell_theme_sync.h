// The shell window's colours as the engine and the product's web pages get
// them: the five-colour record of each hosted engine window and the theme
// message of each window and its side surfaces. Both are cached per engine
// window so an unchanged value is never sent twice. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ixo_framework.h"
#include "ixo_theme.h"

namespace ixo_client {

// "#rrggbb" in lower case from a COLORREF.
std::string ThemeColorText(COLORREF color);

// The compact theme message text for `windowId` (written as a double).
std::string ThemeJsonFor(const IxoPalette& palette, int64_t windowId);

// Where the window's backdrop is sampled: just above the content's bottom edge.
double ThemeSampleT(int contentBottom, int clientHeight, int dpi);

// Backdrop, hairline, accent, reserved, base as ARGB.
ixo_framework::WindowColors WindowColorsFor(const IxoPalette& palette, double t,
                                            bool translucentBackdrop, bool highContrast);

class IxoThemeSyncCache {
 public:
  // Each sends only when the value differs from the last one sent to `window`;
  // true when it sent.
  bool PushColors(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                  const ixo_framework::WindowColors& colors);
  bool PushTheme(ixo_framework::IxoFramework* framework, ixo_framework::WindowId window,
                 const std::string& json);

 private:
  std::map<ixo_framework::WindowId, ixo_framework::WindowColors> colors_;
  std::map<ixo_framework::WindowId, std::string> themes_;
};

}  // namespace ixo_client
