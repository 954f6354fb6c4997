/*
 * Checks how addresses are cut down for display, with one concern throughout: the host shown must
 * be the one the page is really on. Table tests first cover picking the host out of an address,
 * then shortening hosts, full links and scheme-less display forms to a width. Most of them measure
 * one unit per character, so expected strings can be counted by hand; one repeats the check with a
 * real GDI font. The rest cover reader mode candidates and the hover card, which builds on the
 * same host and shortening rules.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_url_display.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

TEST(UrlDisplayTest, GroupNameIsTheBareHost) {
  const struct { const char* url; const char* host; } cases[] = {
      {"https://user:pw@www.example.com:8443/path?q=1#f", "example.com"},
      {"https://example.com/a@b", "example.com"},
      {"https://www.example.org?x=@y", "example.org"},
      {"https://www.evil.test@bank.test/login", "bank.test"},
      {"http://me@host.test@other/", "other"},
      {"https://bank.test@x@evil.test:443/", "evil.test"},
      {"https://a@b/c@d", "b"},
      {"http://[::1]:8080/x", "[::1]"},
      {"http://u@[2001:db8::2]/", "[2001:db8::2]"},
      {"https://sub.example.com", "sub.example.com"},
      {"https://wwwx.example.com/", "wwwx.example.com"},
      {"about:blank", "about:blank"},
      {"ab", "ab"},
      {"chrome-extension://abcdefghij/page.html", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostForGroupName(c.url), c.host) << c.url;
}

TEST(UrlDisplayTest, ShownHostIsTheOneThePageIsOn) {
  const struct {
    const wchar_t* url;
    const wchar_t* host;  // null: the scheme has no host
  } cases[] = {
      {L"https://www.bank.example@evil.example/login", L"evil.example"},
      {L"https://user:pw@www.example.com:8443/p", L"example.com"},
      {L"https://a@b@c.example/", L"c.example"},
      {L"https://example.com/a@b", L"example.com"},
      {L"https://example.org?x=@y", L"example.org"},
      {L"https://evil.example\\@bank.example/", L"evil.example"},
      {L"https://[::1]:8080/x", L"[::1]"},
      {L"HTTP://News.Example#top", L"News.Example"},
      {L"file:///C:/x", L""},
      {L"https://www./x", L""},
      {L"localhost:8080/x", L"localhost"},
      {L"example.com/path", L"example.com"},
      {L"data:text/html,https://bank.example/", nullptr},
      {L"about:blank#https://bank.example/", nullptr},
      {L"javascript://bank.example/%0Aalert(1)", L"bank.example"},
      // Outside the web schemes a backslash belongs to the user information.
      {L"javascript://bank.example\\@x/%0aalert(1)", L"x"},
      {L"WSS://evil.example\\@bank.example/", L"evil.example"},
      {L"ftp://evil.example\\@bank.example/", L"evil.example"},
      {L"mailto:someone@example.com", nullptr},
      {L"blob:https://bank.example/1", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::wstring> host = DisplayHostOfUrl(c.url);
    if (!c.host) {
      EXPECT_FALSE(host) << c.url;
    } else {
      // A missing value turns into "(none)", so the failure message is readable and an expected
      // empty host does not match it.
      EXPECT_EQ(host.value_or(L"(none)"), c.host) << c.url;
    }
  }
  // User information, host and port all go, while path, query and fragment stay. Text without an
  // authority comes back whole.
  EXPECT_EQ(UrlAfterAuthority(L"https://a@b.example:1/p?q#f"), L"/p?q#f");
  EXPECT_EQ(UrlAfterAuthority(L"data:text/plain,x"), L"data:text/plain,x");
}

// One pixel per character: lengths read as widths.
int CharWidth(std::wstring_view text) { return static_cast<int>(text.size()); }

TEST(UrlDisplayTest, ShortenedHostsKeepTheirEnd) {
  // The host has 34 characters, so width 34 must still return it unshortened.
  const std::wstring host = L"login.secure.accounts.bank.example";
  EXPECT_EQ(ElideHostStart(host, 100, CharWidth), host);
  EXPECT_EQ(ElideHostStart(host, static_cast<int>(host.size()), CharWidth), host);
  // The ellipsis takes 1 and "bank.example" 12, which fills 13. At width 14 the dot before "bank"
  // would fit as well, but it is dropped, so both widths give the same text.
  EXPECT_EQ(ElideHostStart(host, 13, CharWidth), L"\u2026bank.example");
  EXPECT_EQ(ElideHostStart(host, 2, CharWidth), L"\u2026e");
  // A cut just before a dot leaves the dot out.
  EXPECT_EQ(ElideHostStart(host, 14, CharWidth), L"\u2026bank.example");
  // A character outside the basic plane is never cut in half.
  const std::wstring astral = L"\xD83D\xDE00x.example";
  // The pair takes 2 units and "x.example" 9, 11 in all. At width 10 both halves go together,
  // leaving the ellipsis and 9 units.
  EXPECT_EQ(ElideHostStart(astral, 10, CharWidth), L"\u2026x.example");
  EXPECT_EQ(ElideHostStart(astral, 11, CharWidth), astral);
}

// One row of a shortening table: the input, the width allowed and the exact text expected.
struct ElideCase {
  const wchar_t* text;
  int width;
  const wchar_t* shown;
};

// Each case shortened by `elide` to its width, one pixel per character.
void ExpectShortened(std::wstring (*elide)(const std::wstring&, int, const TextWidthFn&),
                     std::initializer_list<ElideCase> cases) {
  for (const ElideCase& c : cases) {
    const std::wstring shown = elide(c.text, c.width, CharWidth);
    EXPECT_EQ(shown, c.shown) << c.text;
    // Checked apart from the text, so an expected string that was itself counted too wide also
    // fails.
    EXPECT_LE(CharWidth(shown), c.width) << c.text;
  }
}

TEST(UrlDisplayTest, ShortenedLinksGiveUpThePathThenTheHostStart) {
  ExpectShortened(&ElideUrlKeepingHost, {
      {L"https://a.example/path", 40, L"https://a.example/path"},
      {L"https://a.example/long/path/here", 24, L"https://a.example/long/\u2026"},
      {L"https://a.example/long/path/here", 18, L"https://a.example\u2026"},
      // The host alone, its start given up, when even it does not fit.
      {L"https://www.login.bank.example.evil.example/x", 20, L"\u2026xample.evil.example"},
      {L"https://login.evil.example/x", 19, L"login.evil.example\u2026"},
      {L"https://login.evil.example/x", 18, L"login.evil.example"},
      {L"https://user@very.long.host.evil.example", 16, L"\u2026st.evil.example"},
      {L"https://www.bank.example@evil.example/login", 40,
       L"https://www.bank.example@evil.example/l\u2026"},
      // Not an address with a host: cut at the end.
      {L"data:text/html,https://bank.example/", 10, L"data:text\u2026"},
      {L"Loading...", 5, L"Load\u2026"},
  });
}

// The address field's display form has no scheme: it starts with its host.
TEST(UrlDisplayTest, ShortenedDisplayFormsGiveUpThePathThenTheHostStart) {
  // A port is kept whole or dropped whole. "example.com:8080" is 16 characters and fits in 20,
  // with 3 left for the path and 1 for the ellipsis. "[2001:db8::2]" is 13, so at 15 the port does
  // not fit and the ellipsis follows the bracket.
  ExpectShortened(&ElideDisplayUrl, {
      {L"example.com/path", 16, L"example.com/path"},
      {L"example.com/long/path/here", 20, L"example.com/long/pa\u2026"},
      {L"example.com:8080/long/path", 20, L"example.com:8080/lo\u2026"},
      {L"news.example?q=1#top", 16, L"news.example?q=\u2026"},
      // The host alone, its start given up, when even it does not fit.
      {L"login.bank.example.evil.example/x", 32, L"login.bank.example.evil.example\u2026"},
      {L"login.bank.example.evil.example/x", 21, L"\u2026example.evil.example"},
      {L"login.bank.example.evil.example", 21, L"\u2026example.evil.example"},
      {L"login.bank.example.evil.example", 13, L"\u2026evil.example"},
      {L"[2001:db8::2]:8080/path", 15, L"[2001:db8::2]\u2026"},
      {L"ixo://settings/privacy/cookies", 18, L"ixo://settings/pr\u2026"},
      // Nothing here is a host: cut at the end.
      {L"about:blank#a-long-fragment", 12, L"about:blank\u2026"},
      {L"file:///C:/Users/someone/page.html", 12, L"file:///C:/\u2026"},
  });
}

TEST(UrlDisplayTest, LinksMeasuredInARealFontFitAndKeepTheHostEnd) {
  // A memory device context is enough for measuring text, so no window is needed.
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH, L"Segoe UI");
  // The previous font is kept because it must be selected back before the new one can be deleted.
  HGDIOBJ old = SelectObject(dc, font);
  // Measures with the font selected in dc at the time of the call, so it may be used only until
  // that font is put back.
  const TextWidthFn width = [dc](std::wstring_view t) { return SingleLineTextWidth(dc, t); };
  const std::wstring url =
      L"https://www.bank.example.account-verify.login.secure-session.evil.example/signin?x=1";
  // The widest limit below is 400, so the address has to be shortened in each round.
  ASSERT_GT(width(url), 400);
  for (const int available : {100, 140, 260, 400}) {
    SCOPED_TRACE(available);
    const std::wstring shown = ElideUrlKeepingHost(url, available, width);
    EXPECT_LE(width(shown), available);
    // Even at 100 pixels the end of the host must survive, since that is the part that tells whose
    // page it is.
    EXPECT_NE(shown.find(L"evil.example"), std::wstring::npos) << WideToUtf8(shown);
  }
  // Order matters: a font still selected into a device context must not be deleted, so the old one
  // goes back first and the context is deleted last.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

TEST(UrlDisplayTest, ReaderIsOfferedExceptForPdfAndInternalPages) {
  // The ending is compared without regard to case and before any query or fragment, so
  // "doc.PDF?download=1" counts as a PDF. It must end the path and include the dot: "doc.pdf.html"
  // and "/pdf" are still offered. An empty address and the chrome and ixo schemes are refused.
  const struct { const char* url; bool reader; } cases[] = {
      {"https://example.com/doc.pdf", false},
      {"https://example.com/doc.PDF?download=1", false},
      {"https://example.com/doc.Pdf#page=2", false},
      {"https://example.com/doc.pdf.html", true},
      {"https://example.com/pdf", true},
      {"https://example.com/", true},
      {"https://example.com/article", true},
      {"", false},
      {"chrome://newtab/", false},
      {"chrome://conversation/1", false},
      {"ixo://skills", false},
      {"chrome://skills/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReaderCandidateUrl(c.url), c.reader) << c.url;
}

TEST(UrlDisplayTest, HoverCardAddressHidesNewTabPagesAndTheBookmarksLineAndShowsTheProductScheme) {
  const struct { const wchar_t* in; const wchar_t* out; bool flag; } cases[] = {
      {L"chrome://newtab/", L"", true},
      {L"chrome://new-tab-page/", L"", true},
      {L"about:blank", L"", true},
      {L"chrome://history", L"ixo://history", true},
      {L"chrome://bookmarks/?id=3", L"ixo://bookmarks/?id=3", false},
      {L"ixo://bookmarks", L"ixo://bookmarks", false},
      {L"chrome://bookmark", L"ixo://bookmark", true},
      {L"https://example.com/", L"https://example.com/", true},
      {L"chrome-extension://mkahbbkbljodhaankknehccjipakcdlc/folio.html",
       L"chrome-extension://mkahbbkbljodhaankknehccjipakcdlc/folio.html", true},
  };
  for (const auto& c : cases) {
    // Both values are edited in place, so each case needs fresh copies.
    std::wstring url = c.in;
    bool flag = true;
    HoverUrlText(&url, &flag);
    EXPECT_EQ(url, c.out) << c.in;
    EXPECT_EQ(flag, c.flag) << c.in;
  }
}

TEST(UrlDisplayTest, HoverCardShowsTheHostThePageIsOnShortenedFromItsStart) {
  const struct {
    const wchar_t* url;
    const wchar_t* text;
    bool host;
  } cases[] = {
      {L"https://bank.example@evil.example/login?next=/", L"evil.example", true},
      {L"https://user:pw@www.example.com:8443/p", L"example.com", true},
      {L"https://a@b@c.example/", L"c.example", true},
      {L"ixo://history", L"ixo://history", true},
      {L"http://[::1]:8080/x", L"[::1]", true},
      {L"data:text/html,https://bank.example/", L"data:text/html,https://bank.example/", false},
      {L"file:///C:/notes.txt", L"file:///C:/notes.txt", false},
  };
  for (const auto& c : cases) {
    const HoverCardAddress address = HoverCardAddressOf(c.url);
    EXPECT_EQ(address.text, c.text) << c.url;
    EXPECT_EQ(address.host, c.host) << c.url;
  }
  // Too long for the card: the start of the host gives way, never its end.
  const TextWidthFn width = [](std::wstring_view t) { return static_cast<int>(t.size()) * 6; };
  // The host is 40 characters, 240 units at 6 each. A limit of 120 holds 20 characters: the
  // ellipsis and the last 19, "counts.evil.example".
  const HoverCardAddress deep = HoverCardAddressOf(
      L"https://bank.example@login.bank.example.accounts.evil.example/a/b");
  const std::wstring shown = ElideHostStart(deep.text, 120, width);
  EXPECT_EQ(shown.front(), L'\u2026');
  EXPECT_LE(width(shown), 120);
  // Past the ellipsis, the shown text must match the tail of the full host character for
  // character.
  EXPECT_EQ(deep.text.substr(deep.text.size() - (shown.size() - 1)), shown.substr(1));
  EXPECT_EQ(shown.find(L'@'), std::wstring::npos);
}

// The card's line is the address it is given, as it is, where it fits; only
// user information goes, and a cut that would halve the host shows the host.
TEST(UrlDisplayTest, HoverCardLineIsTheAddressLessItsUserInformation) {
  ExpectShortened(&HoverCardAddressLine, {
      {L"https://other.example/", 100, L"https://other.example/"},
      {L"https://www.example.com:8443/p?q=1#f", 100, L"https://www.example.com:8443/p?q=1#f"},
      {L"ixo://settings/passwords", 100, L"ixo://settings/passwords"},
      {L"file:///C:/notes.txt", 100, L"file:///C:/notes.txt"},
      {L"https://bank.example@evil.example/login", 100, L"https://evil.example/login"},
      {L"https://user:pw@www.example.com:8443/p", 100, L"https://www.example.com:8443/p"},
      // The middle cut would end inside the host: the host alone, whole.
      {L"https://login.bank.example.accounts.evil.example/a/b/c/d/e/f/g/h", 40,
       L"login.bank.example.accounts.evil.example"},
  });
  // A long path gives way in the middle, the host kept whole before the cut.
  const std::wstring deep = L"https://www.example.com/a/very/long/path/that/never/fits/the/card/end";
  // The address has 69 characters and the width is 60, so a middle cut is needed, and the 24
  // characters through the slash after the host lie before it.
  const std::wstring cut = HoverCardAddressLine(deep, 60, CharWidth);
  EXPECT_EQ(cut, ElideMiddle(deep, 60, CharWidth));
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // check.
  EXPECT_EQ(cut.rfind(L"https://www.example.com/", 0), 0u) << cut;
  EXPECT_NE(cut.find(L'\u2026'), std::wstring::npos) << cut;
  EXPECT_EQ(cut.substr(cut.size() - 3), L"end");
  // Text without a host is cut in its middle as it is.
  const std::wstring data = L"data:text/html,<p>" + std::wstring(80, L'x') + L"</p>";
  // The text is 102 characters long and the "//" form of a host is absent, so the plain middle cut
  // applies unchanged.
  EXPECT_EQ(HoverCardAddressLine(data, 40, CharWidth), ElideMiddle(data, 40, CharWidth));
  // A disguised host behind user information: its end shows, the name before "@" never.
  const std::wstring disguised =
      L"https://bank.example@secure-login.accounts.bank-example.evil-phishing-domain.example:8443/in";
  // The host alone has 63 characters, so it cannot fit in 40 and loses its start; the port and
  // path are gone as well.
  const std::wstring shown = HoverCardAddressLine(disguised, 40, CharWidth);
  EXPECT_EQ(shown.front(), L'\u2026') << shown;
  EXPECT_LE(CharWidth(shown), 40);
  // 28 is the length of "evil-phishing-domain.example", the part of the host that must stay
  // readable.
  EXPECT_EQ(shown.substr(shown.size() - 28), L"evil-phishing-domain.example") << shown;
  EXPECT_EQ(shown.find(L'@'), std::wstring::npos) << shown;
}

}  // namespace
}  // namespace ixo_client
