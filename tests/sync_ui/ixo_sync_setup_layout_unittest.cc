// The sync setup page's layout as arithmetic: where the title, texts, code
// box, field, buttons and profile rows of each page shape land for a content
// size and DPI, with a measurer whose every character has one width. No
// window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_sync_setup_layout.h"
#include "common/ixo_test_rects.h"

namespace ixo_client {
namespace {

using ixo_test::BlankRect;
using ixo_test::RectInside;
using ixo_test::RectsOverlap;
using ixo_test::RectText;
using ixo_test::SameRect;

// Characters 10, 8 and 7 pixels wide and lines 30, 20 and 16 high (title,
// body, small) at 96 dpi; wrapped text takes as many lines as it needs.
SyncSetupTextMeasure Measure(int dpi) {
  // MulDiv rounds to the nearest pixel, so the small font's advance of 7 becomes 9 at 120 dpi
  // (from 8.75) and 11 at 144 dpi (from 10.5). The tests scale their expected lengths with the
  // same expression, so both sides round alike.
  auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
  auto advance = [s](SyncSetupFont f) {
    return s(f == SyncSetupFont::kTitle ? 10 : f == SyncSetupFont::kBody ? 8 : 7);
  };
  auto line = [s](SyncSetupFont f) {
    return s(f == SyncSetupFont::kTitle ? 30 : f == SyncSetupFont::kBody ? 20 : 16);
  };
  // The functions below copy what they capture, so the measurer stays usable after this function
  // has returned. Capturing advance or line by reference would leave it calling into locals that
  // are gone.
  SyncSetupTextMeasure m;
  m.width = [advance](SyncSetupFont f, const std::wstring& t) {
    return static_cast<int>(t.size()) * advance(f);
  };
  m.height = [advance, line](SyncSetupFont f, const std::wstring& t, int width) {
    int lines = 1;
    // Line breaks and wrapping are counted separately over the whole text and the larger count
    // wins; they are not added. Empty text still measures one line.
    for (const wchar_t c : t) lines += c == L'\n';
    // At least one character per line keeps the division below off zero when the width is narrower
    // than a character. That division rounds up: 81 characters at 80 per line give (81 + 79) / 80
    // = 2 lines.
    const int perLine = std::max(1, width / advance(f));
    lines = std::max(lines, static_cast<int>((t.size() + perLine - 1) / perLine));
    return lines * line(f);
  };
  return m;
}

SetupButton Button(int action, const wchar_t* label, int kind = 0) {
  SetupButton b;
  b.action = action;
  b.label = label;
  b.kind = kind;
  return b;
}

SyncSetupRowInput Row(int kind, int index, const wchar_t* name, const wchar_t* choice,
                      bool placed = true) {
  SyncSetupRowInput in;
  in.row.kind = kind;
  in.row.index = index;
  in.row.name = name;
  in.row.choiceLabel = choice;
  in.placed = placed;
  return in;
}

// A page of each shape with the texts and controls the window gives it.
SyncSetupLayoutInput Page(SyncSetupShape shape, const RECT& content, int dpi) {
  // Title and body are set for all shapes first, then the shape's case replaces them or adds its
  // own parts. A field that no case touches stays at its default.
  SyncSetupLayoutInput in;
  in.content = content;
  in.dpi = dpi;
  in.shape = shape;
  in.title = L"Set up sync";
  in.body = L"Your bookmarks, open tabs and settings follow you to every device on which you sign in "
            L"with this account.";
  switch (shape) {
    case SyncSetupShape::kCentred:
      in.title.clear();
      in.body = L"Working...";
      break;
    case SyncSetupShape::kButtons:
      in.row = {Button(1, L"Continue")};
      break;
    case SyncSetupShape::kShowCode:
      in.lossWarning = L"Without this code a lost device cannot get its data back.";
      in.row = {Button(4, L"Copy", 1), Button(2, L"I saved it")};
      break;
    case SyncSetupShape::kChooseJoin:
      in.stacked = {Button(6, L"Ask another device"), Button(7, L"Use the recovery code", 1)};
      break;
    case SyncSetupShape::kWaiting:
      in.inputError = L"The request was refused.";
      in.row = {Button(7, L"Use the recovery code", 1), Button(8, L"Cancel", 1)};
      break;
    case SyncSetupShape::kCodeEntry:
      in.inputError = L"That code is not right.";
      in.links = {Button(5, L"Forgot it?", 3)};
      in.backHint = L"Go back to see the code again.";
      in.row = {Button(3, L"Back", 1), Button(9, L"Confirm")};
      break;
    case SyncSetupShape::kProfiles:
      in.locals = {Row(14, 0, L"Default", L"Register as new"), Row(0, 1, L"Work", L"Office", true)};
      // Row has no parameter for this mark, so it is set afterwards. The row test reads it back
      // from the layout's result.
      in.locals[1].row.fixed = true;
      // The first remote is not placed, which is how one already claimed by a local profile
      // reaches the layout; the second must move up into its place.
      in.remotes = {Row(15, 0, L"", L"", /*placed=*/false), Row(15, 1, L"Laptop", L"Create here")};
      in.unclaimed = L"Profiles of the account no profile here takes:";
      in.inputError = L"A profile with that name exists.";
      in.row = {Button(12, L"Finish later", 1), Button(13, L"Continue")};
      in.removal = true;
      in.removalButton = Button(16, L"Remove this device", 1);
      in.note = L"This device leaves sync.";
      break;
  }
  return in;
}

TEST(SyncSetupLayout, TheEntryPageStacksItsPartsFromTheTopAndItsButtonsFromTheBottom) {
  // A 720 x 528 content under a 32-pixel caption.
  const SyncSetupLayout l =
      LayoutSyncSetupPage(Page(SyncSetupShape::kCodeEntry, RECT{0, 32, 720, 560}, 96), Measure(96));
  // The text column runs from 40 to 720 - 40 = 680. The title starts 24 under the caption's 32, at
  // 56, and is one 30-pixel line high.
  EXPECT_RECT(l.title, 40, 56, 680, 86);
  // 105 characters of 8 pixels in 640: two lines.
  EXPECT_RECT(l.body, 40, 96, 680, 136);
  // Each part hangs from the one above it: the 48-high box starts at 136 + 20, the field lies 12
  // in at the sides and 10 in at top and bottom, the error starts at 204 + 12 and the link 8 under
  // the error.
  EXPECT_RECT(l.codeBox, 40, 156, 680, 204);
  EXPECT_RECT(l.field, 52, 166, 668, 194);
  EXPECT_RECT(l.inputError, 40, 216, 680, 236);
  ASSERT_EQ(l.buttons.size(), 3u);
  EXPECT_EQ(l.buttons[0].action, 5) << "the link comes first in the focus order";
  EXPECT_RECT(l.buttons[0].bounds, 40, 244, 124, 268);
  // The bottom line is 28 above the content's bottom; buttons are at least
  // 100 wide and 8 apart, the last one 40 from the right.
  EXPECT_RECT(l.buttons[1].bounds, 472, 500, 572, 532);
  EXPECT_RECT(l.buttons[2].bounds, 580, 500, 680, 532);
  // The hint is one small line of 16 that ends 12 above the buttons' top of 500, so it follows the
  // bottom row and not the field.
  EXPECT_RECT(l.backHint, 40, 472, 680, 488);
  EXPECT_PRED1(BlankRect, l.note);
}

TEST(SyncSetupLayout, TheWorkingPageCentresItsBodyAndOffersNothing) {
  const SyncSetupLayout l =
      LayoutSyncSetupPage(Page(SyncSetupShape::kCentred, RECT{0, 32, 720, 560}, 96), Measure(96));
  EXPECT_PRED1(BlankRect, l.title);
  // The middle of 32 to 560 is 296, and the single 20-pixel line starts half its height above
  // that, at 286. The expected rectangle is one pixel taller than the line.
  EXPECT_RECT(l.body, 40, 286, 680, 307);
  EXPECT_TRUE(l.buttons.empty());
}

TEST(SyncSetupLayout, EveryShapeKeepsItsPartsInsideTheContentAndApartAtEachSizeAndDpi) {
  // Divided by their scale, three of the four other sizes are 720 x 560 again; 900 x 700 at 96 dpi
  // is the one with more room. At 120 dpi some lengths do not scale to whole pixels, which brings
  // rounding into the checks.
  struct Size {
    int width, height, dpi;
  };
  // The window's own client at each DPI, and a larger one.
  const Size sizes[] = {{720, 560, 96}, {1080, 840, 144}, {1440, 1120, 192}, {900, 700, 96},
                        {900, 700, 120}};
  const SyncSetupShape shapes[] = {SyncSetupShape::kCentred,    SyncSetupShape::kButtons,
                                   SyncSetupShape::kShowCode,   SyncSetupShape::kChooseJoin,
                                   SyncSetupShape::kWaiting,    SyncSetupShape::kCodeEntry,
                                   SyncSetupShape::kProfiles};
  for (const Size& size : sizes) {
    for (const SyncSetupShape shape : shapes) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
                   std::to_string(size.dpi) + " dpi, shape " +
                   std::to_string(static_cast<int>(shape)));
      auto s = [&size](int v) { return MulDiv(v, size.dpi, 96); };
      const int caption = s(32);
      const RECT content{0, caption, size.width, size.height};
      const SyncSetupLayout l = LayoutSyncSetupPage(Page(shape, content, size.dpi), Measure(size.dpi));
      // The field is left out because it lies inside the code box and would count as an overlap;
      // it gets its own check further down.
      std::vector<RECT> parts = {l.title,      l.body,       l.lossWarning, l.codeBox,
                                 l.expiry,     l.inputError, l.backHint,    l.unclaimed,
                                 l.note};
      for (const SetupButton& b : l.buttons) {
        EXPECT_EQ(b.bounds.bottom - b.bounds.top, b.kind == 3 ? s(24) : shape == SyncSetupShape::kChooseJoin ? s(36) : s(32))
            << b.action;
        parts.push_back(b.bounds);
      }
      for (const ProfileRow& row : l.rows) {
        parts.push_back(row.bounds);
        parts.push_back(row.chooser);
      }
      // The text column: 40 (scaled) in from both sides.
      const RECT column{content.left + s(40), content.top, content.right - s(40), content.bottom};
      // Rows stand edge to edge, one's bottom being the next one's top, so this relies on a shared
      // edge not counting as an overlap. Blank rectangles belong to parts the shape does not show.
      for (size_t i = 0; i < parts.size(); ++i) {
        if (BlankRect(parts[i])) continue;
        EXPECT_TRUE(RectInside(parts[i], column)) << i << " " << RectText(parts[i]);
        for (size_t j = i + 1; j < parts.size(); ++j) {
          EXPECT_FALSE(RectsOverlap(parts[i], parts[j]))
              << i << " " << RectText(parts[i]) << " and " << j << " " << RectText(parts[j]);
        }
      }
      if (!BlankRect(l.field)) {
        EXPECT_TRUE(RectInside(l.field, l.codeBox)) << RectText(l.field) << " in " << RectText(l.codeBox);
      }
      const int bottomLine = content.bottom - s(28);
      for (const SetupButton& b : l.buttons) {
        // Links follow the text and stacked buttons stand one above the other, so neither kind
        // ends on the bottom line. The removal button's place is checked in the next test.
        if (b.action == 16 || b.kind == 3 || shape == SyncSetupShape::kChooseJoin) continue;
        EXPECT_EQ(b.bounds.bottom, bottomLine) << b.action;
        EXPECT_GE(b.bounds.right - b.bounds.left, s(100)) << b.action;
      }
    }
  }
}

