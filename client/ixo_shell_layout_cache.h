// Live geometry of a shell window on top of the pure calculator: a per-window
// cache that recomputes only when the layout input changes by value, the
// sidecar pane carved out of the page, and the page-icon rule. UI thread of
// the owning window; the window owns the cache. Nothing fails.
#pragma once

#include "ixo_shell_layout.h"

namespace ixo_client {

class IxoShellLayoutCache {
 public:
  IxoShellLayoutCache() = default;
  IxoShellLayoutCache(const IxoShellLayoutCache&) = delete;
  IxoShellLayoutCache& operator=(const IxoShellLayoutCache&) = delete;

  // The calculator's layout for `input`, computed again only when `input`
  // differs from the cached one field by field.
  const IxoShellLayout& Get(const ShellLayoutInput& input);

  int computations_for_testing() const { return computations_; }

 private:
  bool valid_ = false;
  ShellLayoutInput input_;
  IxoShellLayout layout_;
  int computations_ = 0;
};

// The sidecar pane: open flag and its width in DIP, already resolved from the
// window's own width or the preference (400 when neither gives one).
struct ShellSidecarState {
  bool open = false;
  // 0 in the window itself: its dragged width, else the stored one, applies.
  int widthDip = 0;
};

// What decides whether the page icon is shown in the address field.
struct ShellPageIconState {
  bool incognito = false;  // incognito window or incognito Space
  bool securityKnown = false;
  bool addressFocused = false;
  bool addressEmpty = true;
};

// Narrows `content` (and the bookmarks bar) for an open sidecar and fills
// `sidecar`; leaves both alone when the sidecar would have no width.
void ApplySidecar(const ShellLayoutInput& input, const ShellSidecarState& sidecar,
                  IxoShellLayout* layout);

// Empties `pageIcon` of a normal window unless the site's security state is
// known, the address field is not focused and holds text.
void ApplyPageIconRule(const ShellPageIconState& state, IxoShellLayout* layout);

// The window's layout: cached calculation, sidecar, page icon.
void ComputeShellLayout(IxoShellLayoutCache* cache, const ShellLayoutInput& input,
                        const ShellSidecarState& sidecar, const ShellPageIconState& pageIcon,
                        IxoShellLayout* out);

}  // namespace ixo_client
