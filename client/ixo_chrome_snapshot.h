// What a shell window's chrome shows, as signature texts with rectangles, and
// the plan of which rectangles to repaint after a model change. Values owned by
// their callers; pure functions except InvalidateChromePlan (UI thread of the
// window it invalidates). Nothing fails.
#pragma once

#include "ixo_shell_layout.h"
#include "ixo_windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

struct ChromeSnapshotEntry {
  std::string signature;
  RECT rect{};
};

struct ChromeSnapshot {
  std::vector<ChromeSnapshotEntry> rows;   // sidebar items, in the view's order
  std::vector<ChromeSnapshotEntry> strip;  // strip items, then the strip itself
  std::wstring addressText;
  // The rest of what the toolbar row draws (page title, busy mark, agent
  // pill); it repaints as the address does.
  std::string header;
  // Everything else the chrome draws from the window's state (avatar,
  // extension icons, site and menu cues); a change repaints the whole window.
  std::string chrome;
  bool backEnabled = false;
  bool forwardEnabled = false;
  bool toolbarFlag = false;
  int64_t hoverId = -1;
  bool hover = false;
  ShellLayoutInput input;
};

// 32-bit FNV-1a: image bytes enter signatures as this hash.
uint32_t Fnv1a32(const void* data, size_t size);

// Builds a signature text; every drawn value goes in, separated so that
// neighbouring values cannot run together.
class ChromeSignature {
 public:
  ChromeSignature& Text(std::string_view text);
  ChromeSignature& Number(int64_t value);
  ChromeSignature& Hash(const void* data, size_t size);
  ChromeSignature& Rect(const RECT& rect);
  // Appends `letter` only when `on`.
  ChromeSignature& Flag(char letter, bool on);
  const std::string& str() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

struct ChromeInvalidation {
  bool whole = false;            // repaint the whole client area
  bool relayoutAddress = false;  // lay the address field out again
  std::vector<RECT> rects;       // each non-empty, repainted without erasing
};

// Compares two snapshots of one window; `layout` is the window's layout now.
// `floatingSidebar` marks the floating sidebar's snapshots, whose chrome is the
// title band.
ChromeInvalidation PlanChromeInvalidation(const ChromeSnapshot& previous,
                                          const ChromeSnapshot& fresh,
                                          const IxoShellLayout& layout, bool floatingSidebar);

// InvalidateRect without erasing for each planned rectangle (or the client).
void InvalidateChromePlan(HWND window, const ChromeInvalidation& plan);

}  // namespace ixo_client
