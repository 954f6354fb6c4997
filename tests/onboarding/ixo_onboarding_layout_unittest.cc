// The first-run window's layout as arithmetic: where the design frame lands
// for a content size, DPI and scroll offset, where each page's controls sit
// and what part of them a pointer reaches while the footer is pinned, and how
// the legal paragraph breaks. A measurer whose every character is 8 design
// pixels wide stands for the font. No window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_onboarding_layout.h"
#include "common/ixo_test_rects.h"

namespace ixo_client {
namespace {

using ixo_test::BlankRect;
using ixo_test::RectInside;
using ixo_test::RectsOverlap;
using ixo_test::RectText;
using ixo_test::SameRect;

OnboardingTextWidth Width(int dpi) {
  return [dpi](const std::wstring& text) {
    return static_cast<int>(text.size()) * MulDiv(8, dpi, 96);
  };
}

constexpr wchar_t kLegal[] = L"I have read and agree to the {0} and to the {1} of this browser.";

OnboardingLayoutInput Input(int32_t page, const RECT& content, int dpi, int scroll = 0) {
  OnboardingLayoutInput in;
  in.frame.content = content;
  in.frame.dpi = dpi;
  in.frame.page = page;
  in.frame.scroll = scroll;
  in.legalText = kLegal;
  in.privacyLink = L"Privacy Policy";
  in.termsLink = L"Terms of Service";
  in.beginTextWidth = 60;
  return in;
}

TEST(OnboardingLayout, TheFrameScrollsAndPinsItsFooterOnlyWhenTheContentIsShort) {
  struct Case {
    int32_t page;
    int height, dpi, scroll;
    bool splits;
    int maxScroll, frameTop, footerFrameTop, footerTop;
  };
  // Content from y 32; the frame is 800 design pixels high.
  const Case cases[] = {
      {kOnboardingLogin, 800, 96, 0, false, 0, 32, 32, 32 + 619},
      {kOnboardingSetName, 800, 96, 0, false, 0, 32, 32, 32 + 648},
      {kOnboardingSetName, 798, 96, 0, false, 0, 32, 32, 32 + 648},  // 2 short: no split
      {kOnboardingSetName, 797, 96, 0, true, 3, 32, 29, 29 + 648},
      {kOnboardingSetName, 600, 96, 120, true, 200, 32 - 120, 632 - 800, 632 - 800 + 648},
      {kOnboardingLogin, 600, 96, 0, true, 200, 32, 632 - 800, 632 - 800 + 619},
      {kOnboardingSigningIn, 600, 96, 0, false, 0, 32, 32, 32 + 648},
      {kOnboardingLayout, 1200, 144, 0, false, 0, 32, 32, 32 + 972},
      {kOnboardingLayout, 1000, 144, 50, true, 200, 32 - 50, 1032 - 1200, 1032 - 1200 + 972},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + ", " + std::to_string(c.height) + " high at " +
                 std::to_string(c.dpi) + " dpi, scrolled " + std::to_string(c.scroll));
    OnboardingFrame f;
    f.content = RECT{0, 32, MulDiv(640, c.dpi, 96), 32 + c.height};
    f.dpi = c.dpi;
    f.page = c.page;
    f.scroll = c.scroll;
    EXPECT_EQ(f.Splits(), c.splits);
    EXPECT_EQ(f.MaxScroll(), c.maxScroll);
    EXPECT_EQ(f.PageFrame(false).top, c.frameTop);
    EXPECT_EQ(f.PageFrame(true).top, c.footerFrameTop);
    EXPECT_EQ(f.FooterTop(), c.footerTop);
    EXPECT_EQ(f.PageFrame(false).bottom - f.PageFrame(false).top, MulDiv(800, c.dpi, 96));
    EXPECT_RECT(f.Place(100, 200, 300, 400, false), f.content.left + MulDiv(100, c.dpi, 96),
                c.frameTop + MulDiv(200, c.dpi, 96), f.content.left + MulDiv(300, c.dpi, 96),
                c.frameTop + MulDiv(400, c.dpi, 96));
  }
}

TEST(OnboardingLayout, TheLoginPageHasItsButtonsAtTheirDesignPlacesAtEachDpi) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const RECT content{0, 32, s(640), 32 + s(800)};
    OnboardingLayoutInput in = Input(kOnboardingLogin, content, dpi);
    OnboardingLayout l = LayoutOnboardingPage(in, Width(dpi));
    ASSERT_EQ(l.controls.size(), 2u);
    EXPECT_EQ(l.controls[0].kind, kControlSignIn);
    EXPECT_RECT(l.controls[0].rect, s(260), 32 + s(635), s(380), 32 + s(675));
    EXPECT_TRUE(l.controls[0].enabled);
    EXPECT_EQ(l.controls[1].kind, kControlContinueAsGuest);
    EXPECT_RECT(l.controls[1].rect, s(120), 32 + s(687), s(520), 32 + s(709));
    ASSERT_EQ(l.texts.size(), 1u);
    EXPECT_EQ(l.texts[0].kind, OnboardingStaticText::kBrand);
    EXPECT_RECT(l.texts[0].rect, s(300), 32 + s(91), s(339), 32 + s(111));

