// The agent status pill of the toolbar, and the parts of the chrome that other
// components paint (pill, media card) handed to the chrome painter.
#include "ixo_shell_window.h"

#include <algorithm>

#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// Fallback icon, drawn when the agent supplies no icon text or DrawGlyph returns false for the one
// it supplies.
constexpr wchar_t kAgentGlyph[] = L"\xE99A";
constexpr wchar_t kPillChevron[] = L"\xE70D";

// One line of pill text from `left`, cut with an ellipsis at `right`.
void PillText(HDC dc, const std::wstring& text, int left, int right, const RECT& pill,
              COLORREF colour) {
  // A narrow pill can leave no room between the two edges; the text is then dropped instead of
  // being drawn into an inverted rectangle.
  if (text.empty() || right <= left) return;
  RECT r{left, pill.top, right, pill.bottom};
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Measures with the font currently selected into the DC, so the pill font must be selected first.
// Empty text or a failed measurement gives 0, which makes PillText skip the title.
int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  if (text.empty() || !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) {
    return 0;
  }
  return size.cx;
}

}  // namespace

void IxoShellWindow::PaintAgentStatus(HDC dc, const RECT& pill, const IxoPalette& palette,
                                      bool hovered) {
  const AgentPill& agent = chrome_metrics_.agentPill;
  // Leaves before any DC state has changed, so there is nothing to restore.
  if (pill.left >= pill.right || pill.top >= pill.bottom || agent.title.empty()) return;
  const int cy = (pill.top + pill.bottom) / 2;
  FillRoundRect(dc, &pill, (pill.bottom - pill.top) / 2,
                BlendRgb(palette.ink, palette.background, hovered ? 46 : 31));
  const RECT icon{pill.left + Scale(8), cy - Scale(8), pill.left + Scale(24), cy + Scale(8)};
  if (agent.iconText.empty() || !DrawGlyph(dc, &icon, agent.iconText, Scale(14), palette.text)) {
    DrawGlyph(dc, &icon, kAgentGlyph, Scale(14), palette.text);
  }
  if (agent.otherSpace) {
    // The compact pill of another Space's task: only its status dot.
    const RECT dot{icon.right - Scale(4), icon.bottom - Scale(4), icon.right + Scale(3),
                   icon.bottom + Scale(3)};
    FillEllipse(dc, &dot, agent.statusColor);
    // The compact form draws no text, so it can return before the font, background mode and text
    // colour are touched.
    return;
  }
  HFONT font = pill_font_.For(dpi_);
  // Without a pill font the text uses whatever font the DC already holds, and the restore at the
  // end is skipped.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  const int titleLeft = icon.right + Scale(6);
  // The title takes its own width, up to a scaled 120, and never passes the pill's edge. With a
  // scale of 1 and pill.left at 0, titleLeft is 30: a title 50 wide ends at 80 and puts the
  // divider at 88, while one 200 wide is cut at 150.
  const int titleRight =
      std::min<int>({titleLeft + TextWidth(dc, agent.title), titleLeft + Scale(120),
                     static_cast<int>(pill.right)});
  PillText(dc, agent.title, titleLeft, titleRight, pill, palette.text);
  const int dividerX = titleRight + Scale(8);
  const RECT divider{dividerX, cy - Scale(7), dividerX + 1, cy + Scale(7)};
  FillSolidRect(dc, &divider, BlendRgb(palette.divider, palette.background, 46));
  const int dotLeft = divider.right + Scale(8);
  const RECT dot{dotLeft, cy - Scale(3) - 1, dotLeft + Scale(7), cy + Scale(4)};
  FillEllipse(dc, &dot, agent.statusColor);
  // The label ends short of the chevron's left edge, so a long status gets an ellipsis instead of
  // running under it.
  PillText(dc, agent.statusLabel, dot.right + Scale(4), pill.right - Scale(26), pill,
           palette.textSecondary);
  const RECT chevron{pill.right - Scale(20), cy - Scale(6), pill.right - Scale(8), cy + Scale(6)};
  DrawGlyph(dc, &chevron, kPillChevron, Scale(10), palette.textSecondary);
  // The DC belongs to the caller, so its colour, mode and font are put back.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
}

void IxoShellWindow::ChromeParts::PaintAgentStatus(HDC dc, const RECT& pill,
                                                   const IxoPalette& palette, bool hovered) {
  shell_.PaintAgentStatus(dc, pill, palette, hovered);
}

void IxoShellWindow::ChromeParts::PaintMediaCard(HDC dc, const RECT& band,
                                                 const IxoPalette& palette) {
  // With no media card the band is left untouched.
  if (shell_.media_card_) shell_.media_card_->Paint(dc, band, palette);
}

}  // namespace ixo_client
