// The pair of rectangles a shell window keeps current for its presented
// engine window: where the engine window sits and where the shell around it
// sits, so a later window of that size opens where this one was.
#include <algorithm>

#include "ixo_preferences.h"
#include "ixo_shell_window.h"

namespace ixo_client {

SIZE ScaleCreatedWindowSize(const RECT& window, int from_dpi, int to_dpi, const RECT& work) {
  SIZE size{window.right - window.left, window.bottom - window.top};
  if (from_dpi <= 0 || to_dpi <= 0) return size;
  size.cx = MulDiv(size.cx, to_dpi, from_dpi);
  size.cy = MulDiv(size.cy, to_dpi, from_dpi);
  // It grows right and down from where it stands, at most to the work area's edge.
  size.cx = std::min<LONG>(size.cx, std::max<LONG>(work.right - window.left, 0));
  size.cy = std::min<LONG>(size.cy, std::max<LONG>(work.bottom - window.top, 0));
  return size;
}

void IxoShellWindow::RememberPlacement() {
  if (in_size_move_ || params_.agent || !params_.preferences || !hwnd_) return;
  HWND engine = host_.presented_handle();
  if (!engine || !IsWindow(engine) || !IsWindowVisible(hwnd_) || IsIconic(hwnd_) ||
      IsZoomed(hwnd_) || host_.window_fullscreen()) {
    return;
  }
  // The incoming window of a running slide is not where it will rest.
  if (IsSlideActive() && engine == slide_new_browser_) return;
  RECT engine_rect{}, shell_rect{};
  if (!GetWindowRect(engine, &engine_rect) || !GetWindowRect(hwnd_, &shell_rect)) return;
  RECT& previous = placement_by_engine_window_[engine];
  params_.preferences->RememberShellFrame(previous, engine_rect, shell_rect);
  previous = engine_rect;
}

}  // namespace ixo_client
