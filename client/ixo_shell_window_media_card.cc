// The media card's pointer input as the shell window routes it. The card is
// drawn into the sidebar band the layout reserves; it has no window of its
// own, so the shell hands it what its press started.
#include <windowsx.h>

#include "ixo_json_reader.h"
#include "ixo_shell_window.h"

namespace ixo_client {

int MediaCardModeFromText(const std::string& text) {
  if (text == "alwaysCompact") return 2;
  if (text == "alwaysExpanded") return 1;
  return 0;
}

bool IxoShellWindow::HandleMediaCardInput(UINT msg, LPARAM lp, LRESULT* result) {
  IxoMediaCardAccess* card = media_card_.get();
  if (!card || !hwnd_) return false;
  switch (msg) {
    case WM_LBUTTONUP: {
      // A drag keeps its card even after the card stopped reserving a band.
      if (!card->IsDragging()) return false;
      IxoShellLayout layout;
      ComputeLayout(&layout, true);
      if (!card->OnMouseUp(layout.miniPlayer, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
        return false;
      }
      *result = 0;
      return true;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != hwnd_) card->OnCaptureLost();
      return false;
    default:
      return false;
  }
}

// Read by the window-layout verb.
base::DictValue IxoShellWindow::ComponentStatesJson() const {
  base::DictValue states;
  // A part's text that does not parse is left out.
  const std::string living = living_downloads_ ? living_downloads_->StateJson() : "[]";
  if (std::optional<base::Value> list = ParseJson(living, 0, 64); list && list->GetIfList()) {
    states.Set("livingDownloads", std::move(*list));
  }
  IxoShellLayout layout;
  ComputeLayout(&layout, true);
  const std::string card = media_card_ ? media_card_->StateJson(layout.miniPlayer) : "{}";
  if (std::optional<base::DictValue> dict = ParseJsonDict(card, 0, 64)) {
    states.Set("miniPlayer", std::move(*dict));
  }
  return states;
}

}  // namespace ixo_client
