/*
 * Runs article HTML, titles and extraction results through the code that builds a saved reader
 * page, and compares the text that comes out. ReaderDocument puts the sanitised article behind a
 * head of its own with a content policy, and ReaderAnswerJson wraps an extraction result, with
 * either the raw HTML or that finished document and a file name. The tests share no state and can
 * run in any order. Expected strings are in the sanitiser's own spelling, with attribute values in
 * double quotes and a stray "<" written as an entity.
 */
#include "ixo_reader_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>

#include "ixo_json_reader.h"

namespace ixo_client {
namespace {

// Takes each byte as unsigned because tolower is undefined for negative values, which plain char
// can give for bytes outside ASCII.
std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An article from a page that tries every way we know to run script from the
// saved file.
constexpr char kHostileArticle[] = R"html(<h2>Intro</h2>
<p>Plain <b>bold</b> &amp; <a href="https://example.com/a?x=1&amp;y=2">a link</a>.</p>
<script>alert(1)</script><SCRIPT type="module">alert(2)</SCRIPT >
<iframe src="https://evil.example/"></iframe><object data="x.swf"><param name=a></object>
<img src="cat.png" alt="cat" onerror="alert(3)" ONLOAD=alert(4)>
<img/src="x"/onerror=alert(5)>
<a href="javascript:alert(6)">one</a><a href=" JaVaScRiPt:alert(7)">two</a>
<a href="jav&#x61;script:alert(8)">three</a><a href="java&#9;script:alert(9)">four</a>
<a href="javascript&colon;alert(10)">five</a><form><button formaction="vbscript:x">b</button></form>
<svg><a xlink:href="javascript:alert(11)"><text>svg</text></a><script>alert(12)</script></svg>
<style><a title="</style><img src onerror=alert(13)>">t</a></style>
<svg><style><img src=x onerror=alert(14)></style></svg>
<!--><img src=x onerror=alert(15)>-->
<div title='it"s' data-x="a > b">quoted &gt; text</div>
<p>unclosed <img src=x onerror=alert(16))html";

TEST(ReaderDocumentTest, HostileArticleLosesEveryWayToRunScript) {
  const std::string doc = ReaderDocument("Hostile & <b>", "https://example.com/post", kHostileArticle);
  // Tags and schemes are searched in a lower-cased copy, so that mixed-case spellings count too.
  // Checks of exact output use the unchanged text.
  const std::string lower = Lowered(doc);
  EXPECT_EQ(lower.find("<script"), std::string::npos);
  EXPECT_EQ(lower.find("<iframe"), std::string::npos);
  EXPECT_EQ(lower.find("<object"), std::string::npos);
  EXPECT_EQ(lower.find("javascript:"), std::string::npos);
  EXPECT_EQ(lower.find("vbscript:"), std::string::npos);
  EXPECT_EQ(lower.find("alert(1)"), std::string::npos);
  // The last image tag is cut off by the end of the input and is dropped whole. The numbers in
  // between are not all searched for, because some survive as plain text, such as 14 inside the
  // style.
  EXPECT_EQ(lower.find("alert(16)"), std::string::npos);
  // No tag of the output carries an event-handler attribute.
  const std::regex tag("<[a-z][^>]*>");
  // An attribute name can follow a space, a slash or a closing quote, so the inner pattern accepts
  // each of these before "on". The outer one limits the search to tags, since the same words in
  // text do nothing.
  for (auto it = std::sregex_iterator(lower.begin(), lower.end(), tag); it != std::sregex_iterator();
       ++it) {
    EXPECT_FALSE(std::regex_search(it->str(), std::regex("[\\s/\"']on[a-z]+\\s*=")))
        << it->str();
  }
  // The raw-text trick keeps its img inert: inside the style it is text.
  EXPECT_NE(doc.find("<style>&lt;a title=\"</style><img src>"), std::string::npos);
  // Inside svg a browser parses the content of a style as markup and not as raw text. With the "<"
  // written as an entity, no image tag arises under either reading.
  EXPECT_NE(doc.find("<style>&lt;img src=x onerror=alert(14)></style>"), std::string::npos);
  // What is harmless survives.
  EXPECT_NE(doc.find("<p>Plain <b>bold</b> &amp; <a href=\"https://example.com/a?x=1&amp;y=2\">a link</a>.</p>"),
            std::string::npos);
  EXPECT_NE(doc.find("<img src=\"cat.png\" alt=\"cat\">"), std::string::npos);
  // Single quotes become double ones, so a double quote inside the value has to be escaped or it
  // would end the attribute early.
  EXPECT_NE(doc.find("<div title=\"it&quot;s\" data-x=\"a > b\">quoted &gt; text</div>"),
            std::string::npos);
  // The policy forbids scripts, frames and objects for anything left over.
  EXPECT_NE(doc.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                     "img-src * data:; style-src 'unsafe-inline'; form-action 'none'; "
                     "navigate-to 'none'\">"),
            std::string::npos);
  // A policy in a meta element governs what is parsed after it, so it must come before the
  // article.
  EXPECT_LT(doc.find("Content-Security-Policy"), doc.find("<article>"));
  EXPECT_NE(doc.find("<title>Hostile &amp; &lt;b&gt;</title>\n"), std::string::npos);
  EXPECT_NE(doc.find("<h1>Hostile &amp; &lt;b&gt;</h1>\n"), std::string::npos);
  EXPECT_EQ(doc.find('\r'), std::string::npos);
  // The closing text is 22 bytes long, three end tags of 7 and a newline. This proves that nothing
  // follows it and that the article did not close the page early.
  EXPECT_EQ(doc.rfind("</main></body></html>\n"), doc.size() - 22);
}

