/*
 * Turns raw address bar strings and suggestion JSON into display text, and decides which
 * suggestion row is selected, completes inline or starts a keyword search. ParseOmniboxAnswer
 * builds the row vector, rewriting internal schemes and normalising keyword rows. The selection,
 * keyword and completion functions then read that vector and report a row by index, with -1 for
 * none. Row order matters to them: the default is looked for in the first row alone, and searches
 * return the first hit. The URL, paste and word-boundary functions work on a single string and
 * need no earlier call.
 */
#include "ixo_omnibox_text.h"

#include <algorithm>
#include <iterator>

#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Only A to Z change, so the result doesn't depend on the locale and the text keeps its length.
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c + 32 : c; }

std::wstring AsciiLowerText(std::wstring text) {
  for (wchar_t& c : text) c = AsciiLower(c);
  return text;
}

// Keeps the last character, so "/" stays "/" rather than becoming empty. ComparableUrl has its own
// loop because there an empty result is wanted.
std::wstring DropTrailingSlashes(std::wstring text) {
  while (text.size() > 1 && text.back() == L'/') text.pop_back();
  return text;
}

bool IsSchemeChar(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         c == L'+' || c == L'-' || c == L'.';
}

bool IsPasteSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// What may stand before a "javascript:" scheme and still let it run.
bool IsSchemeFiller(wchar_t c) {
  // Wider than IsPasteSpace, as it also takes control characters and several non-ASCII blanks. It
  // judges only what stands before a scheme, not the gaps between its letters.
  return c <= 32 || c == 127 || c == 160 || (c >= 0x2000 && c <= 0x200B) || c == 0x3000 ||
         c == 0xFEFF;
}

// Where a "javascript:" scheme that starts at `at` ends, 0 for none. Address
// parsers drop tabs and line breaks anywhere, so blanks between its letters
// do not make it another scheme.
size_t ScriptSchemeEnd(const std::wstring& text, size_t at) {
  static constexpr wchar_t kScheme[] = L"javascript:";
  size_t matched = 0;
  for (size_t i = at; i < text.size(); ++i) {
    // Blanks are skipped only once a letter has matched; those in front are the caller's to step
    // over. For "java\tscript:x" and `at` 0 the result is 12, the index of "x".
    if (matched > 0 && IsPasteSpace(text[i])) continue;
    if (AsciiLower(text[i]) != kScheme[matched]) return 0;
    if (++matched == std::size(kScheme) - 1) return i + 1;
  }
  return 0;
}

// A null result from FindString reads as empty text, so ParseOmniboxAnswer can test strings with
// empty() alone.
std::wstring WideMember(const base::DictValue& row, const char* key) {
  const std::string* value = row.FindString(key);
  return value ? Utf8ToWide(*value) : std::wstring();
}

bool FlagMember(const base::DictValue& row, const char* key) {
  return row.FindBool(key).value_or(false);
}

}  // namespace

std::wstring RewriteInternalScheme(const std::wstring& text) {
  if (text.size() > 8 && StartsWith(text, L"chrome://")) return L"ixo://" + text.substr(9);
  return text;
}

std::wstring DisplayUrl(const std::wstring& url, bool keepPath) {
  const size_t sep = url.find(L"://");
  const bool validScheme = url.size() > 2 && sep != std::wstring::npos && sep > 0 &&
                           std::all_of(url.begin(), url.begin() + sep, IsSchemeChar);
  if (!validScheme) return DropTrailingSlashes(RewriteInternalScheme(url));
  const size_t start = sep + 3;
  // The host part must be cut off first, so that an '@' or ':' in the path or query isn't taken
  // for user information or a port.
  size_t end = url.find_first_of(L"/?#", start);
  if (end == std::wstring::npos) end = url.size();
  std::wstring host = url.substr(start, end - start);
  const std::wstring rest = url.substr(end);
  if (const size_t at = host.rfind(L'@'); at != std::wstring::npos) host.erase(0, at + 1);
  std::wstring port;
  if (const size_t colon = host.rfind(L':'); colon != std::wstring::npos) {
    // A ']' after the last colon means the colon belongs to a bracketed IPv6 address: "[::1]" has
    // no port, while "[::1]:80" gives ":80".
    if (host.find(L']', colon) == std::wstring::npos) {
      port = host.substr(colon);
      host.erase(colon);
    }
  }
  if (host.empty()) return DropTrailingSlashes(RewriteInternalScheme(url));
  if (StartsWith(host, L"www.")) host.erase(0, 4);
  if (StartsWith(url, L"chrome://")) host = L"ixo://" + host;
  if (keepPath) return DropTrailingSlashes(host + port + rest);
  if (StartsWith(url, L"chrome-extension:")) return std::wstring();
  return DropTrailingSlashes(host);
}

