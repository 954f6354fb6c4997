// What UI Automation sees of a shell window: its painted clickable
// rectangles (the sidebar's items and the shell's own buttons), served by the
// toolkit's provider like any custom-painted window, and the item that has
// the keyboard focus. Owned by its shell window, which outlives it; answers
// nothing before the window exists. UI thread only.
#pragma once

#include "ixo_window.h"

#include <vector>

namespace ixo_client {

class IxoShellAutomationHost final : public IxoWindow {
 public:
  IxoShellAutomationHost() = default;
  ~IxoShellAutomationHost() override;

  // The window and the list it answers for; `rects` outlives this.
  void Attach(HWND shell, const std::vector<HitRect>* rects);
  // The list changed: a new generation, and the provider looks again.
  void NoteHitRectsChanged();
  // The focused entry (-1: none); `raise` sends the focus event.
  void NotifyFocus(int index, bool raise);
  // The provider of the window is let go (the window is being destroyed).
  void Release();

  HWND Hwnd() const override;
  const std::vector<HitRect>& HitRects() const override;
  int HitRectGeneration() const override { return generation_; }
  int HitTest(POINT point) const override;
  // A press and release at the entry's centre; false without the window or
  // the entry.
  bool InvokeHitRect(int index) override;
  void Paint(HDC, const RECT&) override {}  // An invisible window: nothing to draw.

 private:
  HWND shell_ = nullptr;
  const std::vector<HitRect>* rects_ = nullptr;  // Not owned.
  std::vector<HitRect> empty_;
  int generation_ = 0;
};

}  // namespace ixo_client
