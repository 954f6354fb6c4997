/*
 * Checks how internal addresses are recognised and how addresses and tab titles are turned into
 * the text a user sees. Tables of literal inputs run through the address tests, the display text
 * and the tab title. The title builds on the same ideas as the other two: it names bookmarks and
 * history pages itself and falls back on a shortened address when a tab has no title. Localised
 * names are compared through I18nString, so those rows hold in whatever language it answers.
 */
#include "ixo_internal_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "ixo_i18n.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

TEST(InternalPagesTest, BookmarksAndHistoryAddressesAreTestedByPrefix) {
  struct Case {
    const char* url;
    bool bookmarks;
    bool history;
    bool archived;
  } cases[] = {
      {"chrome://bookmarks", true, false, false},
      {"chrome://bookmarksx/y?q", true, false, false},
      {"ixo://bookmarks", true, false, false},
      {"ixo://bookmark", false, false, false},
      {"CHROME://bookmarks", false, false, false},
      {"chrome://history", false, true, false},
      {"ixo://history#x", false, true, false},
      {"chrome://history?q=a", false, true, false},
      {"chrome://history/archived", false, true, true},
      {"chrome://historyx", false, false, false},
      {"chrome://History", false, false, false},
      {"https://a.test/chrome://history/archived", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBookmarksUrl(c.url), c.bookmarks) << c.url;
    EXPECT_EQ(IsHistoryUrl(c.url), c.history) << c.url;
    EXPECT_EQ(IsArchivedHistoryUrl(c.url), c.archived) << c.url;
  }
  EXPECT_STREQ(BookmarkManagerUrl(), "chrome://bookmarks/");
  EXPECT_TRUE(IsBookmarksUrl(BookmarkManagerUrl()));
}

TEST(InternalPagesTest, UrlsShowInShortForm) {
  struct Case {
    const char* url;
    const char* text;
  } cases[] = {
      {"", ""},
      {"https://www.example.com/", "example.com"},
      {"http://site.test/dir/?q=a%20b%20c", "site.test/dir/?q=a b c"},
      {"https://site.test/dir/", "site.test/dir/"},
      {"https://www.x", "x"},
      {"https://www.", ""},
      {"ftp://files.test/", "ftp://files.test"},
      {"chrome://settings/", "chrome://settings"},
      {"HTTPS://Site.test/", "HTTPS://Site.test"},
      {"file:///C:/My%20Files/report%20one.pdf", "report%20one.pdf"},
      {"file:///C:/docs/", "file:///C:/docs/"},
      {"file:C:\\docs\\a.txt?x", "a.txt"},
      {"about:blank", "about:blank"},
      {"https://a.test/%2%20%20x", "a.test/%2  x"},
      {"https://a.test/#frag", "a.test/#frag"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlDisplayText(c.url), c.text) << c.url;
  EXPECT_EQ(UrlDisplayText("chrome://newtab/"), WideToUtf8(I18nString("app.newTab")));
}

TEST(InternalPagesTest, TabTitlesNameInternalPagesAndShortenUntitledOnes) {
  struct Case {
    const char* title;
    const char* url;
    const char* fallback;
    std::string shown;
  } cases[] = {
      {"Anything", "chrome://bookmarks/?id=3", "", "Bookmarks"},
      {"", "ixo://bookmarks", "", "Bookmarks"},
      {"Mine", "chrome://history/", "", WideToUtf8(I18nString("history.tab.title"))},
      {"My page", "https://a.test/", "", "My page"},
      {"chrome://flags", "chrome://flags", "", "ixo://flags"},
      {"", "chrome://settings/", "", "ixo://settings"},
      {"", "", "https://www.b.test/", "b.test"},
      {"", "", "", ""},
      {"chrome:/", "chrome:/x", "", "chrome:/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InternalPageTitle(c.title, c.url, c.fallback), c.shown) << c.title << " " << c.url;
  }
  // Guards the history row above: a missing string would make both of its sides empty and let it
  // pass.
  EXPECT_NE(WideToUtf8(I18nString("history.tab.title")), "");
}

}  // namespace
}  // namespace ixo_client