std::wstring ComparableUrl(const std::wstring& url) {
  const size_t sep = url.find(L"://");
  std::wstring text = AsciiLowerText(sep == std::wstring::npos ? url : url.substr(sep + 3));
  if (StartsWith(text, L"www.")) text.erase(0, 4);
  while (!text.empty() && text.back() == L'/') text.pop_back();
  return text;
}

std::string OriginOfUrl(const std::string& url) {
  const size_t sep = url.find("://");
  if (sep == std::string::npos) return std::string();
  const std::string scheme = url.substr(0, sep);
  if (scheme != "http" && scheme != "https") return std::string();
  const size_t start = sep + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  const std::string host = url.substr(start, end - start);
  if (host.empty() || host[0] == ':' || host[0] == '@') return std::string();
  return scheme + "://" + host + "/";
}

std::wstring TrimSpacesAndTabs(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

std::wstring SanitizePastedText(const std::wstring& text) {
  // all_of is also true for empty text, hence the inner test. Past this point at least one
  // character isn't a blank, which is what stops the two trimming loops below inside the string.
  if (std::all_of(text.begin(), text.end(), IsPasteSpace)) {
    return text.empty() ? std::wstring() : std::wstring(L" ");
  }
  size_t first = 0, last = text.size();
  while (IsPasteSpace(text[first])) ++first;
  while (IsPasteSpace(text[last - 1])) --last;
  const std::wstring trimmed = text.substr(first, last - first);
  // Runs of white space, as [begin, end) with whether they hold a line break.
  struct Run {
    size_t begin, end;
    bool lineBreak;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < trimmed.size();) {
    if (!IsPasteSpace(trimmed[i])) {
      ++i;
      continue;
    }
    Run run{i, i, false};
    while (run.end < trimmed.size() && IsPasteSpace(trimmed[run.end])) {
      if (trimmed[run.end] == L'\r' || trimmed[run.end] == L'\n') run.lineBreak = true;
      ++run.end;
    }
    runs.push_back(run);
    i = run.end;
  }
  // Line breaks vanish only if every run holds one and the text looks like a URL: "exam\nple.com"
  // becomes "example.com". Otherwise each such run becomes one space, as in "foo\nbar" to "foo
  // bar". Runs without a break are copied unchanged.
  const bool allBreaks = std::all_of(runs.begin(), runs.end(), [](const Run& r) {
    return r.lineBreak;
  });
  const bool urlLike = trimmed.find_first_of(L".:") != std::wstring::npos;
  const bool joinWithNothing = allBreaks && urlLike;
  std::wstring rebuilt;
  rebuilt.reserve(trimmed.size());
  size_t pos = 0;
  for (const Run& run : runs) {
    rebuilt.append(trimmed, pos, run.begin - pos);
    if (!run.lineBreak) {
      rebuilt.append(trimmed, run.begin, run.end - run.begin);
    } else if (!joinWithNothing) {
      rebuilt.push_back(L' ');
    }
    pos = run.end;
  }
  rebuilt.append(trimmed, pos, std::wstring::npos);
  size_t scan = 0;
  bool skipped = false;
  // Runs on the joined text, so a scheme split by a line break is seen whole. Looping handles
  // repeats: "javascript: javascript:x" leaves "x". If no scheme was found, the filler passed over
  // is kept.
  while (scan < rebuilt.size()) {
    if (IsSchemeFiller(rebuilt[scan])) {
      ++scan;
      continue;
    }
    if (const size_t end = ScriptSchemeEnd(rebuilt, scan); end != 0) {
      scan = end;
      skipped = true;
      continue;
    }
    break;
  }
  return skipped ? rebuilt.substr(scan) : rebuilt;
}

bool IxoOmniboxMatch::IsKeywordCandidate(const std::wstring& text, bool anyText) const {
  if (engine.empty() || keyword.empty()) return false;
  const std::wstring t = AsciiLowerText(TrimSpacesAndTabs(text));
  // Blank text never qualifies, even with anyText. Without anyText the row must have no URL and
  // its keyword must begin with the typed text, so "you" fits "youtube.com".
  if (anyText || t.empty()) return !t.empty();
  return url.empty() && AsciiLowerText(keyword).rfind(t, 0) == 0;
}

OmniboxAnswer ParseOmniboxAnswer(const std::string& json) {
  OmniboxAnswer answer;
  std::optional<base::DictValue> root = ParseJsonDict(json, 0, 200);
  if (!root) return answer;
  if (const std::string* input = root->FindString("input")) answer.input = Utf8ToWide(*input);
  const base::ListValue* rows = root->FindList("matches");
  if (!rows) return answer;
  for (const base::Value& element : *rows) {
    // Counts kept rows, so skipped elements don't use up the limit.
    if (answer.matches.size() >= kMaxOmniboxMatches) break;
    const base::DictValue* row = element.GetIfDict();
    if (!row) continue;
    IxoOmniboxMatch match;
    // The fallback is the row's index among kept rows, which is lower than its JSON position once
    // an earlier element was skipped.
    match.line = row->FindInt("line").value_or(static_cast<int>(answer.matches.size()));
    if (const std::string* type = row->FindString("type")) match.type = *type;
    if (match.type == "pedal") continue;
    match.contents = RewriteInternalScheme(WideMember(*row, "contents"));
    match.description = WideMember(*row, "description");
    match.fillIntoEdit = RewriteInternalScheme(WideMember(*row, "fillIntoEdit"));
    match.url = WideMember(*row, "url");
    match.keyword = WideMember(*row, "keyword");
    match.engine = WideMember(*row, "engine");
    match.inlineText = WideMember(*row, "inline");
    match.hasTabMatch = FlagMember(*row, "hasTabMatch");
    match.isDefault = FlagMember(*row, "isDefault");
    match.deletable = FlagMember(*row, "deletable");
    match.swap = FlagMember(*row, "swap");
    // A row with an engine but no URL is a keyword search. Clearing isDefault keeps
    // SelectionAfterAnswer from choosing it by default and InlineCompletionFor from completing
    // from it.
    if (!match.engine.empty() && match.url.empty()) {
      match.contents = I18nFormat("addressBar.keywordSearch.suggestionTitle", {match.engine});
      match.description = match.keyword;
      match.isDefault = match.deletable = match.swap = false;
    }
    if (match.contents.empty() && match.description.empty()) continue;
    answer.matches.push_back(std::move(match));
  }
  return answer;
}

// Without a user selection the first row wins if it is the default. A selected keyword is followed
// to its new index, and if it is gone nothing is selected, not even the default. Otherwise the row
// number is kept while in range: row 4 of an answer that now has three rows falls back to the
// default.
int SelectionAfterAnswer(const std::vector<IxoOmniboxMatch>& matches, bool userSelected,
                         const std::wstring& previousKeyword, int previousRow) {
  const int count = static_cast<int>(matches.size());
  const int byDefault = count > 0 && matches[0].isDefault ? 0 : -1;
  if (!userSelected) return byDefault;
  if (!previousKeyword.empty()) {
    for (int i = 0; i < count; ++i) {
      if (matches[i].keyword == previousKeyword) return i;
    }
    return -1;
  }
  return previousRow >= 0 && previousRow < count ? previousRow : byDefault;
}

int FindTabKeywordMatch(const std::vector<IxoOmniboxMatch>& matches, int selected,
                        const std::wstring& text, bool anyText) {
  const int count = static_cast<int>(matches.size());
  // The selected row takes precedence over an earlier candidate; the range check also covers -1
  // and an index left from a longer answer.
  if (selected >= 0 && selected < count && matches[selected].IsKeywordCandidate(text, anyText)) {
    return selected;
  }
  for (int i = 0; i < count; ++i) {
    if (matches[i].IsKeywordCandidate(text, anyText)) return i;
  }
  return -1;
}

int FindSpaceKeywordMatch(const std::vector<IxoOmniboxMatch>& matches, int selected,
                          const std::wstring& text, bool anyText, bool allowed) {
  if (!allowed) return -1;
  const int count = static_cast<int>(matches.size());
  if (selected >= 0 && selected < count && matches[selected].IsKeywordCandidate(text, anyText)) {
    return selected;
  }
  const std::wstring t = AsciiLowerText(TrimSpacesAndTabs(text));
  for (int i = 0; i < count; ++i) {
    const IxoOmniboxMatch& m = matches[i];
    // Stricter than the Tab search: an unselected row needs its whole keyword typed, so
    // "youtube.com" matches but "you" doesn't. The selected row above needs only to be a
    // candidate.
    if (m.url.empty() && !m.keyword.empty() && AsciiLowerText(m.keyword) == t &&
        m.IsKeywordCandidate(text, anyText)) {
      return i;
    }
  }
  return -1;
}

std::wstring InlineCompletionFor(const std::vector<IxoOmniboxMatch>& matches,
                                 const std::wstring& typed) {
  if (matches.empty() || typed.empty()) return std::wstring();
  const IxoOmniboxMatch& first = matches[0];
  if (!first.isDefault || first.inlineText.empty()) return std::wstring();
  if (ComparableUrl(first.fillIntoEdit) == ComparableUrl(typed)) return std::wstring();
  return first.inlineText;
}

bool KeywordBrandColor(const std::wstring& keyword, COLORREF* out) {
  struct Brand {
    const wchar_t* keyword;
    COLORREF colour;
  };
  static constexpr Brand kBrands[] = {
      {L"x.com", RGB(0x00, 0x00, 0x00)},           {L"twitter.com", RGB(0x00, 0x00, 0x00)},
      {L"wikipedia.org", RGB(0x00, 0x00, 0x00)},   {L"spotify.com", RGB(0x1D, 0xB9, 0x54)},
      {L"reddit.com", RGB(0xFF, 0x45, 0x00)},      {L"youtube.com", RGB(0xFF, 0x00, 0x00)},
      {L"github.com", RGB(0x24, 0x29, 0x2F)},      {L"mail.google.com", RGB(0xEA, 0x43, 0x35)},
      {L"docs.google.com", RGB(0x42, 0x85, 0xF4)}, {L"calendar.google.com", RGB(0x42, 0x85, 0xF4)},
      {L"drive.google.com", RGB(0x34, 0xA8, 0x53)},
  };
  const std::wstring lower = AsciiLowerText(keyword);
  for (const Brand& brand : kBrands) {
    if (lower == brand.keyword) {
      if (out) *out = brand.colour;
      return true;
    }
  }
  return false;
}

namespace {

enum class CharClass { kBlank, kPunctuation, kWord };

// The class can depend on the neighbours: the dot in "3.14" and the apostrophe in "don't" count as
// word characters, so a double click takes the whole. The dot in "example.com" is punctuation and
// splits it.
CharClass ClassOf(const std::wstring& text, int i) {
  const wchar_t c = text[i];
  WORD type = 0;
  GetStringTypeW(CT_CTYPE1, &c, 1, &type);
  if (type & (C1_SPACE | C1_BLANK | C1_CNTRL)) return CharClass::kBlank;
  if (type & C1_PUNCT) {
    const int n = static_cast<int>(text.size());
    auto digit = [&](int k) { return k >= 0 && k < n && iswdigit(text[k]); };
    auto alpha = [&](int k) { return k >= 0 && k < n && IsCharAlphaW(text[k]); };
    if ((c == L'.' || c == 0xFF0E) && digit(i - 1) && digit(i + 1)) return CharClass::kWord;
    if ((c == L'\'' || c == 0x2019) && alpha(i - 1) && alpha(i + 1)) return CharClass::kWord;
    if (c == L'_') return CharClass::kWord;
    return CharClass::kPunctuation;
  }
  return CharClass::kWord;
}

}  // namespace

void WordRangeAt(const std::wstring& text, int index, int* start, int* end) {
  const int n = static_cast<int>(text.size());
  // An index at or past the end refers to the last character. The inner max keeps the upper bound
  // at 0 for empty text, where clamp would otherwise get -1.
  int i = std::clamp(index, 0, std::max(n - 1, 0));
  *start = *end = i;
  if (n == 0) return;
  const CharClass cls = ClassOf(text, i);
  auto same = [&](int k) {
    if (ClassOf(text, k) != cls) return false;
    return cls != CharClass::kPunctuation || text[k] == text[i];
  };
  int s = i, e = i + 1;
  while (s > 0 && same(s - 1)) --s;
  while (e < n && same(e)) ++e;
  *start = s;
  *end = e;
}

int PreviousWordStart(const std::wstring& text, int caret) {
  int i = std::clamp(caret, 0, static_cast<int>(text.size()));
  while (i > 0 && iswspace(text[i - 1])) --i;
  if (i == 0) return 0;
  const bool alnum = IsCharAlphaNumericW(text[i - 1]) != FALSE;
  while (i > 0 && !iswspace(text[i - 1]) && (IsCharAlphaNumericW(text[i - 1]) != FALSE) == alnum) {
    --i;
  }
  return i;
}

}  // namespace ixo_client
