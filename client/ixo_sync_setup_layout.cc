// The sync setup page's geometry. Everything hangs from the content's top
// (title, body, then the page's own parts) or from the bottom line (the
// button row flush right, the removal button flush left, the notes over
// them); texts wrap at the content's width less its margins.
#include "ixo_sync_setup_layout.h"

#include <algorithm>
#include <utility>

namespace ixo_client {
namespace {

constexpr int kRowHeight = 40;
constexpr int kChooserWidth = 280;

// The working state of one layout pass. It holds references to the caller's input, measurer and
// result, so it must not outlive that call. `y` moves down as parts are placed while `bottomLine`
// stays put, and buttons are appended in the order focus is to visit them.
struct Page {
  const SyncSetupLayoutInput& in;
  const SyncSetupTextMeasure& measure;
  SyncSetupLayout& out;
  int x = 0;
  int width = 0;
  int y = 0;
  int bottomLine = 0;

  // Scales a length given at 96 DPI. MulDiv rounds to the nearest pixel: at 120 DPI, 10 becomes
  // 12.5 and then 13.
  int S(int value) const { return MulDiv(value, in.dpi, 96); }
  int Height(SyncSetupFont font, const std::wstring& text) const {
    // Text is wrapped at `width`, so that must be set before the first call. Empty text or an
    // unset measurer takes no height.
    return text.empty() || !measure.height ? 0 : measure.height(font, text, width);
  }
  int Width(SyncSetupFont font, const std::wstring& text) const {
    return text.empty() || !measure.width ? 0 : measure.width(font, text);
  }
  int ButtonWidth(const std::wstring& label) const {
    // At 96 DPI a 90-pixel label gives 122 pixels, while a 50-pixel label is raised to the minimum
    // of 100.
    return std::max(Width(SyncSetupFont::kBody, label) + S(32), S(100));
  }

  // The input error at `top`, its height answered.
  int InputErrorAt(int top) {
    const int h = Height(SyncSetupFont::kBody, in.inputError);
    out.inputError = RECT{x, top, x + width, top + h};
    return h;
  }

  void ButtonRow() {
    std::vector<SetupButton> row = in.row;
    int right = in.content.right - S(40);
    // Placed from the last button backwards so the row ends flush right. At 96 DPI with the
    // content's right edge at 720, two 100-pixel buttons take 580 to 680 and 472 to 572. The loop
    // test also handles an empty row without the unsigned index wrapping.
    for (size_t i = row.size(); i-- > 0;) {
      const int w = ButtonWidth(row[i].label);
      row[i].bounds = RECT{right - w, bottomLine - S(32), right, bottomLine};
      right -= w + S(8);
    }
    // Appended left to right, although placed right to left, to keep the focus order.
    for (SetupButton& b : row) out.buttons.push_back(std::move(b));
  }

  void ProfileRows() {
    auto place = [&](ProfileRow& row) {
      // The row's own bounds stop 16 units short of the chooser's column, even when the row has no
      // choice label and its chooser stays empty.
      row.bounds = RECT{x, y, x + width - S(kChooserWidth) - S(16), y + S(kRowHeight)};
      if (!row.choiceLabel.empty()) {
        row.chooser = RECT{x + width - S(kChooserWidth), y + S(4), x + width, y + S(36)};
      }
      y += S(kRowHeight);
    };
    for (const SyncSetupRowInput& local : in.locals) {
      ProfileRow row = local.row;
      place(row);
      out.rows.push_back(std::move(row));
    }
    // -1 without locals. The window finds remote r at lastLocalRow + 1 + r.
    out.lastLocalRow = static_cast<int>(in.locals.size()) - 1;
    if (in.remotes.empty()) return;
    y += S(8);
    if (!in.unclaimed.empty()) {
      const int h = Height(SyncSetupFont::kSmall, in.unclaimed);
      out.unclaimed = RECT{x, y, x + width, y + h};
      y += h + S(6);
    }
    for (const SyncSetupRowInput& remote : in.remotes) {
      ProfileRow row = remote.row;
      // An unplaced remote is still appended, with empty bounds, because leaving it out would
      // shift the index of the remotes after it.
      if (remote.placed) place(row);
      out.rows.push_back(std::move(row));
    }
  }

  void RemovalSection() {
    if (!in.removal) return;
    SetupButton b = in.removalButton;
    b.bounds = RECT{x, bottomLine - S(32), x + ButtonWidth(b.label), bottomLine};
    out.buttons.push_back(std::move(b));
    out.noteText = in.note;
    if (!in.note.empty()) {
      const int h = Height(SyncSetupFont::kSmall, in.note);
      // The note ends 42 units above the bottom line, which is 10 above the 32-unit button.
      out.note = RECT{x, bottomLine - S(42) - h, x + width, bottomLine - S(42)};
    }
  }

