/*
 * Shows a single, self-deleting window whose contents are laid out once and then only drawn.
 * Show() creates the window or raises the existing one, and Layout() measures the texts, stores
 * them as positioned items, sizes the window and registers the hit rectangles. Painting, hovering
 * and clicking all work from those stored items and rectangles, so a change of dpi runs the whole
 * layout again. The acknowledgements text is split into runs, then into tokens, and filled line by
 * line, so that a link can wrap like the words around it.
 */
#include "ixo_about_window.h"

#include <algorithm>

#include "ixo_app_icon.h"
#include "ixo_engine_version.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {

namespace {

constexpr char kEngineProjectUrl[] = "https://www.chromium.org/";
constexpr char kEngineCreditsUrl[] = "chrome://credits";
constexpr char kOtherOpenSourceUrl[] = "https://github.com/quenlar/ixo-browser/blob/main/OPEN_SOURCE.md";

// Set in Show() only after creation has succeeded and cleared in OnDestroy(). It does not own the
// window, which deletes itself through deleteOnDestroy.
IxoAboutWindow* g_about = nullptr;

// Measures in the font currently selected into dc, so callers must select the right one first.
int TextWidth(HDC dc, const std::wstring& text) {
  if (text.empty()) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

std::wstring StripTrailingSpaces(std::wstring text) {
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return text;
}

}  // namespace

// With links in place, "a {1} b" gives "a ", the label of link 1 and " b". An unfinished "{1" at
// the end of the text fails the length test and stays plain text.
std::vector<AboutRun> AboutTextRuns(const std::wstring& text, const std::vector<AboutLink>& links) {
  std::vector<AboutRun> runs;
  size_t t = 0;
  while (t < text.size()) {
    const size_t p = text.find(L'{', t);
    if (p == std::wstring::npos) {
      runs.push_back({text.substr(t), -1});
      break;
    }
    const bool placeholder = p + 2 < text.size() && text[p + 2] == L'}' && text[p + 1] >= L'0' &&
                             text[p + 1] <= L'2';
    if (placeholder) {
      if (p > t) runs.push_back({text.substr(t, p - t), -1});
      const int link = text[p + 1] - L'0';
      // A placeholder without a matching link gives an empty run, which yields no tokens and so
      // places nothing.
      runs.push_back({link < static_cast<int>(links.size()) ? links[link].label : L"", link});
      t = p + 3;
    } else {
      // Only the text up to and including the brace is consumed, so the search resumes right
      // behind it and a placeholder that follows directly is still found: "{{0}" gives "{" and
      // then link 0.
      runs.push_back({text.substr(t, p + 1 - t), -1});
      t = p + 1;
    }
  }
  return runs;
}

// The tokens joined together give the run back unchanged. Each space closes a token, so two spaces
// after "a" give "a " and " ".
std::vector<std::wstring> AboutTextTokens(const std::wstring& run) {
  std::vector<std::wstring> tokens;
  std::wstring pending;
  for (wchar_t c : run) {
    if (c >= 0x2E80) {
      if (!pending.empty()) tokens.push_back(std::move(pending));
      // A moved-from string has an unspecified value; clear() is what makes it empty for the next
      // token.
      pending.clear();
      tokens.push_back(std::wstring(1, c));
    } else if (c == L' ') {
      pending.push_back(c);
      tokens.push_back(std::move(pending));
      pending.clear();
    } else {
      pending.push_back(c);
    }
  }
  if (!pending.empty()) tokens.push_back(std::move(pending));
  return tokens;
}

bool AboutTokenStaysOnLine(const std::wstring& stripped) {
  static constexpr wchar_t kClosers[] = {L'.',    L',',    L';',    L':',    L'!',    L'?',
                                         L')',    L']',    L'}',    0x3001, 0x3002, 0xFF0C,
                                         0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0xFF09, 0x300D,
                                         0x300F, 0x3011, 0x3009, 0x300B, 0x201D, 0x2019};
  // A token of spaces alone is empty once stripped, and front() must not be called on an empty
  // string.
  if (stripped.empty()) return false;
  return std::find(std::begin(kClosers), std::end(kClosers), stripped.front()) !=
         std::end(kClosers);
}

IxoAboutWindow::IxoAboutWindow(std::function<void(const std::string& url)> open_link)
    : open_link_(std::move(open_link)) {}

IxoAboutWindow::~IxoAboutWindow() = default;

IxoAboutWindow* IxoAboutWindow::Current() { return g_about; }

void IxoAboutWindow::Show(HWND owner, std::function<void(const std::string& url)> open_link) {
  IxoAboutWindow* window = g_about && g_about->Hwnd() ? g_about : nullptr;
  if (!window) {
    auto* made = new IxoAboutWindow(std::move(open_link));
    if (!made->Create(owner)) {
      delete made;
      return;
    }
    // Set only after Create() succeeds: until then the object belongs to this function, which
    // deletes it itself on failure.
    made->deleteOnDestroy = true;
    g_about = made;
    window = made;
  }
  // SW_SHOW would leave a minimised window minimised, hence SW_RESTORE for that case.
  ShowWindow(window->Hwnd(), IsIconic(window->Hwnd()) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window->Hwnd());
}

bool IxoAboutWindow::Create(HWND owner) {
  WindowClassSpec spec;
  spec.className = L"IxoAboutWindow";
  spec.classStyle = 0;
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  options.showIcon = false;
  options.dimWhenInactive = true;
  options.dialogKeys = 0;
  // A provisional size: Layout() sets the real one before the window is placed. The owner serves
  // only to choose the monitor.
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100, CW_USEDEFAULT + 100};
  if (!IxoFramedWindow::Create(spec, 0, WS_CAPTION | WS_SYSMENU, rect, nullptr,
                               I18nString("appMenu.about"), options)) {
    LOG(ERROR) << "[About] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  Layout();
  PlaceOnOwnerMonitor(owner && IsWindow(owner) ? owner : nullptr);
  return true;
}

// Adds one centred, possibly wrapped text at y and returns its bottom edge, from which the caller
// continues. The rectangle is as wide as the measured text: with centre 145 and a measured width
// of 101 it runs from 95 to 196. Paint() must use the same font and word-break flags, or the lines
// would no longer fit the rectangle.
int IxoAboutWindow::PlaceText(HDC dc, std::wstring text, int size, int weight, int centre,
                              int width, int y) {
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(size, weight));
  RECT measure{0, 0, width, 0};
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  const int w = measure.right - measure.left;
  const int h = measure.bottom - measure.top;
  AboutTextItem item;
  item.text = std::move(text);
  item.rect = RECT{centre - w / 2, y, centre - w / 2 + w, y + h};
  item.font_size = size;
  item.font_weight = weight;
  items_.push_back(std::move(item));
  return y + h;
}

