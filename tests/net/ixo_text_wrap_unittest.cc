/*
 * Checks how WrapTextForWidth breaks text to a pixel width, and how WordBreakForEdit and
 * IsWordBoundary find word starts. The fixture owns a memory DC with one font selected. Width
 * measures samples on that DC, so a test can ask for a fraction of a text's real width instead of
 * fixed pixels. The wrapped text is then cut up by Lines and, in some tests, checked line by line
 * against DrawTextW. An empty result means the wrapper left the text alone, so tests that look at
 * lines first assert that the result is not empty.
 */
#include "ixo_text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo_client {
namespace {

// Lines of a wrap result, split at line feeds.
std::vector<std::wstring> Lines(const std::wstring& text) {
  // Starting with one element means an empty text gives one empty line, and "a\n" gives "a" and
  // "". A carriage return stays at the end of its line.
  std::vector<std::wstring> out(1);
  for (wchar_t c : text) {
    if (c == L'\n') {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

// Break positions differ between Windows and Wine, so these tests check
// properties: each line fits, nothing but the broken spaces is lost, and
// forbidden breaks never happen.
class IxoTextWrapTest : public testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    // The negative height asks for a character height of 16, not a cell height, so the real line
    // height must be read from the metrics below. The font mapper may pick another face if this
    // one is not installed, which is one more reason not to fix exact widths.
    font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                        L"DejaVu Sans");
    ASSERT_NE(font_, nullptr);
    old_ = SelectObject(dc_, font_);
    TEXTMETRICW tm = {};
    ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
    line_height_ = tm.tmHeight;
  }
  void TearDown() override {
    // The font must leave the DC before it is deleted, so the old one goes back first.
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  // Measures the string as one line, since this GDI call does not act on line ends. Pass single
  // lines only.
  int Width(const std::wstring& s) {
    SIZE size = {};
    GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
  }
  // DT_CALCRECT only measures. Text that wraps makes the rectangle taller, while a single word
  // that is too wide makes it wider, so both sides are checked. DT_NOPREFIX keeps an ampersand
  // counted as a character.
  bool FitsOneLine(const std::wstring& s, int width) {
    RECT rc = {0, 0, width, 0};
    DrawTextW(dc_, s.c_str(), static_cast<int>(s.size()), &rc,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return rc.bottom - rc.top <= line_height_ && rc.right - rc.left <= width;
  }

  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  // Height of one line in the selected font; FitsOneLine takes anything taller as wrapped.
  int line_height_ = 0;
};

TEST_F(IxoTextWrapTest, TextGdiWrapsWellIsLeftAlone) {
  const wchar_t* kTexts[] = {
      L"Plain ASCII text that is far too long for the width given here",
      L"ASCII and \u65E5\u672C\u8A9E\u306E\u6587\u7AE0 mixed together for a long while",
      L"spaced \u2014 em dash in a long long long long sentence",
  };
  for (const wchar_t* text : kTexts) {
    SCOPED_TRACE(testing::Message() << Width(text));
    // 40 pixels is far too narrow for these texts, so the empty result comes from what they
    // contain, not from their fitting.
    EXPECT_EQ(WrapTextForWidth(dc_, text, 40, 0), L"");
  }
}

TEST_F(IxoTextWrapTest, DashTouchingALetterMakesTextEligible) {
  const std::wstring text = L"word\u2014word another word and more words to wrap";
  // Half the text's own width forces a wrap, so an empty result could only mean the text was
  // passed over as in the spaced dash case above.
  EXPECT_NE(WrapTextForWidth(dc_, text, Width(text) / 2, 0), L"");
}

TEST_F(IxoTextWrapTest, EmptyTextOrNoWidthGivesEmpty) {
  EXPECT_EQ(WrapTextForWidth(dc_, L"", 100, 0), L"");
  EXPECT_EQ(WrapTextForWidth(dc_, L"Gr\u00FC\u00DFe", 0, 0), L"");
  EXPECT_EQ(WrapTextForWidth(dc_, L"Gr\u00FC\u00DFe", -5, 0), L"");
}

TEST_F(IxoTextWrapTest, SentenceThatFitsGivesEmpty) {
  const std::wstring text = L"\u00DCber die Br\u00FCcke";
  EXPECT_EQ(WrapTextForWidth(dc_, text, Width(text) + 20, 0), L"");
}

TEST_F(IxoTextWrapTest, LongSentenceBreaksAtSpacesIntoLinesThatFit) {
  const std::wstring kTexts[] = {
      L"F\u00FCr die \u00C4nderung m\u00FCssen Sie die Anwendung neu starten und warten",
      L"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440 \u044D\u0442\u043E "
      L"\u0434\u043B\u0438\u043D\u043D\u0430\u044F \u0441\u0442\u0440\u043E\u043A\u0430 "
      L"\u0442\u0435\u043A\u0441\u0442\u0430",
  };
  for (const std::wstring& text : kTexts) {
    for (int divisor : {2, 3}) {
      // For a text 600 wide, divisor 3 gives 210. Two lines hold at most 420, so at least three
      // are needed, which is what the line count check below relies on.
      const int width = Width(text) / divisor + 10;
      const std::wstring wrapped = WrapTextForWidth(dc_, text, width, 0);
      ASSERT_NE(wrapped, L"");
      const auto lines = Lines(wrapped);
      EXPECT_GE(lines.size(), static_cast<size_t>(divisor));
      std::wstring joined;
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(FitsOneLine(lines[i], width)) << i;
        EXPECT_FALSE(lines[i].empty());
        EXPECT_NE(lines[i].back(), L' ');
        // The samples have single spaces only, so putting one back per break must rebuild the text
        // exactly.
        if (i) joined += L' ';
        joined += lines[i];
      }
      // Only the space at each break went away.
      EXPECT_EQ(joined, text);
    }
  }
}

TEST_F(IxoTextWrapTest, KeyChordIsNeverSplitAtAPlusSign) {
  const std::wstring chord = L"Strg+Umschalt+\u00C4";
  const std::wstring text = L"Dr\u00FCcken Sie " + chord + L" oder " + chord + L" jetzt";
  // The first width is too small for the chord, which must then overflow instead of breaking. The
  // second just holds it, and the third leaves room for other words beside it.
  for (int width : {Width(chord) / 2, Width(chord) + 4, Width(text) / 2}) {
    const std::wstring wrapped = WrapTextForWidth(dc_, text, width, 0);
    ASSERT_NE(wrapped, L"");
    for (const std::wstring& line : Lines(wrapped)) {
      EXPECT_NE(line.front(), L'+') << width;
      EXPECT_NE(line.back(), L'+') << width;
    }
  }
}

TEST_F(IxoTextWrapTest, PlusSignsWithSpacesMayBreakAfterTheSpaces) {
  const std::wstring text = L"\u00C4pfel + Birnen + Kirschen + Pflaumen + Quitten";
  // The width ends just after the second plus sign, where a break is allowed because a space
  // follows.
  const std::wstring wrapped = WrapTextForWidth(dc_, text, Width(L"\u00C4pfel + Birnen +") + 2, 0);
  ASSERT_NE(wrapped, L"");
  EXPECT_GT(Lines(wrapped).size(), 1u);
}

TEST_F(IxoTextWrapTest, LineLimitLeavesTheRestUnbroken) {
  const std::wstring text = L"eins zw\u00F6lf drei vier f\u00FCnf sechs sieben acht neun zehn elf";
  // With a text 400 wide this gives 104. Three lines hold at most 312, so the unlimited wrap needs
  // four or more and a limit of 2 really cuts in.
  const int width = Width(text) / 4 + 4;
  const std::wstring unlimited = WrapTextForWidth(dc_, text, width, 0);
  ASSERT_GE(Lines(unlimited).size(), 4u);
  // The last argument limits the number of lines, and 0 means no limit. With 2, one break is made
  // and the second line keeps all the rest, however wide.
  const std::wstring limited = WrapTextForWidth(dc_, text, width, 2);
  const auto lines = Lines(limited);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], Lines(unlimited)[0]);
  EXPECT_EQ(lines[0] + L" " + lines[1], text);
}

