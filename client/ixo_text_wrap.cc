/*
 * Inserts line breaks into text before it is drawn, and finds word boundaries for EDIT controls.
 * Both take their break positions from DirectWrite through AnalyzeBreaks, which also keeps
 * plus-sign chords whole. WrapTextForWidth caches its results and answers with an empty string
 * when the text should be drawn as it is. The EDIT procedure remembers its last answers, because
 * the meaning of a call can depend on the one before. The cache and that memory are unlocked
 * statics, so both belong to one thread.
 */
#include "ixo_text_wrap.h"

#include <dwrite.h>

#include <map>
#include <tuple>
#include <vector>

namespace ixo_client {
namespace {

constexpr size_t kWrapCacheLimit = 1024;
constexpr int kEditScanLimit = 1024;

// 0x3000 is the ideographic space used in East Asian text.
bool IsBreakWhitespace(wchar_t c) {
  return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ' || c == 0x3000;
}

// Skipped by the EDIT scans (line ends are handled apart).
bool IsBlank(wchar_t c) { return c == L'\t' || c == L' ' || c == 0x3000; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Text analysis source and sink of one DirectWrite line-break analysis.
class BreakpointCollector final : public IDWriteTextAnalysisSource,
                                  public IDWriteTextAnalysisSink {
 public:
  // Keeps the pointer without copying the text, which must therefore stay alive during the
  // analysis. One breakpoint per code unit is allocated up front.
  BreakpointCollector(const wchar_t* text, UINT32 length)
      : text_(text), length_(length), breakpoints_(length) {}

  std::vector<DWRITE_LINE_BREAKPOINT>& breakpoints() { return breakpoints_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    // Both bases derive from IUnknown, so one has to be chosen for it. Each cast yields the
    // address of the matching base, and the two differ.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDWriteTextAnalysisSource)) {
      *out = static_cast<IDWriteTextAnalysisSource*>(this);
      return S_OK;
    }
    if (riid == __uuidof(IDWriteTextAnalysisSink)) {
      *out = static_cast<IDWriteTextAnalysisSink*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // It lives on the caller's stack: reference counting does nothing.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** text,
                                              UINT32* text_len) override {
    // Null with length 0 tells the analyzer that the text ends here.
    if (position >= length_) {
      *text = nullptr;
      *text_len = 0;
    } else {
      *text = text_ + position;
      *text_len = length_ - position;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** text,
                                                  UINT32* text_len) override {
    if (position == 0 || position > length_) {
      *text = nullptr;
      *text_len = 0;
    } else {
      *text = text_;
      *text_len = position;
    }
    return S_OK;
  }
  // Line breaks do not depend on the direction; wrapped text is laid out left to right.
  DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override {
    return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* text_len,
                                          const WCHAR** locale) override {
    *text_len = position < length_ ? length_ - position : 0;
    *locale = L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32 position, UINT32* text_len,
                                                  IDWriteNumberSubstitution** sub) override {
    *text_len = position < length_ ? length_ - position : 0;
    *sub = nullptr;
    return S_OK;
  }

  // Only AnalyzeLineBreakpoints runs: the sink gets no other result.
  HRESULT STDMETHODCALLTYPE SetScriptAnalysis(UINT32, UINT32,
                                              const DWRITE_SCRIPT_ANALYSIS*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetLineBreakpoints(UINT32 position, UINT32 length,
                                               const DWRITE_LINE_BREAKPOINT* bp) override {
    // The second condition keeps writes inside the vector, whatever range is reported.
    for (UINT32 i = 0; i < length && position + i < length_; ++i) breakpoints_[position + i] = bp[i];
    return S_OK;
  }
  // No bidi analysis runs either.
  HRESULT STDMETHODCALLTYPE SetBidiLevel(UINT32, UINT32, UINT8, UINT8) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetNumberSubstitution(UINT32, UINT32,
                                                  IDWriteNumberSubstitution*) override {
    return S_OK;
  }

 private:
  const wchar_t* text_;
  UINT32 length_;
  std::vector<DWRITE_LINE_BREAKPOINT> breakpoints_;
};

IDWriteTextAnalyzer* SharedTextAnalyzer() {
  // Made once; a failure is kept as null, and AnalyzeBreaks then answers false each time.
  static IDWriteTextAnalyzer* analyzer = [] {
    IDWriteFactory* factory = nullptr;
    IDWriteTextAnalyzer* made = nullptr;
    if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                      reinterpret_cast<IUnknown**>(&factory)))) {
      if (FAILED(factory->CreateTextAnalyzer(&made))) made = nullptr;
      factory->Release();
    }
    return made;
  }();
  return analyzer;
}

// A key chord written with plus signs stays whole.
void ApplyPlusSignRule(const wchar_t* text, std::vector<DWRITE_LINE_BREAKPOINT>& bp) {
  // bp[i] describes the break after character i. In "Ctrl+Alt" the breaks before and after the
  // plus are both forbidden; in "Ctrl + Alt" the neighbours are white space and the breaks stay.
  for (size_t i = 0; i + 1 < bp.size(); ++i) {
    if ((text[i] == L'+' && !bp[i + 1].isWhitespace) ||
        (text[i + 1] == L'+' && !bp[i].isWhitespace)) {
      bp[i].breakConditionAfter = DWRITE_BREAK_CONDITION_MAY_NOT_BREAK;
    }
  }
}

bool AnalyzeBreaks(const wchar_t* text, UINT32 length, std::vector<DWRITE_LINE_BREAKPOINT>* out) {
  IDWriteTextAnalyzer* analyzer = SharedTextAnalyzer();
  if (!analyzer || length == 0) return false;
  BreakpointCollector collector(text, length);
  if (FAILED(analyzer->AnalyzeLineBreakpoints(&collector, 0, length, &collector))) return false;
  ApplyPlusSignRule(text, collector.breakpoints());
  *out = std::move(collector.breakpoints());
  return true;
}

// Plain ASCII and text from U+2E80 up are left to DrawTextW. Characters in 2000..2E7F count only
// beside an ASCII letter: "wait…" needs wrapping here, "3 … 5" does not.
bool NeedsOwnWrapping(std::wstring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0x80 && c <= 0x1FFF) return true;
    if (c >= 0x2000 && c <= 0x2E7F &&
        ((i > 0 && IsAsciiLetter(text[i - 1])) ||
         (i + 1 < text.size() && IsAsciiLetter(text[i + 1])))) {
      return true;
    }
  }
  return false;
}

