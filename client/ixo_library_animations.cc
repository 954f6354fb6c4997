#include "ixo_library_animations.h"

#include <algorithm>

#include "ixo_animator.h"
#include "ixo_library_motion.h"
#include "ixo_library_overlay.h"

namespace ixo_client {
namespace {

// The overlay may be gone by the next frame (its shell window closed).
bool Live(LibraryOverlay* overlay) {
  if (overlay == ActiveLibraryOverlay()) return true;
  const std::vector<LibraryOverlay*>& closing = ClosingLibraryOverlays();
  return std::find(closing.begin(), closing.end(), overlay) != closing.end();
}

void SetScrim(LibraryOverlay* overlay, double opacity) {
  if (LibraryScrim* scrim = overlay->scrim()) {
    scrim->set_opacity(opacity);
    scrim->OnLayeredPaint();
  }
}

}  // namespace

bool StartLibraryOpenAnimation(LibraryOverlay* overlay) {
  if (!overlay || !overlay->scrim() || !overlay->scrim()->Hwnd()) return false;
  SetScrim(overlay, 0);
  const int id = IxoAnimator::Current().Start(
      overlay->scrim()->Hwnd(), kLibraryOpenMs, kEaseOut,
      [overlay](double t, RECT*) {
        if (!Live(overlay)) return;
        SetScrim(overlay, LibraryOpeningScrimOpacity(t));
        if (!overlay->view()) return;
        // Aimed afresh each frame: the shell window may be resized meanwhile.
        RECT scrim{}, view{}, zoom{};
        overlay->TargetBounds(&scrim, &view);
        overlay->ZoomRect(&zoom, view, t);
        overlay->ApplyViewRect(zoom, /*animating=*/true);
      },
      [overlay] {
        if (!Live(overlay)) return;
        overlay->set_animation_id(0);
        SetScrim(overlay, 1);
        LibraryView* view = overlay->view();
        if (!view) return;
        RECT scrim{}, target{};
        overlay->TargetBounds(&scrim, &target);
        overlay->ApplyViewRect(target, /*animating=*/false);
        view->Show();
        view->FocusIfForeground();
        PostMessageW(view->Hwnd(), kMsgLibraryFocus, 0, 0);
        view->StartViewTimer();
      });
  overlay->set_animation_id(id);
  return id != 0;
}

bool StartLibraryCloseAnimation(LibraryOverlay* overlay, const RECT& from) {
  if (!overlay || !overlay->scrim() || !overlay->scrim()->Hwnd()) return false;
  const int id = IxoAnimator::Current().Start(
      overlay->scrim()->Hwnd(), kLibraryCloseMs, kEaseIn,
      [overlay, from](double t, RECT*) {
        if (!Live(overlay)) return;
        SetScrim(overlay, LibraryClosingScrimOpacity(t));
        if (!overlay->view()) return;
        RECT zoom{};
        overlay->ZoomRect(&zoom, from, 1.0 - t);
        overlay->ApplyViewRect(zoom, /*animating=*/true);
      },
      [overlay] {
        if (!Live(overlay)) return;
        overlay->set_animation_id(0);
        overlay->Destroy();
      });
  overlay->set_animation_id(id);
  return id != 0;
}

}  // namespace ixo_client
