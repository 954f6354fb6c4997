// The icon picker: a popover with an Icon tab (the glyph table) and an Emoji
// tab (the catalogue's groups), a search field and an eight-column grid; it
// answers the chosen IconRef once it closed, or the empty string. The call
// runs a nested message loop. User-interface thread only.
#pragma once

#include "ixo_popover.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ixo_client {

struct IconPickerItem {
  std::wstring glyph;
  std::string ref;
  std::wstring label;
  std::wstring searchKey;
};

struct IconPickerSection {
  std::wstring title;
  std::vector<IconPickerItem> items;
};

const std::vector<IconPickerSection>& IconPickerSections(bool emoji);

inline constexpr wchar_t kSpaceIconPickerClass[] = L"IxoSpaceIconPicker";

// Runs the thread's messages under a modal-loop scope until *done; a quit
// request ends it early and is posted again. A popover still open then is
// closed.
void RunPickerLoop(const bool* done, HWND window);

std::string IxoPickSpaceIcon(HWND owner, const IxoPalette& palette, const RECT& anchor,
                             const std::string& current, bool above);

inline constexpr int kPickerIconTabId = -1;
inline constexpr int kPickerEmojiTabId = -2;
inline constexpr int kPickerFirstGroupTabId = -100;

struct IconPickerLayoutInput {
  const std::vector<IconPickerSection>* sections = nullptr;
  bool emojiTab = false;
  std::wstring query;
  int scroll = 0;
  std::string currentRef;
  std::function<int(int)> scale;
};

struct IconPickerHit {
  RECT rect{};
  int id = 0;
  std::wstring name;
  int role = 0;
  bool selected = false;
};

struct IconPickerLayout {
  std::vector<IconPickerHit> hits;
  RECT iconTab{};
  RECT emojiTab{};
  RECT searchBox{};
  RECT viewport{};
  std::vector<RECT> groupTabs;
  std::vector<int> sectionStarts;
  std::vector<std::pair<std::wstring, RECT>> headers;
  std::vector<IconPickerItem> items;
  int activeSection = 0;
  int scroll = 0;
  int maxScroll = 0;
  int contentHeight = 0;
  int width = 0;
};

IconPickerLayout LayoutIconPicker(const IconPickerLayoutInput& input);

// The selection after an arrow key over count items (-1 when count is 0).
int MoveIconPickerSelection(int selection, UINT key, int count);
// The scroll after a wheel turn, clamped to 0..maxScroll.
int WheelIconPickerScroll(int scroll, int delta, int rowPitch, int maxScroll);

class IconPickerPopover : public IxoPopover {
 public:
  using Completion = std::function<void(const std::string&)>;

  IconPickerPopover(const IxoPalette& palette, std::string current, Completion completion);
  ~IconPickerPopover() override;

  [[nodiscard]] bool OpenAt(HWND owner, const RECT& anchor, bool above);

  const IconPickerLayout& layout() const { return layout_; }
  bool emoji_tab() const { return emojiTab_; }
  const std::wstring& query() const { return query_; }
  int scroll() const { return scroll_; }
  int selection() const { return selection_; }

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override { *out = palette_; }
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnDestroy() override;

 private:
  void Relayout();
  void MakeFonts();
  void ReleaseFonts();
  void ShowTab(bool emoji);
  void Choose(int item);

  IxoPalette palette_;
  std::string current_;
  std::string chosen_;
  Completion completion_;
  bool emojiTab_ = false;
  std::wstring query_;
  int scroll_ = 0;
  int selection_ = -1;
  IconPickerLayout layout_;
  std::vector<std::wstring> groupGlyphs_;
  HFONT textFont_ = nullptr;
  HFONT headerFont_ = nullptr;
  HFONT iconFont_ = nullptr;
};

}  // namespace ixo_client