// True when the text fits on one line of the width.
bool Fits(HDC dc, const wchar_t* text, int length, int width, int line_height) {
  if (length == 0) return true;
  RECT rc = {0, 0, width, 0};
  if (!DrawTextW(dc, text, length, &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX)) return false;
  // Both sides are checked because DrawTextW wraps by growing the height, yet a single word that
  // is too long widens the rectangle instead.
  return rc.bottom - rc.top <= line_height && rc.right - rc.left <= width;
}

using WrapCacheKey = std::tuple<std::wstring, std::wstring, LONG, LONG, BYTE, int32_t, int32_t>;

std::map<WrapCacheKey, std::wstring>& WrapCache() {
  static auto* cache = new std::map<WrapCacheKey, std::wstring>();
  return *cache;
}

std::wstring ComputeWrap(HDC dc, std::wstring_view text, int32_t width, int32_t max_lines) {
  TEXTMETRICW tm = {};
  if (!GetTextMetricsW(dc, &tm)) return {};
  const int line_height = tm.tmHeight;
  const int n = static_cast<int>(text.size());
  if (Fits(dc, text.data(), n, width, line_height)) return {};
  std::vector<DWRITE_LINE_BREAKPOINT> bp;
  if (!AnalyzeBreaks(text.data(), static_cast<UINT32>(n), &bp)) return {};

  // White space before a break neither counts towards the width nor reaches the output.
  auto trimmed_end = [&](int start, int end) {
    while (end > start && bp[end - 1].isWhitespace) --end;
    return end;
  };
  std::wstring result;
  result.reserve(text.size() + 8);
  int pos = 0;
  int lines = 1;
  std::vector<int> candidates;
  // `lines` is the number of the line being built, existing line ends included. On the last
  // permitted line the loop stops and the remainder is appended unbroken, which leaves something
  // for DrawTextW to end with an ellipsis.
  while (pos < n && (max_lines <= 0 || lines < max_lines)) {
    int para_end = pos;
    while (para_end < n && text[para_end] != L'\r' && text[para_end] != L'\n') ++para_end;
    candidates.clear();
    // A candidate is the index where the next line would start. The paragraph end is always added,
    // so the list is never empty.
    for (int q = pos + 1; q < para_end; ++q) {
      if (bp[q - 1].breakConditionAfter == DWRITE_BREAK_CONDITION_CAN_BREAK) candidates.push_back(q);
    }
    candidates.push_back(para_end);
    // First candidate that does not fit.
    size_t lo = 0, hi = candidates.size();
    // Binary search, relying on shorter pieces fitting whenever a longer one does. If 5 and 9 fit
    // out of 5, 9 and 14, `lo` ends at 2 and the break is at 9.
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const int end = trimmed_end(pos, candidates[mid]);
      if (Fits(dc, text.data() + pos, end - pos, width, line_height)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // When nothing fits, the first candidate is used anyway: an overlong word gets its own line
    // and `pos` still advances.
    const int brk = candidates[lo == 0 ? 0 : lo - 1];
    if (brk < para_end) {
      result.append(text.substr(pos, trimmed_end(pos, brk) - pos));
      result.push_back(L'\n');
      ++lines;
      pos = brk;
    } else {
      int end = para_end;
      if (end < n) {
        // CR LF is one line end and is copied unchanged. An empty paragraph also comes through
        // here, so its line end is consumed and the loop moves on.
        end += (text[end] == L'\r' && end + 1 < n && text[end + 1] == L'\n') ? 2 : 1;
        ++lines;
      }
      result.append(text.substr(pos, end - pos));
      pos = end;
    }
  }
  if (pos < n) result.append(text.substr(pos));
  return result;
}

// What the previous calls leave for the next: the index last answered true or false by
// WB_ISDELIMITER, with -1 for none, and whether the last WB_RIGHT started at an index just
// answered true.
struct EditBreakState {
  int last_true = -1;
  int last_false = -1;
  bool right_repeat = false;
};

EditBreakState& EditState() {
  static EditBreakState state;
  return state;
}

// Scan stops of the EDIT procedure: a line end, or a word start.
bool IsEditStop(const wchar_t* text, int n, int i) {
  // Reads the character before `i`, so `i` must be at least 1.
  return IsBreakWhitespace(text[i - 1]) || IsWordBoundary(text, n, i);
}

}  // namespace