    in.signInBusy = true;
    in.guestHidden = true;
    l = LayoutOnboardingPage(in, Width(dpi));
    ASSERT_EQ(l.controls.size(), 1u) << "no guest button where guest mode is off";
    EXPECT_FALSE(l.controls[0].enabled) << "no second sign-in while one runs";
  }
}

TEST(OnboardingLayout, TheLegalParagraphBreaksAtSpacesAndKeepsItsLinksWhole) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    auto s = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const RECT rect{s(108), s(500), s(532), s(522)};
    const std::vector<LinkedTextRun> runs = LayoutOnboardingLinkedText(
        Width(dpi), dpi, rect, kLegal, L"Privacy Policy", L"Terms of Service");
    const int x0 = rect.left + s(18) + s(10);
    // 396 design pixels after the check box hold 49 characters: the line
    // breaks after "and", whose space goes.
    const std::vector<std::wstring> texts = {L"I have read and agree to the ", L"Privacy Policy",
                                             L" and", L"to the ", L"Terms of Service",
                                             L" of this browser."};
    ASSERT_EQ(runs.size(), texts.size());
    int links = 0;
    for (const LinkedTextRun& run : runs) {
      SCOPED_TRACE(std::string(run.text.begin(), run.text.end()));
      EXPECT_GE(run.rect.left, x0);
      EXPECT_LE(run.rect.right, rect.right);
      EXPECT_EQ(run.rect.bottom - run.rect.top, s(22));
      EXPECT_EQ((run.rect.top - rect.top) % s(22), 0) << "on a line";
      EXPECT_EQ(run.rect.right - run.rect.left, static_cast<int>(run.text.size()) * s(8));
      if (run.link == 0) {
        EXPECT_EQ(run.text, L"Privacy Policy");
      } else if (run.link == 1) {
        EXPECT_EQ(run.text, L"Terms of Service");
      }
      links += run.link >= 0;
    }
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, texts[i]) << i;
      EXPECT_EQ(runs[i].rect.top, i < 3 ? rect.top : rect.top + s(22)) << i;
    }
    EXPECT_EQ(links, 2);
    EXPECT_EQ(runs[3].rect.left, x0) << "the second line starts after the check box";
  }
}

TEST(OnboardingLayout, TheGuestPageStacksItsChecksAndCentresTheBeginButton) {
  const RECT content{0, 32, 640, 832};
  OnboardingLayoutInput in = Input(kOnboardingGuestPrivacy, content, 96);
  in.beginTextWidth = 150;
  const OnboardingLayout l = LayoutOnboardingPage(in, Width(96));
  ASSERT_GE(l.controls.size(), 6u);
  EXPECT_EQ(l.controls[0].kind, kControlLegalCheckbox);
  // Two lines of 22 from design y 500.
  EXPECT_RECT(l.controls[0].rect, 108, 32 + 500, 532, 32 + 544);
  EXPECT_EQ(l.controls[1].kind, kControlPrivacyLink);
  EXPECT_EQ(l.controls[2].kind, kControlTermsLink);
  EXPECT_TRUE(RectInside(l.controls[1].rect, l.controls[0].rect));
  EXPECT_TRUE(RectInside(l.controls[2].rect, l.controls[0].rect));
  EXPECT_EQ(l.controls[3].kind, kControlMetricsCheckbox);
  EXPECT_RECT(l.controls[3].rect, 108, 32 + 556, 532, 32 + 600);
  EXPECT_EQ(l.controls[4].kind, kControlContinueButton);
  // 150 + 32 wide, centred in 640.
  EXPECT_RECT(l.controls[4].rect, 229, 32 + 664, 411, 32 + 704);
  EXPECT_FALSE(l.controls[4].enabled) << "begin waits for the legal agreement";
  EXPECT_EQ(l.controls[5].kind, kControlSignInInstead);
  ASSERT_EQ(l.texts.size(), 6u) << "the title and five rows";
  EXPECT_EQ(l.texts[5].kind, OnboardingStaticText::kGuestRow);
  EXPECT_RECT(l.texts[5].rect, 108, 32 + 172 + 192, 532, 32 + 172 + 192 + 28);
}

