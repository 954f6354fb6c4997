// The folder icon table and its picker popover.
#include "ixo_folder_icon_picker.h"

#include <memory>

#include "ixo_appearance.h"
#include "ixo_builtin_icons.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_icon_picker.h"
#include "ixo_shapes.h"

namespace ixo_client {

namespace {

// Sizes at 96 dpi, scaled when used. They depend on each other: six cells and five gaps make 236,
// leaving 14 on either side of 264; four rows and three gaps make 116, which with a margin of 12
// above and below gives 140.
constexpr int kWidth = 264;
constexpr int kHeight = 140;
constexpr int kColumns = 6;
constexpr int kCell = 26;
constexpr int kColumnGap = 16;
constexpr int kRowGap = 4;
constexpr int kMargin = 12;
constexpr int kIcon = 20;

}  // namespace

// A choice's position is its cell in the grid, its hit rect id and the index a click is looked up
// by. Adding a row of icons therefore also means a taller kHeight.
const std::vector<FolderIconChoice>& FolderIconChoices() {
  static const std::vector<FolderIconChoice> choices = {
      {"default", L"Default"},
      {"github", L"GitHub"},
      {"discord", L"Discord"},
      {"x", L"X"},
      {"reddit", L"Reddit"},
      {"facebook", L"Facebook"},
      {"emoji-happy", L"Happy"},
      {"emoji-sad", L"Sad"},
      {"key", L"Key"},
      {"download", L"Download"},
      {"thumb-up", L"Thumb Up"},
      {"chart-bar", L"Chart"},
      {"location-marker", L"Location"},
      {"currency-dollar", L"Currency"},
      {"shield-check", L"Shield"},
      {"heart", L"Heart"},
      {"bookmark", L"Bookmark"},
      {"refresh", L"Refresh"},
      {"chat", L"Chat"},
      {"fire", L"Fire"},
      {"puzzle", L"Puzzle"},
      {"variable", L"Variable"},
      {"save", L"Save"},
      {"backspace", L"Backspace"},
  };
  return choices;
}

// The match is exact and case-sensitive; an empty or unknown name becomes the default, so the
// picker has a cell to mark as current.
std::string CanonicalFolderIcon(const std::string& name) {
  for (const FolderIconChoice& choice : FolderIconChoices()) {
    if (choice.name == name) return name;
  }
  return DefaultFolderIconName();
}

const char* DefaultFolderIconName() { return "default"; }

const CoverageMask* PlainFolderImage(bool open) {
  return LookupBuiltinIcon(open ? "folder-open" : "folder-closed");
}

// Index 7 is column 1, row 1: left is 14 + 42 = 56 and top is 12 + 30 = 42. The index is not
// checked; 24 would land in a fifth row, past the bottom edge.
RECT FolderIconCellRect(int index) {
  const int grid = kColumns * kCell + (kColumns - 1) * kColumnGap;
  const int left = (kWidth - grid) / 2 + (index % kColumns) * (kCell + kColumnGap);
  const int top = kMargin + (index / kColumns) * (kCell + kRowGap);
  return {left, top, left + kCell, top + kCell};
}

IxoFolderIconPicker::IxoFolderIconPicker(PaletteSource palette, const std::string& current,
                                         Done done)
    : paletteSource_(std::move(palette)),
      current_(CanonicalFolderIcon(current)),
      done_(std::move(done)) {}

// Read afresh at every retheme, so the open picker follows its shell.
void IxoFolderIconPicker::ResolvePalette(IxoPalette* out) {
  if (!out) return;
  if (paletteSource_) {
    *out = paletteSource_();
    return;
  }
  // Without a source there is no shell to follow, so a named theme supplies the colours.
  MakePalette(out, FindTheme("pure"), kAppearanceSystem, 10);
}

// Opens the window at 1 x 1, then lays out the cells and gives it its scaled size before Show. On
// false nothing was shown, and the caller still owns the object.
bool IxoFolderIconPicker::OpenBelow(HWND owner, const RECT& anchor) {
  WindowClassSpec cls;
  cls.className = kFolderIconPickerClass;
  cls.cursor = IDC_ARROW;
  IxoPopupAnchor place;
  place.rect = anchor;
  place.side = 0;
  place.alignment = 0;
  place.gap = 4;
  place.margin = 0;
  place.flip = true;
  place.clamp = true;
  if (!Open(cls, owner, SIZE{1, 1}, place, IxoPopoverOptions())) return false;
  LayoutCells();
  SetTooltipsEnabled(true);
  Reposition(place, SIZE{Scale(kWidth), Scale(kHeight)});
  Show();
  return true;
}

void IxoFolderIconPicker::LayoutCells() {
  // Clearing first lets OnDpiChanged lay the cells out again without doubling them.
  ClearHitRects();
  const std::vector<FolderIconChoice>& choices = FolderIconChoices();
  for (size_t i = 0; i < choices.size(); ++i) {
    const RECT cell = FolderIconCellRect(static_cast<int>(i));
    const RECT scaled{Scale(cell.left), Scale(cell.top), Scale(cell.right), Scale(cell.bottom)};
    // The id is the index in the choice table, which OnLButtonUp uses to find the name.
    AddHitRect(scaled, static_cast<int>(i), choices[i].label, kRoleListItem,
               choices[i].name == current_, true, false);
  }
}

void IxoFolderIconPicker::Paint(HDC dc, const RECT&) {
  const IxoPalette& colours = palette();
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, colours.surface);
  const std::vector<FolderIconChoice>& choices = FolderIconChoices();
  const auto& hits = HitRects();
  // LayoutCells adds the rects in table order, so one index serves both lists. The current icon's
  // look wins over hover, and a name without an image leaves its cell blank but still clickable.
  for (size_t i = 0; i < hits.size() && i < choices.size(); ++i) {
    const RECT& cell = hits[i].bounds;
    if (choices[i].name == current_) {
      FillRoundRect(dc, &cell, Scale(10), colours.pressed);
      StrokeRoundRect(dc, &cell, Scale(10), colours.accent, 1);
    } else if (static_cast<int>(i) == hover_index()) {
      FillRoundRect(dc, &cell, Scale(10), colours.hover);
      StrokeRoundRect(dc, &cell, Scale(10), colours.border, 1);
    }
    const CoverageMask* icon = LookupBuiltinIcon(choices[i].name);
    if (!icon) continue;
    const int size = Scale(kIcon);
    const std::vector<uint8_t> pixels = ScaleGlyphMask(*icon, colours.text, size);
    // Centres the icon in its cell: at 96 dpi, 20 in 26 leaves 3 on each side.
    const int left = cell.left + (cell.right - cell.left - size) / 2;
    const int top = cell.top + (cell.bottom - cell.top - size) / 2;
    const RECT box{left, top, left + size, top + size};
    BlendPixels(dc, &box, pixels.data(), size, size);
  }
  OutlineWhenSquare(dc, client);
}