std::wstring WrapTextForWidth(HDC dc, std::wstring_view text, int32_t width, int32_t max_lines) {
  if (width <= 0 || text.empty() || !NeedsOwnWrapping(text)) return {};
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  LOGFONTW lf = {};
  if (!font || GetObjectW(font, sizeof(lf), &lf) == 0) return {};
  // Holds the inputs that change the result, font included. Empty results are cached as well, so
  // text that fits is not measured again.
  WrapCacheKey key(std::wstring(text), std::wstring(lf.lfFaceName), lf.lfHeight, lf.lfWeight,
                   lf.lfItalic, width, max_lines);
  auto& cache = WrapCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::wstring result = ComputeWrap(dc, text, width, max_lines);
  if (cache.size() >= kWrapCacheLimit) cache.clear();
  cache.emplace(std::move(key), result);
  return result;
}

size_t WrapCacheSizeForTesting() { return WrapCache().size(); }

bool IsWordBoundary(const wchar_t* text, int length, int p) {
  if (!text || p < 1 || p >= length) return false;
  const wchar_t c = text[p];
  const wchar_t prev = text[p - 1];
  if (IsBreakWhitespace(c)) return false;
  if (prev == L'\r' || prev == L'\n') return true;
  // Settles the common cases without DirectWrite: a letter or digit after white space starts a
  // word, and one after another letter or digit does not.
  if (c <= 0x2E7F && IsCharAlphaNumericW(c)) {
    if (IsBreakWhitespace(prev)) return true;
    if (prev <= 0x2E7F && IsCharAlphaNumericW(prev)) return false;
  }
  // Analyses at most 16 characters on either side, which bounds the cost in long texts. For p = 50
  // of 100, start is 34, the window is 32 and the break is read from bp[15].
  const int start = p > 16 ? p - 16 : 0;
  const int window = std::min(length - start, p - start + 16);
  std::vector<DWRITE_LINE_BREAKPOINT> bp;
  if (!AnalyzeBreaks(text + start, static_cast<UINT32>(window), &bp)) return false;
  return bp[p - 1 - start].breakConditionAfter == DWRITE_BREAK_CONDITION_CAN_BREAK;
}