TEST_F(IxoTextWrapTest, ExistingLineEndsStayAndCountAsLines) {
  const std::wstring text = L"Gr\u00FC\u00DFe\r\nzweite Zeile ist lang genug um umzubrechen\nEnde";
  const int width = Width(L"zweite Zeile ist") + 2;
  const std::wstring wrapped = WrapTextForWidth(dc_, text, width, 0);
  ASSERT_NE(wrapped, L"");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(wrapped.rfind(L"Gr\u00FC\u00DFe\r\n", 0), 0u);
  EXPECT_NE(wrapped.find(L"\nEnde"), std::wstring::npos);
  // With a limit of 1, nothing is broken, not even at the existing line end.
  EXPECT_EQ(WrapTextForWidth(dc_, text, width, 1), text);
}

TEST_F(IxoTextWrapTest, WordWiderThanTheWidthOverflowsItsOwnLine) {
  const std::wstring word = L"Donaudampfschifffahrtsgesellschaftskapit\u00E4n";
  const std::wstring text = word + L" f\u00E4hrt los";
  // At a third of the word's width no line can hold it, yet it must stay whole and the next word
  // must still move down.
  const auto lines = Lines(WrapTextForWidth(dc_, text, Width(word) / 3, 0));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], word);
}

TEST_F(IxoTextWrapTest, CacheIsEmptiedWholeWhenFull) {
  const int width = 60;
  // Earlier tests may have left entries in the cache, so the loop watches its size instead of
  // counting calls. The number makes each text a new entry, and the bound of 5000 ends the loop if
  // the cache never fills.
  for (int i = 0; WrapCacheSizeForTesting() < 1024 && i < 5000; ++i) {
    (void)WrapTextForWidth(dc_, L"\u00E9t\u00E9 num\u00E9ro " + std::to_wstring(i) + L" long text",
                           width, 0);
  }
  ASSERT_EQ(WrapCacheSizeForTesting(), 1024u);
  const std::wstring fresh = L"\u00E9t\u00E9 never seen before in this test run";
  const std::wstring first = WrapTextForWidth(dc_, fresh, width, 0);
  // The miss found 1024 entries, dropped them all and then stored its own.
  EXPECT_EQ(WrapCacheSizeForTesting(), 1u);
  // A hit answers the same text without growing the cache.
  EXPECT_EQ(WrapTextForWidth(dc_, fresh, width, 0), first);
  EXPECT_EQ(WrapCacheSizeForTesting(), 1u);
}

