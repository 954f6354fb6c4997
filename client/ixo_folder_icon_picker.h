// The 24 icons a bookmark folder can carry and the popover a user picks one
// in: a 6 x 4 grid below an anchor. Names outside the table read as
// "default". UI thread only.
#pragma once

#include "ixo_glyph_masks.h"
#include "ixo_popover.h"
#include "ixo_theme.h"

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

inline constexpr wchar_t kFolderIconPickerClass[] = L"IxoFolderIconPicker";

struct FolderIconChoice {
  std::string name;
  std::wstring label;
};

const std::vector<FolderIconChoice>& FolderIconChoices();
std::string CanonicalFolderIcon(const std::string& name);
const char* DefaultFolderIconName();
// "folder-open" or "folder-closed"; null when the table lacks it.
const CoverageMask* PlainFolderImage(bool open);
// Cell i of the grid in picker pixels at 96 dpi.
RECT FolderIconCellRect(int index);

class IxoFolderIconPicker final : public IxoPopover {
 public:
  using Done = std::function<void(const std::string&)>;
  // The owner shell's palette as it is now; empty without an owner shell.
  using PaletteSource = std::function<IxoPalette()>;
  IxoFolderIconPicker(PaletteSource palette, const std::string& current, Done done);

  bool OpenBelow(HWND owner, const RECT& anchor);
  void Paint(HDC dc, const RECT& dirty) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnDestroy() override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  // The completion will not run (the picker never opened).
  void DropDone() { done_ = nullptr; }

 private:
  void LayoutCells();

  PaletteSource paletteSource_;
  std::string current_;
  std::string picked_;
  Done done_;
};

// Shows the picker and returns at once; done gets the name, or "" when the
// picker closes without a choice or cannot open. The picker's window, or
// null when it could not open.
HWND ShowFolderIconPicker(HWND owner, IxoFolderIconPicker::PaletteSource palette,
                          const RECT& anchor, const std::string& current,
                          IxoFolderIconPicker::Done done);
// The same, waiting in a nested loop until the picker closed.
std::string IxoPickFolderIcon(HWND owner, IxoFolderIconPicker::PaletteSource palette,
                              const RECT& anchor, const std::string& current);

}  // namespace ixo_client