static int EditWordBreak(LPWSTR text, int current, int n, int action) {
  if (!text || n <= 0) return 0;
  const int a = current < 0 ? 0 : (current > n ? n : current);
  EditBreakState& s = EditState();
  switch (action) {
    case WB_ISDELIMITER: {
      bool answer = false;
      if (a < n) {
        if (IsBreakWhitespace(text[a])) {
          // A white space character is a delimiter only as the last of its run: before more white
          // space, a word start or the end of the text.
          answer = a + 1 == n || IsBreakWhitespace(text[a + 1]) || IsWordBoundary(text, n, a + 1);
        } else {
          answer = (a == 0 || IsWordBoundary(text, n, a)) &&
                   (a + 1 == n || IsWordBoundary(text, n, a + 1));
        }
      }
      s.last_true = answer ? a : -1;
      s.last_false = answer ? -1 : a;
      s.right_repeat = false;
      return answer ? TRUE : FALSE;
    }
    case WB_RIGHT: {
      const int taken = s.last_true;
      const bool taken_repeat = s.right_repeat;
      s.last_true = -1;
      s.right_repeat = a == taken;
      // Directly after a true answer for this index the caret position is already right, unless a
      // blank or line feed is there to be skipped.
      if (a < n && a == taken && !IsBlank(text[a]) && text[a] != L'\n') return a;
      const int start = (a != 0 && taken_repeat) ? a : a + 1;
      if (start >= n) return n;
      const int limit = std::min(n, a + kEditScanLimit);
      for (int i = start; i < limit; ++i) {
        const wchar_t c = text[i];
        // Blanks are passed over so the scan lands on a word, and the line feed of a CR LF pair is
        // skipped so the pair is never split.
        if (IsBlank(c) || (c == L'\n' && text[i - 1] == L'\r')) continue;
        if (c == L'\n' || c == L'\r') return i;
        if (IsEditStop(text, n, i)) return i;
      }
      return limit;
    }
    case WB_LEFT: {
      const int taken = s.last_false;
      s.last_true = s.last_false = -1;
      s.right_repeat = false;
      // Normally the scan starts one character back, but after a false answer for this index it
      // starts at the index itself. In "one two" from 7 it starts at 6 and stops at 4, where the
      // character before is a space.
      int start = (a == 0 || a == taken) ? a : a - 1;
      if (start > n - 1) start = n - 1;
      if (start <= 0) return 0;
      const int floor = start > kEditScanLimit ? start - kEditScanLimit : 0;
      for (int i = start; i > floor; --i) {
        const wchar_t c = text[i];
        if (IsBlank(c) || (c == L'\n' && text[i - 1] == L'\r')) continue;
        if (c == L'\n' || c == L'\r') return i;
        if (IsEditStop(text, n, i)) return i;
      }
      return floor;
    }
    default:
      return 0;
  }
}

int CALLBACK WordBreakForEdit(LPWSTR text, int current, int n, int action) noexcept {
  try {
    return EditWordBreak(text, current, n, action);
  } catch (...) {
    // Called by the EDIT control: nothing may escape; 0 keeps the caret put.
    return 0;
  }
}

void SetEditWordBreakProc(HWND edit) {
  // Each control set up here shares the single EditState.
  SendMessageW(edit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&WordBreakForEdit));
}

}  // namespace ixo_client