TEST(SyncSetupLayout, ButtonRowsStandFlushRightEightApartAndRemovalFlushLeft) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const RECT content{0, s(32), s(720), s(560)};
    const SyncSetupLayout l =
        LayoutSyncSetupPage(Page(SyncSetupShape::kProfiles, content, dpi), Measure(dpi));
    ASSERT_EQ(l.buttons.size(), 3u);
    const SetupButton& later = l.buttons[0];
    const SetupButton& go = l.buttons[1];
    const SetupButton& remove = l.buttons[2];
    EXPECT_EQ(go.action, 13);
    EXPECT_EQ(go.bounds.right, content.right - s(40));
    // The layout fills the row from the right: the last button is placed first and its left edge
    // decides where the one before it ends.
    EXPECT_EQ(later.bounds.right, go.bounds.left - s(8));
    // "Finish later" is 12 characters: wider than the least width with its padding.
    EXPECT_EQ(later.bounds.right - later.bounds.left, 12 * s(8) + s(32));
    EXPECT_EQ(remove.action, 16);
    EXPECT_EQ(remove.bounds.left, content.left + s(40));
    EXPECT_EQ(remove.bounds.bottom, content.bottom - s(28));
    // 42 is the removal button's height of 32 and a gap of 10, so at 96 dpi the note ends at 560 -
    // 70 = 490 and the button starts at 500.
    EXPECT_EQ(l.note.bottom, content.bottom - s(28) - s(42)) << "the note sits over the removal";
    EXPECT_EQ(l.noteText, L"This device leaves sync.");
  }
}