// Inputs a fuzzer found that the browser reads differently from the sanitiser.
TEST(ReaderDocumentTest, WhatTheBrowserReadsAsMarkupIsCleanedAsMarkup) {
  struct Case {
    const char* html;
    const char* expected;
  } cases[] = {
      // "<1" opens no tag, so the quotes hold nothing: the script is real.
      {R"h(<1 title="<script>alert(1)</script>">)h", R"h(&lt;1 title="">)h"},
      {R"h(<1 title="<img src=x onerror=alert(2)>">)h", R"h(&lt;1 title="<img src="x">">)h"},
      {R"h(a<9x>b)h", R"h(a&lt;9x>b)h"},
      {R"h(</1 title="<script>x</script>">after)h", R"h(x">after)h"},
      // Every item of an animation's list is a value it may set.
      {R"h(<svg><animate attributeName="href" values="x;javascript:alert(3)"/></svg>)h",
       R"h(<svg><animate attributeName="href" /></svg>)h"},
      {R"h(<set attributeName=href values="https://a/ ; JaVa&#x53;cript:alert(4)">)h",
       R"h(<set attributeName="href">)h"},
      {R"h(<animate values="x&#59;vbscript:alert(5)">)h", R"h(<animate>)h"},
      {R"h(<animate values="0;1;0.5" dur="2s">)h", R"h(<animate values="0;1;0.5" dur="2s">)h"},
      {R"h(<a title="x;javascript:y">t</a>)h", R"h(<a title="x;javascript:y">t</a>)h"},
  };
  // A "</" before a digit starts a bogus comment that runs to the next ">", quotes or not. In that
  // row it swallows everything up to the end of the script tag, the x stays as text, and the stray
  // end tag is dropped. The row with &#59; shows that entities are decoded before a list is split,
  // while a title with the same text is kept because it is no list of values.
  for (const Case& c : cases) EXPECT_EQ(SanitizeReaderHtml(c.html), c.expected) << c.html;
}

// Saved output sanitised again keeps what the first pass kept.
TEST(ReaderDocumentTest, SanitisingTwiceKeepsWhatOnceKept) {
  struct Case {
    const char* html;
    const char* expected;
  } cases[] = {
      {R"h(<animate values='"javascript:x;0'>)h", R"h(<animate values="&quot;javascript:x;0">)h"},
      {R"h(<set values='a";b' to='"'>)h", R"h(<set values="a&quot;;b" to="&quot;">)h"},
      {R"h(<a href='"javascript:x'>t</a>)h", R"h(<a href="&quot;javascript:x">t</a>)h"},
      {R"h(<div title='it"s &amp; x'>d</div>)h", R"h(<div title="it&quot;s &amp; x">d</div>)h"},
  };
  // The output must be a fixed point. A quote before "javascript:" makes it no scheme, and it is
  // written as &quot;, which itself contains a semicolon. If a second pass split the list before
  // decoding, it would find "javascript:x" as an item of its own and remove the attribute.
  for (const Case& c : cases) {
    const std::string once = SanitizeReaderHtml(c.html);
    EXPECT_EQ(once, c.expected) << c.html;
    EXPECT_EQ(SanitizeReaderHtml(once), once) << c.html;
  }
}

TEST(ReaderDocumentTest, TheBaseTakesTheSourceAddressOnlyWhenTheLinkDoes) {
  struct Case {
    const char* source;
    const char* href;
  } cases[] = {
      {"https://example.com/a?b=1&c=2", "https://example.com/a?b=1&amp;c=2"},
      {"javascript:alert(1)", ""},
      {" jav&#x61;script:alert(2)", ""},
      {"\tVBScript:x", ""},
  };
  // The base element and the visible source link must agree. Entities, leading white space and
  // capitals do not hide a scheme: each of the last three rows leaves both addresses empty.
  // Relative addresses in the article are resolved against the base, so it needs the same check as
  // a link.
  for (const Case& c : cases) {
    const std::string doc = ReaderDocument("T", c.source, "");
    const std::string href = std::string("href=\"") + c.href + "\"";
    EXPECT_NE(doc.find("<base " + href + ">\n"), std::string::npos) << c.source;
    EXPECT_NE(doc.find("<p class=\"source\"><a " + href + ">"), std::string::npos) << c.source;
  }
}

TEST(ReaderDocumentTest, ArticleCannotLoadPostOrNavigateByItself) {
  constexpr char kArticle[] = R"html(<p>before</p>
<meta http-equiv="refresh" content="0; url=https://evil.example/">
<META HTTP-EQUIV=Refresh CONTENT="1;URL=https://evil.example/2"/>
<link rel="prefetch" href="https://evil.example/track"><LINK rel=dns-prefetch href=//evil.example>
<link rel="preload" as="image" href="https://evil.example/p.png">
<form action="https://evil.example/post" method="post"><input name="q" value="kept"><button>Go</button></form>
<FORM ACTION=https://evil.example/2><p>inner</p></FORM>
<button formaction="https://evil.example/3" form="f">b</button>
<p>after</p>)html";
  const std::string doc = ReaderDocument("T", "https://example.com/post", kArticle);
  // Starts at the article because the head has meta elements of its own that must stay. The copy
  // is lower-cased, which is why the button is expected to read "go".
  const std::string body = Lowered(doc.substr(doc.find("<article>")));
  // Form tags go but their contents stay, whereas meta and link elements vanish whole. Every
  // address in the input sat in one of these tags or in a formaction, so the host name must not
  // appear at all.
  for (const char* gone : {"<meta", "<link", "<form", "</form", "formaction", "evil.example"}) {
    EXPECT_EQ(body.find(gone), std::string::npos) << gone;
  }
  // What the form held stays readable, just inert.
  for (const char* kept : {"<p>before</p>", "<input name=\"q\" value=\"kept\">",
                           "<button>go</button>", "<p>inner</p>", "<p>after</p>"}) {
    EXPECT_NE(body.find(kept), std::string::npos) << kept;
  }
  // The document's own head keeps its charset, policy and viewport.
  const std::string head = doc.substr(0, doc.find("<article>"));
  // Proves that the removal of meta elements applies to the article and not to the page built
  // around it.
  EXPECT_NE(head.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(head.find("form-action 'none'"), std::string::npos);
  EXPECT_NE(head.find("navigate-to 'none'"), std::string::npos);
}

TEST(ReaderDocumentTest, FileNamesAreSafeOnWindows) {
  // Forbidden characters become dashes, and dots and spaces at the end are trimmed before the cut
  // to 80 bytes. 79 letters and a two-byte character make 81, so the character is dropped, while
  // 78 and 2 just fit. A device name is recognised by the part before the first dot without its
  // trailing spaces. Some literals are split in two because a hex escape takes in any hex digits
  // that follow, so "\xAE" would swallow the f of "fdp".
  struct Case {
    std::string title;
    std::string expected;
  } cases[] = {
      {"a/b:c?d.", "a-b-c-d.html"},
      {" . . ", "ixo-article.html"},
      {"", "ixo-article.html"},
      {std::string(100, 'x'), std::string(80, 'x') + ".html"},
      {"tab\there", "tab-here.html"},
      {"Fish & Chips", "Fish & Chips.html"},
      // 79 letters and a two-byte character: the cut keeps the character whole or not at all.
      {std::string(79, 'a') + "\xC3\xA9" + "z", std::string(79, 'a') + ".html"},
      {std::string(78, 'a') + "\xC3\xA9" + "z", std::string(78, 'a') + "\xC3\xA9.html"},
      // Dots and spaces that the cut leaves at the end stay.
      {std::string(79, 'a') + ". tail", std::string(79, 'a') + "..html"},
      {std::string(79, 'a') + " tail", std::string(79, 'a') + " .html"},
      {"CON", "ixo-CON.html"},
      {"nul.txt", "ixo-nul.txt.html"},
      {"com7", "ixo-com7.html"},
      {"LPT1 ", "ixo-LPT1.html"},
      {"Console", "Console.html"},
      // Windows drops the spaces before the extension and opens the device.
      {"CON .x", "ixo-CON .x.html"},
      {"aux   .txt.md", "ixo-aux   .txt.md.html"},
      {"COM1 .", "ixo-COM1.html"},
      {"CON x.txt", "CON x.txt.html"},
      {"COM0", "COM0.html"},
      // Superscript digits name the same ports.
      {"COM\xC2\xB9", "ixo-COM\xC2\xB9.html"},
      {"lpt\xC2\xB3.txt", "ixo-lpt\xC2\xB3.txt.html"},
      {"COM\xC2\xB2x", "COM\xC2\xB2x.html"},
      {"COM\xC2\xB9\xC2\xB9", "COM\xC2\xB9\xC2\xB9.html"},
      // Bidirectional controls are dropped, so the name reads as it is.
      {"invoice\xE2\x80\xAE" "fdp.exe", "invoicefdp.exe.html"},
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9" "c\xE2\x80\x8F" "d\xD8\x9C" "e\xE2\x80\xAA", "abcde.html"},
      // Other characters beside them are untouched.
      {"\xE2\x80\x94" "dash\xE2\x80\xAF", "\xE2\x80\x94" "dash\xE2\x80\xAF.html"},
      // A device name hidden behind a control is still a device name.
      {"\xE2\x80\xAE" "CON", "ixo-CON.html"},
  };
  // The title is added to the message so that a failing row can be told from the others.
  for (const Case& c : cases) EXPECT_EQ(ReaderSuggestedFileName(c.title), c.expected) << c.title;
}

TEST(ReaderDocumentTest, AnswersFollowTheVerbAndItsFlags) {
  const char* result =
      R"({"ok":true,"title":"T/1","sourceURL":"https://e.x/","contentHTML":"<p onclick=x>hi</p>",
          "byline":"B","coverage":0.5,"codeBlockCount":2,"htmlLength":20})";
  // Asking for the document replaces the HTML and its length, even if the HTML was asked for as
  // well. Without it, includeHtml decides about contentHTML alone, and the length is reported
  // either way. A failed result, text that is not JSON and a null pointer each give an answer with
  // an error.
  struct Case {
    const char* json;
    bool document;
    bool includeHtml;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {result, false, true, {"contentHTML", "htmlLength", "pageCount", "byline", "coverage"},
       {"document", "suggestedFileName", "lang"}},
      {result, false, false, {"htmlLength", "pageCount"}, {"contentHTML"}},
      {result, true, true, {"document", "suggestedFileName", "isComplete"},
       {"htmlLength", "contentHTML"}},
      {R"({"ok":false})", false, true, {"error"}, {"title"}},
      {"not json", true, true, {"error"}, {"document"}},
      {nullptr, true, true, {"error"}, {"document"}},
  };
  for (const Case& c : cases) {
    auto answer = ParseJsonDict(ReaderAnswerJson(c.json, c.document, c.includeHtml), 0, 20);
    // Even for a null or broken result the answer must be a JSON object, or the lookups below
    // would have nothing to read.
    ASSERT_TRUE(answer.has_value());
    for (const auto& key : c.present) EXPECT_NE(answer->Find(key), nullptr) << key;
    for (const auto& key : c.absent) EXPECT_EQ(answer->Find(key), nullptr) << key;
  }
  // The title "T/1" gives "T-1.html", as a slash cannot stand in a file name. The paragraph loses
  // its onclick, which shows that the document in the answer has been through the sanitiser.
  auto ok = ParseJsonDict(ReaderAnswerJson(result, true, true), 0, 20);
  EXPECT_EQ(*ok->FindString("rung"), "distiller");
  EXPECT_EQ(*ok->FindString("suggestedFileName"), "T-1.html");
  EXPECT_NE(ok->FindString("document")->find("<p>hi</p>"), std::string::npos);
  // A reason given by the extraction is passed on unchanged. Input that cannot be parsed has none,
  // so "no_article_detected" is filled in.
  auto failed = ParseJsonDict(ReaderAnswerJson(R"({"ok":false,"error":"paywall"})", true, true), 0, 20);
  EXPECT_EQ(*failed->FindString("error"), "paywall");
  auto bad = ParseJsonDict(ReaderAnswerJson("[", false, true), 0, 20);
  EXPECT_EQ(*bad->FindString("error"), "no_article_detected");
}

}  // namespace
}  // namespace ixo_client
