// The address bar's text rules and its reading of the engine's suggestion
// answers: display and comparison forms of URLs, cleaning of pasted text,
// keyword candidates and inline completion. Pure functions, any thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

// One suggestion row of the engine's answer.
struct IxoOmniboxMatch {
  int line = 0;
  std::string type;
  std::wstring contents;
  std::wstring description;
  std::wstring fillIntoEdit;
  std::wstring url;
  std::wstring keyword;
  std::wstring engine;
  std::wstring inlineText;
  bool hasTabMatch = false;
  bool isDefault = false;
  bool deletable = false;
  bool swap = false;

  // Whether the row can turn the field into a search of its engine for `text`.
  bool IsKeywordCandidate(const std::wstring& text, bool anyText) const;
};

inline constexpr size_t kMaxOmniboxMatches = 8;

struct OmniboxAnswer {
  std::wstring input;
  std::vector<IxoOmniboxMatch> matches;  // At most kMaxOmniboxMatches.
};

// "chrome://x" -> "ixo://x" (longer than 8 characters, exact case).
std::wstring RewriteInternalScheme(const std::wstring& text);
// The field's text while it is not being edited: host only, or with keepPath
// host, port and the rest; never the user information.
std::wstring DisplayUrl(const std::wstring& url, bool keepPath);
// Lower-case host and path without the scheme, one "www." and trailing '/'.
std::wstring ComparableUrl(const std::wstring& url);
// "https://host/" of an http(s) URL, else empty.
std::string OriginOfUrl(const std::string& url);
std::wstring TrimSpacesAndTabs(const std::wstring& text);
// Clipboard text made fit for a one-line field: line breaks joined, leading
// "javascript:" schemes dropped (also with blanks between their letters) so
// a paste never runs script.
std::wstring SanitizePastedText(const std::wstring& text);

// Reads the engine's JSON; text that is not an object reads as no input and
// no rows.
OmniboxAnswer ParseOmniboxAnswer(const std::string& json);

// The row selected after a new answer: see the rules in the .cc.
int SelectionAfterAnswer(const std::vector<IxoOmniboxMatch>& matches, bool userSelected,
                         const std::wstring& previousKeyword, int previousRow);

int FindTabKeywordMatch(const std::vector<IxoOmniboxMatch>& matches, int selected,
                        const std::wstring& text, bool anyText);
int FindSpaceKeywordMatch(const std::vector<IxoOmniboxMatch>& matches, int selected,
                          const std::wstring& text, bool anyText, bool allowed);
// The inline completion to show after `typed`, empty for none.
std::wstring InlineCompletionFor(const std::vector<IxoOmniboxMatch>& matches,
                                 const std::wstring& typed);

// The chip colour of a well-known site's keyword (as 0x00BBGGRR), false for others.
bool KeywordBrandColor(const std::wstring& keyword, COLORREF* out);

// The word a double click at `index` selects: [*start, *end).
void WordRangeAt(const std::wstring& text, int index, int* start, int* end);
// Where Ctrl+Backspace starts deleting for a caret at `caret`.
int PreviousWordStart(const std::wstring& text, int caret);

}  // namespace ixo_client
