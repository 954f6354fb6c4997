// IxoExtensionShelf: a shell window's row of pinned extensions kept in step
// with the engine, the painting of its in-shelf form and its geometry as the
// window-layout verb reports it. Owned by the shell window; UI thread. With
// no engine window or framework the model is empty.
#pragma once

#include "ixo_windows.h"

#include <string>

#include "ixo_extension_shelf_model.h"
#include "ixo_json_value.h"
#include "ixo_shell_layout.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoExtensionShelf {
 public:
  class Host {
   public:
    virtual ixo_framework::IxoFramework* ShelfFramework() = 0;
    // The engine window whose extensions the shelf shows; 0 for none.
    virtual ixo_framework::WindowId ShelfEngineWindow() = 0;
    // The shelf looks different: lay out the address field and repaint;
    // with `countChanged` the number of slots changed too.
    virtual void OnShelfChanged(bool countChanged) = 0;
    // The engine began or stopped listing the sidebar extension.
    virtual void OnSidebarExtensionChanged() = 0;

   protected:
    ~Host() = default;
  };

  explicit IxoExtensionShelf(Host& host) : host_(host) {}
  IxoExtensionShelf(const IxoExtensionShelf&) = delete;
  IxoExtensionShelf& operator=(const IxoExtensionShelf&) = delete;

  // Rebuilds the model from the engine and tells the host what changed.
  ShelfModelChange Refresh();

  const ExtensionShelfModel& model() const { return model_; }
  int shown_count() const { return static_cast<int>(model_.entries.size()); }
  int pinned_count() const { return model_.pinnedCount; }
  bool sidebar_extension_present() const { return model_.sidebarExtensionPresent; }

 private:
  Host& host_;
  ExtensionShelfModel model_;
};

struct ShelfPaintStyle {
  int dpi = 96;
  int hoveredSlot = -1;       // The slot under the pointer, -1 for none.
  HFONT glyphFont = nullptr;  // The icon font for the puzzle fallback.
  HFONT badgeFont = nullptr;
};

// The in-shelf form into the layout's slot rectangles; nothing unless the
// layout puts the row in its own shelf.
void PaintExtensionShelf(HDC dc, const IxoShellLayout& layout, const IxoPalette& palette,
                         const ExtensionShelfModel& model, const ShelfPaintStyle& style);

// {"x","y","width","height"}; a non-empty rectangle moves down by yOffset.
base::DictValue ShelfRectJson(int yOffset, const RECT& rect);

// Present when the floating sidebar panel is asked for: the layout is then
// the floating one and rectangles are in the panel's coordinates.
struct ShelfFloatingPanel {
  int64_t panelHwnd = 0;
  int panelOffset = 0;  // The panel's top inside the shell window.
};

// The row's geometry as compact JSON text.
std::string ExtensionShelfJson(const IxoShellLayout& layout, const ExtensionShelfModel& model,
                               int dpi, const ShelfFloatingPanel* floating);

}  // namespace ixo_client
