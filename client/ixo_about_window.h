// The About window: the product icon, name, version and build, the engine's
// version, the copyright line and the acknowledgements with three links that
// open in the browser. At most one per process (asking again raises it); it
// owns itself and goes with its window. User-interface thread only; a failed
// creation logs and shows nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ixo_app_windows_access.h"
#include "ixo_framed_window.h"

namespace ixo_client {

struct AboutTextItem {
  std::wstring text;
  RECT rect{};
  int font_size = 10;  // pixels at 96 dpi
  int font_weight = 400;
  int link = -1;  // index into the links, -1 for plain text
};

struct AboutLink {
  std::wstring label;
  std::string url;
};

// Tokens of one acknowledgements run: a CJK character alone, a word with its
// trailing spaces, the rest.
std::vector<std::wstring> AboutTextTokens(const std::wstring& run);
// A token that begins with closing punctuation stays on the line it follows.
bool AboutTokenStaysOnLine(const std::wstring& stripped);
// The runs of the acknowledgements text: {0}, {1} and {2} become the labels
// of those links; every other brace is text.
struct AboutRun {
  std::wstring text;
  int link = -1;
};
std::vector<AboutRun> AboutTextRuns(const std::wstring& text, const std::vector<AboutLink>& links);

class IxoAboutWindow final : public IxoFramedWindow {
 public:
  static constexpr int kLinkHitBase = 1000;

  // Shows the one About window over `owner`, or raises the open one (which
  // keeps the callback it was made with).
  static void Show(HWND owner, std::function<void(const std::string& url)> open_link);
  // The open window; null when none.
  static IxoAboutWindow* Current();

  ~IxoAboutWindow() override;

  const std::vector<AboutTextItem>& items() const { return items_; }
  const std::vector<AboutLink>& links() const { return links_; }
  const RECT& icon_rect() const { return icon_rect_; }
  int hovered_link() const { return hovered_link_; }

  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int old_dpi) override;
  void OnHoverChanged(int new_index, int old_index) override;
  void OnLButtonUp(int index, POINT point) override;
  void OnEscape() override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) override;

 private:
  explicit IxoAboutWindow(std::function<void(const std::string& url)> open_link);
  bool Create(HWND owner);
  void Layout();
  int PlaceText(HDC dc, std::wstring text, int size, int weight, int centre, int width, int y);
  int LayoutAcknowledgements(HDC dc, int centre, int max_width, int y);

  std::function<void(const std::string& url)> open_link_;
  std::vector<AboutTextItem> items_;
  std::vector<AboutLink> links_;
  RECT icon_rect_{};
  int hovered_link_ = -1;
};

// The coordinator's About window.
class IxoAboutWindowService final : public IxoAboutWindowAccess {
 public:
  void Show(HWND owner, std::function<void(const std::string& url)> open_link) override {
    IxoAboutWindow::Show(owner, std::move(open_link));
  }
  HWND Handle() const override {
    return IxoAboutWindow::Current() ? IxoAboutWindow::Current()->Hwnd() : nullptr;
  }
};

}  // namespace ixo_client