// Signing in, the login page (an engine window over the content) fills the
// content, and the page has no controls of its own.
TEST(OnboardingLayout, SigningInTheLoginPageFillsTheContent) {
  struct Size {
    int height, dpi;
  };
  const Size sizes[] = {{800, 96}, {400, 96}, {1200, 144}, {900, 192}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.height) + " high at " + std::to_string(size.dpi) + " dpi");
    const RECT content{0, 32, MulDiv(640, size.dpi, 96), 32 + size.height};
    const OnboardingLayout l =
        LayoutOnboardingPage(Input(kOnboardingSigningIn, content, size.dpi), Width(size.dpi));
    EXPECT_TRUE(l.controls.empty());
    EXPECT_TRUE(l.hits.empty());
    EXPECT_PRED2(SameRect, l.frame.LoginBrowserRect(), content);
  }
}

TEST(OnboardingLayout, EveryPageKeepsItsControlsApartAndReachableInTheirOwnBand) {
  struct Size {
    int height, dpi, scroll;
  };
  // A frame that fits, two that scroll over the pinned footer, and larger DPIs.
  const Size sizes[] = {{800, 96, 0},    {600, 96, 0},    {600, 96, 10000},
                        {1200, 144, 0},  {900, 144, 150}, {1400, 168, 0}};
  const int32_t pages[] = {kOnboardingLogin,   kOnboardingSigningIn, kOnboardingGuestPrivacy,
                           kOnboardingSetName, kOnboardingWelcome,   kOnboardingLayout,
                           kOnboardingNextSteps};
  for (const Size& size : sizes) {
    for (const int32_t page : pages) {
      SCOPED_TRACE("page " + std::to_string(page) + ", " + std::to_string(size.height) +
                   " high at " + std::to_string(size.dpi) + " dpi, scroll " +
                   std::to_string(size.scroll));
      const RECT content{0, 32, MulDiv(640, size.dpi, 96), 32 + size.height};
      const OnboardingLayout l =
          LayoutOnboardingPage(Input(page, content, size.dpi, size.scroll), Width(size.dpi));
      const OnboardingFrame& f = l.frame;
      EXPECT_GE(f.scroll, 0);
      EXPECT_LE(f.scroll, f.MaxScroll()) << "the layout clamps the scroll";
      ASSERT_EQ(l.hits.size(), l.controls.size());
      const int line = f.FooterTop();
      for (size_t i = 0; i < l.controls.size(); ++i) {
        const OnboardingControl& c = l.controls[i];
        const RECT& hit = l.hits[i];
        EXPECT_TRUE(BlankRect(hit) || RectInside(hit, c.rect)) << i << " " << RectText(hit);
        if (!f.Splits()) {
          EXPECT_PRED2(SameRect, hit, c.rect) << i;
          EXPECT_TRUE(RectInside(c.rect, content)) << i << " " << RectText(c.rect);
        } else if (!BlankRect(hit)) {
          const bool footer = IsOnboardingFooterControl(c.kind);
          EXPECT_TRUE(RectInside(hit, content)) << i << " " << RectText(hit);
          EXPECT_TRUE(footer ? hit.top >= line : hit.bottom <= line) << i << " " << RectText(hit);
        }
        if (IsOnboardingFooterControl(c.kind) && f.Splits()) {
          EXPECT_GE(c.rect.top, line) << "a footer button stays in the pinned footer " << i;
          EXPECT_LE(c.rect.bottom, content.bottom) << i;
        }
        // What a pointer reaches never belongs to two controls; the links lie
        // in their paragraph by design.
        for (size_t j = i + 1; j < l.controls.size(); ++j) {
          const bool inParagraph = c.kind == kControlLegalCheckbox &&
                                   (l.controls[j].kind == kControlPrivacyLink ||
                                    l.controls[j].kind == kControlTermsLink);
          if (inParagraph) continue;
          EXPECT_FALSE(RectsOverlap(hit, l.hits[j]))
              << i << " " << RectText(hit) << " and " << j << " " << RectText(l.hits[j]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ixo_client