TEST(IxoEditWordBreakTest, DelimiterQueries) {
  std::wstring text = L"hello world";
  const int n = static_cast<int>(text.size());
  EXPECT_TRUE(WordBreakForEdit(text.data(), 5, n, WB_ISDELIMITER));   // space before a letter
  EXPECT_FALSE(WordBreakForEdit(text.data(), 2, n, WB_ISDELIMITER));  // inside a word
  EXPECT_FALSE(WordBreakForEdit(text.data(), n, n, WB_ISDELIMITER));  // at the end
  std::wstring ideographs = L"\u65E5\u672C\u8A9E";
  // A line may break between two ideographs without any space.
  EXPECT_TRUE(WordBreakForEdit(ideographs.data(), 1, 3, WB_ISDELIMITER));
}

TEST(IxoEditWordBreakTest, RightAndLeftMoveByWords) {
  std::wstring text = L"hello world again";
  const int n = static_cast<int>(text.size());
  // The words start at 0, 6 and 12. Moving right skips the rest of the word and the space after
  // it.
  EXPECT_EQ(WordBreakForEdit(text.data(), 0, n, WB_RIGHT), 6);
  // From the first letter of a word, left goes to the word before; from inside a word, as with 14
  // below, it goes to that word's own start.
  EXPECT_EQ(WordBreakForEdit(text.data(), 6, n, WB_LEFT), 0);
  EXPECT_EQ(WordBreakForEdit(text.data(), 8, n, WB_RIGHT), 12);
  EXPECT_EQ(WordBreakForEdit(text.data(), 14, n, WB_LEFT), 12);
  EXPECT_EQ(WordBreakForEdit(text.data(), 13, n, WB_RIGHT), n);
  EXPECT_EQ(WordBreakForEdit(text.data(), 0, n, WB_LEFT), 0);
  // 7 is none of the WB_ codes and is answered with 0, as is a text of length 0.
  EXPECT_EQ(WordBreakForEdit(text.data(), 3, n, 7), 0);
  EXPECT_EQ(WordBreakForEdit(text.data(), 3, 0, WB_RIGHT), 0);
}