  void Shape() {
    switch (in.shape) {
      case SyncSetupShape::kCentred: {
        const int h = out.body.bottom - out.body.top;
        const int m = in.content.top + (in.content.bottom - in.content.top) / 2;
        // The body was already measured at the top and is moved here. The extra pixel makes up for
        // halving an odd height: 21 gives 10 above the middle and 11 below it.
        out.body = RECT{x, m - h / 2, x + width, m + h / 2 + 1};
        break;
      }
      case SyncSetupShape::kButtons:
        ButtonRow();
        break;
      case SyncSetupShape::kShowCode: {
        const int h = Height(SyncSetupFont::kBody, in.lossWarning);
        out.lossWarning = RECT{x, y, x + width, y + h};
        y += h + S(20);
        out.codeBox = RECT{x, y, x + width, y + S(64)};
        ButtonRow();
        break;
      }
      case SyncSetupShape::kChooseJoin:
        // Taken by value because the input is const and the placed copy is moved into the result.
        for (SetupButton b : in.stacked) {
          b.bounds = RECT{x, y, x + width, y + S(36)};
          out.buttons.push_back(std::move(b));
          y += S(48);
        }
        break;
      case SyncSetupShape::kWaiting:
        out.codeBox = RECT{x, y, x + width, y + S(64)};
        y += S(64 + 12);
        out.expiry = RECT{x, y, x + width, y + S(20)};
        y += S(28);
        // `y` is not advanced, since nothing further hangs from the top on this page.
        if (!in.inputError.empty()) InputErrorAt(y);
        ButtonRow();
        break;
      case SyncSetupShape::kCodeEntry:
        out.codeBox = RECT{x, y, x + width, y + S(48)};
        // The field is inset 12 units at the sides and 10 above, and its 28 units of height leave
        // 10 below in the 48-unit box.
        out.field = RECT{out.codeBox.left + S(12), out.codeBox.top + S(10),
                         out.codeBox.left + S(12) + width - S(24), out.codeBox.top + S(10) + S(28)};
        y += S(48 + 12);
        // Here the error does advance `y`, so it pushes the links down instead of covering them.
        if (!in.inputError.empty()) y += InputErrorAt(y) + S(8);
        for (SetupButton link : in.links) {
          link.bounds = RECT{x, y, x + Width(SyncSetupFont::kBody, link.label) + S(4), y + S(24)};
          out.buttons.push_back(std::move(link));
          y += S(24);
        }
        if (!in.backHint.empty()) {
          const int h = Height(SyncSetupFont::kSmall, in.backHint);
          out.backHint = RECT{x, bottomLine - S(44) - h, x + width, bottomLine - S(44)};
        }
        ButtonRow();
        break;
      case SyncSetupShape::kProfiles:
        ProfileRows();
        if (!in.inputError.empty()) {
          y += S(8);
          InputErrorAt(y);
        }
        ButtonRow();
        break;
    }
  }
};

}  // namespace

SyncSetupLayout LayoutSyncSetupPage(const SyncSetupLayoutInput& in,
                                    const SyncSetupTextMeasure& measure) {
  SyncSetupLayout out;
  // x and width come first, because measuring the title and body below depends on the width.
  Page page{in, measure, out};
  const RECT& c = in.content;
  page.x = c.left + page.S(40);
  page.width = (c.right - c.left) - page.S(80);
  page.y = c.top + page.S(24);
  page.bottomLine = c.bottom - page.S(28);
  if (!in.title.empty()) {
    const int h = page.Height(SyncSetupFont::kTitle, in.title);
    out.title = RECT{page.x, page.y, page.x + page.width, page.y + h};
    page.y += h + page.S(10);
  }
  const int bodyHeight = page.Height(SyncSetupFont::kBody, in.body);
  out.body = RECT{page.x, page.y, page.x + page.width, page.y + bodyHeight};
  // The gap is added for an empty body too, whereas an empty title takes neither height nor gap.
  page.y += bodyHeight + page.S(20);
  page.Shape();
  // After Shape, so that the removal button comes last in focus order.
  page.RemovalSection();
  // Runs once all the buttons are in place, so the removal button is disabled as well.
  if (in.leaving) {
    for (SetupButton& b : out.buttons) b.enabled = false;
  }
  return out;
}

}  // namespace ixo_client