int IxoAboutWindow::LayoutAcknowledgements(HDC dc, int centre, int max_width, int y) {
  // The order matters: {0}, {1} and {2} in the translated text are indexes into this list.
  links_ = {{I18nString("about.acknowledgements.chromiumProjectLink"), kEngineProjectUrl},
            {I18nString("about.acknowledgements.chromiumSourceLink"), kEngineCreditsUrl},
            {I18nString("about.acknowledgements.otherOpenSourceLink"), kOtherOpenSourceUrl}};
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(11, 400));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int line_height = metrics.tmHeight;

  struct Segment {
    std::wstring text;
    int link = -1;
  };
  std::vector<std::vector<Segment>> lines(1);
  int w = 0;
  for (const AboutRun& run : AboutTextRuns(I18nString("about.acknowledgements.text"), links_)) {
    for (const std::wstring& token : AboutTextTokens(run.text)) {
      const std::wstring stripped = StripTrailingSpaces(token);
      // The token is tested without its trailing space but added with it, so a space may hang over
      // the edge: at 200 of 250 pixels, a 50-pixel word still fits even if its space does not. The
      // w > 0 test keeps an overlong token from leaving an empty line before it.
      if (w > 0 && TextWidth(dc, stripped) + w > max_width && !AboutTokenStaysOnLine(stripped)) {
        lines.emplace_back();
        w = 0;
      }
      std::vector<Segment>& line = lines.back();
      // Neighbouring tokens of the same link become one segment, so a link gives one item per line
      // it touches, each with the same link index.
      if (!line.empty() && line.back().link == run.link) {
        line.back().text += token;
      } else {
        line.push_back({token, run.link});
      }
      w += TextWidth(dc, token);
    }
  }
  for (std::vector<Segment>& line : lines) {
    // Trailing spaces would shift the centring to the left. A segment made only of spaces is
    // dropped, and the one before it is then trimmed too.
    while (!line.empty()) {
      line.back().text = StripTrailingSpaces(line.back().text);
      if (!line.back().text.empty()) break;
      line.pop_back();
    }
    int total = 0;
    for (const Segment& s : line) total += TextWidth(dc, s.text);
    int x = centre - total / 2;
    for (Segment& s : line) {
      const int width = TextWidth(dc, s.text);
      AboutTextItem item;
      item.text = std::move(s.text);
      item.rect = RECT{x, y, x + width, y + line_height};
      item.font_size = 11;
      item.font_weight = 400;
      item.link = s.link;
      items_.push_back(std::move(item));
      x += width;
    }
    y += line_height;
  }
  SelectObject(dc, old);
  return y;
}

