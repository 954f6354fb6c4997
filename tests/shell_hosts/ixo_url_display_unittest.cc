#include <gtest/gtest.h>

#include "ixo_url_display.h"

namespace ixo_client {
namespace {

TEST(UrlDisplayTest, GroupNameIsTheBareHost) {
  const struct { const char* url; const char* host; } cases[] = {
      {"https://user:pw@www.example.com:8443/path?q=1#f", "example.com"},
      {"https://example.com/a@b", "example.com"},
      {"https://www.example.org?x=@y", "example.org"},
      {"https://www.evil.test@bank.test/login", "bank.test"},
      {"http://me@host.test@other/", "host.test@other"},
      {"https://sub.example.com", "sub.example.com"},
      {"https://wwwx.example.com/", "wwwx.example.com"},
      {"about:blank", "about:blank"},
      {"ab", "ab"},
      {"chrome-extension://abcdefghij/page.html", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostForGroupName(c.url), c.host) << c.url;
}

TEST(UrlDisplayTest, ReaderIsOfferedExceptForPdfAndInternalPages) {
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

TEST(UrlDisplayTest, HoverCardAddressHidesNewTabPagesAndShowsTheProductScheme) {
  const struct { const wchar_t* in; const wchar_t* out; bool flag; } cases[] = {
      {L"chrome://newtab/", L"", true},
      {L"chrome://new-tab-page/", L"", true},
      {L"about:blank", L"", true},
      {L"chrome://history", L"ixo://history", true},
      {L"chrome://bookmarks/?id=3", L"ixo://bookmarks/?id=3", false},
      {L"ixo://bookmarks", L"ixo://bookmarks", false},
      {L"chrome://bookmark", L"ixo://bookmark", true},
      {L"https://example.com/", L"https://example.com/", true},
  };
  for (const auto& c : cases) {
    std::wstring url = c.in;
    bool flag = true;
    HoverUrlText(&url, &flag);
    EXPECT_EQ(url, c.out) << c.in;
    EXPECT_EQ(flag, c.flag) << c.in;
  }
}

}  // namespace
}  // namespace ixo_client
