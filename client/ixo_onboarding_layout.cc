// The first-run window's geometry: the design frame in the content, each
// page's controls at their design rectangles, and the legal paragraph broken
// into lines with its two links kept whole.
#include "ixo_onboarding_layout.h"

#include <algorithm>

namespace ixo_client {
namespace {

// Rectangles that do not overlap give an all-zero rectangle, which contains no point, so a control
// scrolled fully out of its band cannot be hit.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT out{};
  if (!IntersectRect(&out, &a, &b)) return RECT{0, 0, 0, 0};
  return out;
}

// f_ is a reference to out_.frame, so the clamped scroll goes straight into the result. in_ and
// width_ are references too: the caller's input and measurer must outlive the object.
class PageLayout {
 public:
  PageLayout(const OnboardingLayoutInput& in, const OnboardingTextWidth& width)
      : in_(in), width_(width), f_(out_.frame) {
    // The frame is copied before the clamp because MaxScroll reads its content, DPI and page. With
    // 700 pixels of content at 96 DPI, a scroll of 250 becomes 100.
    f_ = in.frame;
    f_.scroll = std::clamp(f_.scroll, 0, f_.MaxScroll());
  }

  // Controls are added in focus order, so moving an Add call changes that order. The result is
  // moved out at the end, so an object builds once.
  OnboardingLayout Build() {
    switch (f_.page) {
      case kOnboardingLogin:
        Add(kControlSignIn, 0, f_.Place(260, 635, 380, 675, true), !in_.signInBusy);
        if (!in_.guestHidden) Add(kControlContinueAsGuest, 0, f_.Place(120, 687, 520, 709, true));
        break;
      case kOnboardingGuestPrivacy:
      case kOnboardingNextSteps:
        LegalPage(f_.page == kOnboardingGuestPrivacy);
        break;
      case kOnboardingSetName:
        Add(kControlContinueButton, 0, f_.Place(260, 664, 380, 704, true), !in_.nameSubmitting);
        break;
      case kOnboardingWelcome:
        Add(kControlCard, 0, f_.Place(174, 126, 466, 549, false));
        Add(kControlRandomizeCard, 0, f_.Place(300, 585, 340, 625, false));
        FooterButtons(120, true);
        break;
      case kOnboardingLayout: {
        static constexpr int kOptions[3][2] = {{218, 334}, {342, 458}, {466, 582}};
        for (int value = 0; value < 3; ++value) {
          Add(kControlLayoutOption, value,
              f_.Place(92, kOptions[value][0], 548, kOptions[value][1], false));
        }
        FooterButtons(120, true);
        break;
      }
      default:
        break;
    }
    StaticTexts();
    return std::move(out_);
  }

 private:
  // Both vectors grow together, so an index into controls is valid for hits too. The control keeps
  // its full rectangle, while the hit rectangle may be cut.
  void Add(int32_t kind, int32_t value, const RECT& rect, bool enabled = true) {
    out_.controls.push_back(OnboardingControl{kind, value, rect, enabled});
    out_.hits.push_back(f_.Reachable(rect, IsOnboardingFooterControl(kind)));
  }

  void FooterButtons(int width, bool enabled) {
    // Back (120), a gap of 16 and the second button are centred as a group on the 640 design
    // width: a width of 120 gives x = 192, Back at 192 to 312 and the other at 328 to 448.
    const int x = (504 - width) / 2;
    Add(kControlBack, 0, f_.Place(x, 664, x + 120, 704, true));
    Add(kControlContinueButton, 0, f_.Place(x + 136, 664, x + 136 + width, 704, true), enabled);
  }

  std::vector<LinkedTextRun> Runs(const RECT& rect) const {
    return LayoutOnboardingLinkedText(width_, f_.dpi, rect, in_.legalText, in_.privacyLink,
                                      in_.termsLink);
  }

  // The paragraph's height in design pixels: whole lines.
  int LegalHeight(int top) const {
    // The text is laid out once in a one-line rectangle, since line breaking uses its left, top
    // and right but not its bottom. At 144 DPI a line is 33 pixels, so runs ending 66 below the
    // top give 2 lines, or 44 design pixels.
    const RECT line = f_.Place(108, top, 532, top + 22, false);
    const std::vector<LinkedTextRun> runs = Runs(line);
    if (runs.empty()) return 22;
    return ((runs.back().rect.bottom - line.top) / std::max(1, f_.S(22))) * 22;
  }