// Positions are first computed from zero, then moved down together once the total height is known.
// It can be run again at any time, since it starts by clearing the items and links.
void IxoAboutWindow::Layout() {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  items_.clear();
  links_.clear();
  const int width = Scale(290);
  const int centre = width / 2;
  const int text_width = width - 2 * Scale(20);
  const int icon = Scale(96);
  icon_rect_ = RECT{centre - icon / 2, (Scale(120) - icon) / 2, centre - icon / 2 + icon,
                    (Scale(120) - icon) / 2 + icon};
  int y = Scale(120) + Scale(10) + Scale(18);
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  y = PlaceText(dc, I18nString("app.ixoBrowser"), 17, 700, centre, text_width, y) + Scale(18);
  y = PlaceText(dc, I18nFormat("about.versionLabel", {L"0.12.0", L"39"}), 10, 400, centre,
                text_width, y) +
      Scale(2);
  std::wstring engine = Utf8ToWide(EngineVersionText());
  if (engine.empty()) engine = L"Unknown";
  y = PlaceText(dc, I18nFormat("about.chromiumVersionLabel", {engine}), 10, 400, centre,
                text_width, y) +
      Scale(18) + Scale(5);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  y = PlaceText(dc, I18nFormat("about.copyrightNotice", {IntToWide(now.wYear)}), 10, 400, centre,
                text_width, y) +
      Scale(8);
  y = LayoutAcknowledgements(dc, centre, Scale(250), y);
  ReleaseDC(hwnd, dc);

  const int content = y;
  // Short content is centred in the spare height. At 96 dpi, content of 300 leaves 392 - 370 = 22,
  // so everything moves down a further 11; from 322 on there is nothing to spare.
  const int offset =
      CaptionHeight() + Scale(28) + std::max(Scale(392) - (Scale(28) + Scale(42) + content), 0) / 2;
  OffsetRect(&icon_rect_, 0, offset);
  for (AboutTextItem& item : items_) OffsetRect(&item.rect, 0, offset);

  const int client_height = std::max(Scale(28) + Scale(42) + content, Scale(392));
  // Rounds up so that the window is not a pixel short: at 144 dpi, 589 pixels become 393 units,
  // where rounding down would give 392, or 588 pixels.
  const int height_dip = (client_height * 96 + dpi() - 1) / dpi();
  SIZE size{};
  frame().WindowSizeForClient(&size, 290, height_dip);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);

  // Must follow the offset above, as the hit rectangles copy the final positions. Plain texts use
  // their item index as id and links start at kLinkHitBase, which keeps the two apart only while
  // there are fewer than 1000 items.
  ClearHitRects();
  for (size_t i = 0; i < items_.size(); ++i) {
    const AboutTextItem& item = items_[i];
    if (item.link < 0) {
      AddHitRect(item.rect, static_cast<int>(i), item.text, kRoleText, false, true, false);
    } else {
      AddHitRect(item.rect, kLinkHitBase + item.link, links_[item.link].label, kRoleButton, false,
                 true, false);
    }
  }
  Invalidate();
}