TEST(SyncSetupLayout, ProfileRowsStackAndAClaimedRemoteTakesNoRoom) {
  const RECT content{0, 32, 720, 560};
  const SyncSetupLayout l =
      LayoutSyncSetupPage(Page(SyncSetupShape::kProfiles, content, 96), Measure(96));
  ASSERT_EQ(l.rows.size(), 4u);
  EXPECT_EQ(l.lastLocalRow, 1);
  // Body: two lines of 20 under the 30-pixel title.
  const int top = 56 + 30 + 10 + 40 + 20;
  // A row's text ends 16 before its chooser, at 384, and the 32-high chooser is centred in the
  // 40-high row with 4 above and below.
  EXPECT_RECT(l.rows[0].bounds, 40, top, 680 - 280 - 16, top + 40);
  EXPECT_RECT(l.rows[0].chooser, 680 - 280, top + 4, 680, top + 36);
  EXPECT_RECT(l.rows[1].bounds, 40, top + 40, 384, top + 80);
  EXPECT_TRUE(l.rows[1].fixed) << "rows keep what the window gave them";
  // An unplaced row stays in the list with blank rectangles, so the indexes still match the order
  // the window passed in.
  EXPECT_PRED1(BlankRect, l.rows[2].bounds) << "the claimed remote";
  EXPECT_PRED1(BlankRect, l.rows[2].chooser);
  // The remotes start 8 lower, under the unclaimed line (46 characters of 7 in 640: one line).
  EXPECT_RECT(l.unclaimed, 40, top + 88, 680, top + 104);
  // The row starts 6 under the unclaimed line's bottom of top + 104. Had the claimed remote kept
  // its 40 pixels, it would start at top + 150.
  EXPECT_RECT(l.rows[3].bounds, 40, top + 110, 384, top + 150);
  EXPECT_RECT(l.inputError, 40, top + 158, 680, top + 178);
}

TEST(SyncSetupLayout, LeavingDisablesEveryButton) {
  SyncSetupLayoutInput in = Page(SyncSetupShape::kProfiles, RECT{0, 32, 720, 560}, 96);
  for (const SetupButton& b : LayoutSyncSetupPage(in, Measure(96)).buttons) {
    EXPECT_TRUE(b.enabled) << b.action;
  }
  in.leaving = true;
  const SyncSetupLayout l = LayoutSyncSetupPage(in, Measure(96));
  // Without this an empty button list would pass the loop below unnoticed.
  ASSERT_FALSE(l.buttons.empty());
  for (const SetupButton& b : l.buttons) EXPECT_FALSE(b.enabled) << b.action;
}

}  // namespace
}  // namespace ixo_client