  // The metrics box moves down with the paragraph. On the guest page, two lines give h = 44, so
  // the box is at 556 to 600; the next steps page puts it 9 lower.
  void LegalPage(bool guest) {
    const int k = guest ? 0 : 9;
    const int h = LegalHeight(500 + k);
    const RECT paragraph = f_.Place(108, 500 + k, 532, 500 + k + h, false);
    Add(kControlLegalCheckbox, 0, paragraph);
    // Link rectangles lie over the paragraph's own, which belongs to the legal check box, and come
    // later in the list, so a search from the front meets the check box first.
    for (const LinkedTextRun& run : Runs(paragraph)) {
      if (run.link == 0) Add(kControlPrivacyLink, 0, run.rect);
      if (run.link == 1) Add(kControlTermsLink, 0, run.rect);
    }
    const int y = 512 + k + h;
    Add(kControlMetricsCheckbox, 0, f_.Place(108, y, 532, y + 44, y >= 648));
    const int w = in_.beginTextWidth < 0 ? 122 : BeginButtonWidth(in_.beginTextWidth);
    if (!guest) {
      FooterButtons(w, in_.legalAccepted);
      return;
    }
    const int x = (640 - w) / 2;
    Add(kControlContinueButton, 0, f_.Place(x, 664, x + w, 704, true), in_.legalAccepted);
    Add(kControlSignInInstead, 0, f_.Place(120, 716, 520, 738, true));
  }

  void Text(OnboardingStaticText::Kind kind, int index, const RECT& rect) {
    out_.texts.push_back(OnboardingStaticText{kind, index, rect});
  }

  void StaticTexts() {
    switch (f_.page) {
      case kOnboardingLogin:
        Text(OnboardingStaticText::kBrand, 0, f_.Place(300, 91, 339, 111, false));
        break;
      case kOnboardingGuestPrivacy:
      case kOnboardingSetName:
      case kOnboardingLayout:
      case kOnboardingNextSteps:
        Text(OnboardingStaticText::kTitle, 0, f_.Place(30, 96, 610, 160, false));
        break;
      default:
        break;
    }
    if (f_.page == kOnboardingGuestPrivacy) {
      for (int i = 0; i < 5; ++i) {
        const OnboardingTextRow& row = kGuestPrivacyRows[i];
        const int y = row.y + 192;
        Text(OnboardingStaticText::kGuestRow, i, f_.Place(108, y, 532, y + row.height, y >= 648));
      }
    } else if (f_.page == kOnboardingNextSteps) {
      for (int i = 0; i < 4; ++i) {
        Text(OnboardingStaticText::kNextStep, i,
             f_.Place(146, 209 + 54 * i, 532, 233 + 54 * i, false));
      }
    }
  }

  const OnboardingLayoutInput& in_;
  const OnboardingTextWidth& width_;
  OnboardingLayout out_;
  OnboardingFrame& f_;
};

}  // namespace

const OnboardingTextRow kGuestPrivacyRows[5] = {
    {"oobe.guestPrivacy.availableNow", 24, 20, 13, true},
    {"oobe.guestPrivacy.browserTitle", 50, 28, 20, false},
    {"oobe.guestPrivacy.browserDescription", 80, 44, 14, false},
    {"oobe.guestPrivacy.requiresSignIn", 146, 20, 13, true},
    {"oobe.guestPrivacy.sync", 172, 28, 20, false},
};

bool IsOnboardingFooterControl(int32_t kind) {
  return kind == kControlBack || kind == kControlSignInInstead || kind == kControlSignIn ||
         kind == kControlContinueAsGuest || kind == kControlContinueButton;
}

// The label gets 32 of padding within 120 to 472: 60 gives 120, 100 gives 132 and 500 gives 472.
// At 472 the footer row with Back still fits, from 16 to 624.
int BeginButtonWidth(int textWidth) {
  return textWidth + 32 < 121 ? 120 : std::min(textWidth + 32, 472);
}

int OnboardingFrame::Overflow() const { return S(800) - (content.bottom - content.top); }

// The pinned footer ignores the scroll: its frame is placed so that design row 800 meets the
// content's bottom. With content from 0 to 700 at 96 DPI its top is -100, and a button at design
// 664 lands at 564.
RECT OnboardingFrame::PageFrame(bool footer) const {
  int top = content.top - scroll;
  if (footer && Splits()) top = content.bottom - S(800);
  return RECT{content.left, top, content.right, top + S(800)};
}