void IxoAboutWindow::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  FillSolidRect(dc, &client, frame_style().background);
  PaintCaption(dc, L"");
  const int icon_size = icon_rect_.right - icon_rect_.left;
  if (HICON icon = LoadAppIcon(icon_size)) {
    DrawIconEx(dc, icon_rect_.left, icon_rect_.top, icon, icon_size, icon_size, 0, nullptr,
               DI_NORMAL);
    // The icon is loaded anew for each paint and has to be released here, or every repaint would
    // leak a handle.
    DestroyIcon(icon);
  }
  const int old_mode = SetBkMode(dc, TRANSPARENT);
  for (const AboutTextItem& item : items_) {
    HFONT font = fonts().GetUiFont(item.font_size, item.font_weight);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect = item.rect;
    if (item.link < 0) {
      SetTextColor(dc, frame_style().text);
      IxoDrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &rect,
                  DT_NOPREFIX | DT_WORDBREAK | DT_CENTER);
    } else {
      // Compared by link index, so all pieces of a wrapped link light up together.
      const COLORREF colour =
          item.link == hovered_link_ ? frame_style().accentHover : frame_style().accent;
      SetTextColor(dc, colour);
      IxoDrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &rect,
                  DT_NOPREFIX | DT_SINGLELINE);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      // The underline sits just below the baseline: at 96 dpi, an item at 60 with an ascent of 11
      // gets its bar at 72.
      const int top = item.rect.top + metrics.tmAscent + Scale(1);
      const RECT bar{item.rect.left, top, item.rect.right, top + std::max(1, Scale(1))};
      FillSolidRect(dc, &bar, colour);
    }
    SelectObject(dc, old);
  }
  SetBkMode(dc, old_mode);
}

void IxoAboutWindow::OnDpiChanged(int) { Layout(); }

// new_index is a position in the hit rectangles, not an id. Moving between two pieces of one link
// leaves the link unchanged and causes no repaint.
void IxoAboutWindow::OnHoverChanged(int new_index, int) {
  const std::vector<HitRect>& rects = HitRects();
  int link = -1;
  if (new_index >= 0 && new_index < static_cast<int>(rects.size()) &&
      rects[new_index].id >= kLinkHitBase) {
    link = rects[new_index].id - kLinkHitBase;
  }
  if (link == hovered_link_) return;
  hovered_link_ = link;
  Invalidate();
}

void IxoAboutWindow::OnLButtonUp(int index, POINT) {
  const std::vector<HitRect>& rects = HitRects();
  if (index < 0 || index >= static_cast<int>(rects.size())) return;
  const int link = rects[index].id - kLinkHitBase;
  // For a plain text, link is negative here; the id test rejects it before it can be used as an
  // index.
  if (rects[index].id < kLinkHitBase || link >= static_cast<int>(links_.size()) || !open_link_) {
    return;
  }
  // The callback may open windows that close this one: it runs on copies.
  const std::function<void(const std::string&)> open = open_link_;
  const std::string url = links_[link].url;
  open(url);
}

void IxoAboutWindow::OnEscape() { Destroy(); }

void IxoAboutWindow::OnDestroy() {
  // Cleared before the base class handles the destruction, so that Current() no longer returns
  // this window from then on.
  if (g_about == this) g_about = nullptr;
  IxoFramedWindow::OnDestroy();
}

void IxoAboutWindow::OnFrameStyleChanged() {
  // Colours are read from the frame style while painting, so a repaint is enough and no new layout
  // is needed.
  if (Hwnd()) Invalidate();
}

LRESULT IxoAboutWindow::OnClientMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                        bool* handled) {
  if (message == WM_CLOSE) {
    *handled = true;
    Destroy();
    return 0;
  }
  // Without this, default handling would put the class's arrow cursor back on mouse moves. Only
  // the client area is taken; elsewhere the base class decides.
  if (message == WM_SETCURSOR && LOWORD(lparam) == HTCLIENT && hovered_link_ >= 0) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    *handled = true;
    return 1;
  }
  return IxoFramedWindow::OnClientMessage(message, wparam, lparam, handled);
}

}  // namespace ixo_client