// The choice is stored before Dismiss, because OnDestroy is what passes picked_ on. Nothing may
// use this object after Dismiss, which can end in its deletion.
void IxoFolderIconPicker::OnLButtonUp(int hitIndex, POINT) {
  const auto& hits = HitRects();
  const std::vector<FolderIconChoice>& choices = FolderIconChoices();
  if (hitIndex >= 0 && hitIndex < static_cast<int>(hits.size())) {
    const int id = hits[hitIndex].id;
    if (id >= 0 && id < static_cast<int>(choices.size())) picked_ = choices[id].name;
  }
  // A release between the cells closes without a choice.
  Dismiss();
}

// Moves the completion into a local and clears the member, so it runs at most once. It is called
// after the base class has finished, with an empty name when nothing was picked.
void IxoFolderIconPicker::OnDestroy() {
  Done done = std::move(done_);
  done_ = nullptr;
  IxoPopover::OnDestroy();
  if (done) done(picked_);
}

void IxoFolderIconPicker::OnDpiChanged(int) {
  LayoutCells();
  SetWindowPos(Hwnd(), nullptr, 0, 0, Scale(kWidth), Scale(kHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND ShowFolderIconPicker(HWND owner, IxoFolderIconPicker::PaletteSource palette,
                          const RECT& anchor, const std::string& current,
                          IxoFolderIconPicker::Done done) {
  if (!owner || !IsWindow(owner)) {
    if (done) done(std::string());
    return nullptr;
  }
  // done is copied, not moved, because the failure path below still has to call it.
  auto picker = std::make_unique<IxoFolderIconPicker>(std::move(palette), current, done);
  if (!picker->OpenBelow(owner, anchor)) {
    // Without this, destroying a partly opened picker could report as well, and done would run
    // twice.
    picker->DropDone();
    picker.reset();
    if (done) done(std::string());
    return nullptr;
  }
  // From here the window owns the picker, so the unique_ptr lets go of it.
  picker->deleteOnDestroy = true;
  return picker.release()->Hwnd();
}

std::string IxoPickFolderIcon(HWND owner, IxoFolderIconPicker::PaletteSource palette,
                              const RECT& anchor, const std::string& current) {
  struct State {
    std::string result;
    bool done = false;
  };
  // Shared with the callback, so the result stays valid however long the picker holds on to it.
  auto state = std::make_shared<State>();
  HWND window =
      ShowFolderIconPicker(owner, std::move(palette), anchor, current,
                           [state](const std::string& name) {
        state->result = name;
        state->done = true;
      });
  // A failed open has already run the callback and returned null, so there is nothing to wait for.
  if (window && !state->done) RunPickerLoop(&state->done, window);
  return state->result;
}

}  // namespace ixo_client