TEST(IxoEditWordBreakTest, LineEndsStopTheScans) {
  std::wstring text = L"ab\r\ncd";
  const int n = static_cast<int>(text.size());
  // Right stops at the carriage return, index 2, instead of running on to "cd". Left from the end
  // stops at 4, just after the line feed.
  EXPECT_EQ(WordBreakForEdit(text.data(), 0, n, WB_RIGHT), 2);
  EXPECT_EQ(WordBreakForEdit(text.data(), 6, n, WB_LEFT), 4);
}

TEST(IxoEditWordBreakTest, WordBoundaryRules) {
  const std::wstring text = L"ab cd\ne+f";
  const int n = static_cast<int>(text.size());
  EXPECT_FALSE(IsWordBoundary(text.c_str(), n, 1));  // inside "ab"
  EXPECT_FALSE(IsWordBoundary(text.c_str(), n, 2));  // at the space
  EXPECT_TRUE(IsWordBoundary(text.c_str(), n, 3));   // after the space
  EXPECT_TRUE(IsWordBoundary(text.c_str(), n, 6));   // after the line feed
  EXPECT_FALSE(IsWordBoundary(text.c_str(), n, 8));  // chord stays whole
  // The two ends of the text are never boundaries.
  EXPECT_FALSE(IsWordBoundary(text.c_str(), n, 0));
  EXPECT_FALSE(IsWordBoundary(text.c_str(), n, n));
}

// Line breaking allows a break between an ideograph and a plus sign; the
// plus-sign rule takes it away.
TEST(IxoEditWordBreakTest, PlusSignNextToAnIdeographIsNoBoundary) {
  const std::wstring text = L"\u65E5+\u672C";
  EXPECT_FALSE(IsWordBoundary(text.c_str(), 3, 1));
  const std::wstring spaced = L"\u65E5 +\u672C";
  // Index 2 is still just before the plus sign, but now a space comes before it, and that allows
  // the break.
  EXPECT_TRUE(IsWordBoundary(spaced.c_str(), 4, 2));
}

TEST_F(IxoTextWrapTest, IdeographChordStaysWhole) {
  const std::wstring chord = L"\u65E5\u672C+\u8A9E";
  // The chords are joined without spaces, so after the first space the only places to break are
  // between two ideographs.
  const std::wstring text = L"\u00C4 " + chord + chord + chord + chord;
  const std::wstring wrapped = WrapTextForWidth(dc_, text, Width(chord) + 2, 0);
  ASSERT_NE(wrapped, L"");
  for (const std::wstring& line : Lines(wrapped)) {
    EXPECT_NE(line.front(), L'+');
    EXPECT_NE(line.back(), L'+');
  }
}

TEST(IxoEditWordBreakTest, InstallsOnAnEditControl) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", ES_MULTILINE, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);
  SetEditWordBreakProc(edit);
  // Asking the control itself shows that the procedure really was installed.
  EXPECT_EQ(reinterpret_cast<void*>(SendMessageW(edit, EM_GETWORDBREAKPROC, 0, 0)),
            reinterpret_cast<void*>(&WordBreakForEdit));
  DestroyWindow(edit);
}

}  // namespace
}  // namespace ixo_client
