// Page capture: a screenshot of the page a shell window shows, whole or a
// dragged area, over the engine's DevTools protocol. The result goes to the
// clipboard, to a toast whose action saves it and to the screenshot editor.
// At most one capture runs in the process; everything runs on the UI thread
// apart from one short-lived discovery thread per capture. Failures are
// short codes, returned at the start and recorded for the status later.
#pragma once

#include <functional>
#include <string>

#include "ixo_json_value.h"
#include "ixo_screenshot_geometry.h"

namespace ixo_client {

class IxoShellWindow;

inline constexpr int kCaptureModeFull = 0;
inline constexpr int kCaptureModeArea = 1;

// The page area in overlay pixels and the page's own measures in CSS pixels.
struct IxoScreenshotViewport {
  double left = 0, top = 0, width = 0, height = 0;
  double viewWidth = 0, viewHeight = 0;
  double scrollX = 0, scrollY = 0;
  double pageWidth = 0, pageHeight = 0;
};

// What the area overlay tells the capture that opened it.
class AreaSelectionHost {
 public:
  virtual ~AreaSelectionHost() = default;
  virtual void AreaScroll(double dx, double dy) = 0;
  // In CSS pixels of the document.
  virtual void AreaChosen(const RectD& area) = 0;
  virtual void AreaCancelled() = 0;
};

// False while a capture is running or awaits its release.
bool CanCapturePage(IxoShellWindow* window);
// "no_window", "no_tab" or "native_page" when the window's page cannot be captured.
bool CheckCapturePreconditions(IxoShellWindow* window, std::string* error);
// True when a capture was created; "busy" or a precondition code otherwise.
bool StartPageCapture(IxoShellWindow* window, int mode, const RectD* area, std::string* error);
bool StartPageCapture(IxoShellWindow* window, int mode);
// Closes the window's overlay and ends its capture at once, recorded "cancelled".
void CancelPageCaptureForWindow(IxoShellWindow* window);
// {"busy", "last", "area", "editor", "clipboard"}.
base::DictValue PageCaptureStatusJson();

// Where the captures' telemetry events go (module, event, properties); none
// while unset. The coordinator sets it for its life.
using PageCaptureTelemetry = std::function<void(const char*, const char*, base::DictValue)>;
void SetPageCaptureTelemetry(PageCaptureTelemetry track);
// Sends through the telemetry set above; nothing while none is set.
void TrackPageCaptureEvent(const char* module, const char* event, base::DictValue properties);

}  // namespace ixo_client