RECT OnboardingFrame::LoginBrowserRect() const { return content; }

int OnboardingFrame::FooterTop() const {
  return PageFrame(true).top + S(page == kOnboardingLogin ? 619 : 648);
}

RECT OnboardingFrame::Place(int x1, int y1, int x2, int y2, bool footer) const {
  const RECT frame = PageFrame(footer);
  return RECT{frame.left + S(x1), frame.top + S(y1), frame.left + S(x2), frame.top + S(y2)};
}

// While split, the two bands meet at FooterTop, so a body control scrolled under the footer cannot
// take a click meant for a footer button.
RECT OnboardingFrame::Reachable(const RECT& rect, bool footer) const {
  if (!Splits()) return rect;
  const int line = FooterTop();
  const RECT band = footer ? RECT{content.left, line, content.right, content.bottom}
                           : RECT{content.left, content.top, content.right, line};
  return Intersect(rect, band);
}

std::vector<LinkedTextRun> LayoutOnboardingLinkedText(const OnboardingTextWidth& width, int dpi,
                                                      const RECT& rect, const std::wstring& templ,
                                                      const std::wstring& first,
                                                      const std::wstring& second) {
  struct Segment {
    std::wstring text;
    int link;
  };
  std::vector<Segment> segments;
  std::wstring rest = templ;
  // A placeholder is three characters, so a shorter rest holds none. The earlier of the two is
  // taken on each round, so a translation may name the links in either order.
  while (rest.size() > 2) {
    const size_t a = rest.find(L"{0}");
    const size_t b = rest.find(L"{1}");
    if (a == std::wstring::npos && b == std::wstring::npos) break;
    const bool firstLink = b == std::wstring::npos || (a != std::wstring::npos && a < b);
    const size_t at = firstLink ? a : b;
    if (at > 0) segments.push_back({rest.substr(0, at), -1});
    segments.push_back({firstLink ? first : second, firstLink ? 0 : 1});
    rest = rest.substr(at + 3);
  }
  segments.push_back({rest, -1});

  auto S = [dpi](int value) { return MulDiv(value, dpi, 96); };
  std::vector<LinkedTextRun> runs;
  const int x0 = rect.left + S(18) + S(10);
  const int lineHeight = S(22);
  int x = x0;
  int y = rect.top;
  auto emit = [&](const std::wstring& text, int link) {
    const int w = width(text);
    runs.push_back({text, link, RECT{x, y, x + w, y + lineHeight}});
    x += w;
  };
  for (const Segment& segment : segments) {
    std::wstring r = segment.text;
    while (!r.empty()) {
      // Spaces at the start of a line are dropped; a rest of spaces alone adds no run.
      if (x == x0) {
        const size_t start = r.find_first_not_of(L' ');
        if (start == std::wstring::npos) break;
        r = r.substr(start);
      }
      if (x + width(r) <= rect.right) {
        emit(r, segment.link);
        break;
      }
      bool broke = false;
      if (segment.link < 0 && r.size() > 1) {
        size_t fitted = std::wstring::npos;
        // Finds the last space whose prefix still fits. The search starts at 1, so the piece is
        // never empty. With 10-pixel characters and 60 pixels of room, "aaa bbb ccc" breaks after
        // "aaa", because "aaa bbb" needs 70.
        for (size_t space = r.find(L' ', 1); space != std::wstring::npos;
             space = r.find(L' ', space + 1)) {
          if (x + width(r.substr(0, space)) > rect.right) break;
          fitted = space;
        }
        if (fitted != std::wstring::npos) {
          emit(r.substr(0, fitted), -1);
          r = r.substr(fitted + 1);
          y += lineHeight;
          x = x0;
          broke = true;
        }
      }
      if (broke) continue;
      // Text that overflows a line it starts is placed anyway; moving it down again would loop
      // forever. Elsewhere on a line, a piece that cannot be broken, such as a link, moves whole
      // to the next one.
      if (x == x0) {
        emit(r, segment.link);
        break;
      }
      y += lineHeight;
      x = x0;
    }
  }
  return runs;
}

OnboardingLayout LayoutOnboardingPage(const OnboardingLayoutInput& in,
                                      const OnboardingTextWidth& width) {
  return PageLayout(in, width).Build();
}

}  // namespace ixo_client
