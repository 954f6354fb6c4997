#include "ixo_glyphs.h"

#include "ixo_shapes.h"
#include "ixo_text_conversion.h"

#include <cmath>
#include <map>

namespace ixo_client {
namespace {

AgentGlyphMaskProvider g_agent_provider = nullptr;

constexpr struct {
  const char* alias;
  wchar_t code;
} kFontRows[] = {
    {"mail", 0xE715}, {"color-swatch", 0xE790}, {"camera", 0xE722}, {"chat", 0xE90A},
    {"bell", 0xEA8F}, {"user", 0xE77B}, {"globe-alt", 0xE774}, {"sun", 0xE706},
    {"sparkles", 0xE734}, {"credit-card", 0xE8C7}, {"ticket", 0xE8EC}, {"moon", 0xE708},
    {"briefcase", 0xE821}, {"archive", 0xE7B8}, {"lock-closed", 0xE72E},
    {"office-building", 0xEC06}, {"chart-pie", 0xEB05}, {"shield-exclamation", 0xEA18},
    {"photograph", 0xE91B}, {"cog", 0xE713}, {"filter", 0xE71C}, {"qrcode", 0xED14},
    {"clipboard-list", 0xF0E3}, {"lightning-bolt", 0xE945}, {"light-bulb", 0xEA80},
    {"view-grid-add", 0xE8A9}, {"md-library", 0xE8F1}, {"play", 0xE768},
    {"presentation-chart-line", 0xE9D2}, {"chip", 0xE7F8}, {"cube-transparent", 0xE8B3},
    {"search-circle", 0xE721}, {"cloud", 0xE753}, {"academic-cap", 0xE7BE}, {"gift", 0xF133},
    {"truck", 0xE7C0}, {"cake", 0xE728}, {"beaker", 0xF196}, {"table", 0xE80A},
    {"paper-airplane", 0xE724}, {"device-mobile", 0xE8EA}, {"music-note", 0xEC4F},
    {"film", 0xE714}, {"database", 0xE7C3}, {"server", 0xE83B}, {"identification", 0xE779},
    {"rss", 0xE736}, {"map", 0xE707},
};

constexpr const char* kOwnRows[] = {
    "home", "star", "flag", "heart", "fire", "bookmark", "tag", "squares-2x2", "check-badge",
    "hand-thumb-up", "face-smile", "trophy", "rocket-launch", "calendar-days", "clock",
    "document-text", "folder", "pencil-square", "clipboard-document-check", "inbox",
    "rectangle-stack", "calculator", "paper-clip", "chart-bar", "chat-bubble-left-right", "users",
    "user-group", "at-symbol", "phone", "video-camera", "megaphone", "microphone", "newspaper",
    "book-open", "language", "lifebuoy", "shopping-cart", "shopping-bag", "building-storefront",
    "banknotes", "wallet", "currency-dollar", "currency-euro", "receipt-percent",
    "arrow-trending-up", "scale", "code-bracket", "command-line", "cube", "computer-desktop",
    "device-tablet", "wifi", "signal", "finger-print", "key", "shield-check", "bug-ant",
    "wrench-screwdriver", "puzzle-piece", "tv", "radio", "speaker-wave", "paint-brush",
    "scissors", "eye", "cursor-arrow-rays", "map-pin", "globe-americas", "globe-europe-africa",
    "globe-asia-australia",
};

std::vector<GlyphEntry> BuildTable() {
  std::vector<GlyphEntry> rows;
  rows.reserve(158);
  const std::string prefix = "ixo-icon-";
  for (const auto& row : kFontRows) rows.push_back({prefix + row.alias, row.alias, row.code});
  wchar_t own = 0xE600;
  for (const char* alias : kOwnRows) rows.push_back({prefix + alias, alias, own++});
  for (char d : std::string("1234567890")) {
    rows.push_back({prefix + "number-" + d, std::string(1, d), static_cast<wchar_t>(d)});
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    const char upper = static_cast<char>(c - 'a' + 'A');
    rows.push_back({prefix + "letter-" + c, std::string(1, upper), static_cast<wchar_t>(upper)});
  }
  rows.push_back({prefix + "question-mark", "?", 0xE897});
  rows.push_back({prefix + "exclamation-mark", "!", 0xE8C9});
  rows.push_back({prefix + "tilde", "~", L'~'});
  rows.push_back({prefix + "backtick", "`", L'`'});
  return rows;
}

const GlyphEntry* RowForCode(wchar_t c) {
  for (const GlyphEntry& row : GlyphTable::Get()) {
    if (row.codePoint == c) return &row;
  }
  return nullptr;
}

const CoverageMask* FindMask(const std::wstring& glyph) {
  if (const CoverageMask* mask = GlyphMaskForText(glyph)) return mask;
  return g_agent_provider ? g_agent_provider(glyph) : nullptr;
}

int RoundHalfAway(double x) { return static_cast<int>(std::round(x)); }

}  // namespace

const std::vector<GlyphEntry>& GlyphTable::Get() {
  static const std::vector<GlyphEntry> rows = BuildTable();
  return rows;
}

void SetAgentGlyphMaskProvider(AgentGlyphMaskProvider provider) { g_agent_provider = provider; }

const MaskSet& GlyphMasks() {
  static const MaskSet* set = new MaskSet(GlyphMaskTable());
  return *set;
}

std::string GlyphText(const std::string& name) {
  for (const GlyphEntry& row : GlyphTable::Get()) {
    if (row.name == name) return WideToUtf8(std::wstring(1, row.codePoint));
  }
  return std::string();
}

bool IsPrivateUseGlyph(const std::wstring& text) {
  return !text.empty() && text[0] >= 0xE000 && text[0] <= 0xF8FF;
}

const CoverageMask* GlyphMaskForText(const std::wstring& text) {
  if (text.size() != 1) return nullptr;
  const GlyphEntry* row = RowForCode(text[0]);
  return row ? GlyphMasks().Find(row->name) : nullptr;
}

const InkBox& InkBounds(const CoverageMask& mask) {
  static auto* cache = new std::map<const uint8_t*, InkBox>();
  if (auto it = cache->find(mask.pixels); it != cache->end()) return it->second;
  InkBox b{mask.width, mask.height, -1, -1};
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.pixels[static_cast<size_t>(y) * mask.width + x] > 32) {
        b.minX = std::min(b.minX, x);
        b.minY = std::min(b.minY, y);
        b.maxX = std::max(b.maxX, x);
        b.maxY = std::max(b.maxY, y);
      }
    }
  }
  if (b.maxX < b.minX || b.maxY < b.minY) b = {0, 0, mask.width - 1, mask.height - 1};
  return cache->emplace(mask.pixels, b).first->second;
}

bool DrawGlyphMask(HDC dc, const RECT& cell, const std::wstring& glyph, int size,
                   COLORREF colour) {
  const CoverageMask* mask = FindMask(glyph);
  if (size <= 0 || !mask) return false;
  const std::vector<uint8_t> image = ScaleGlyphMask(*mask, colour, size);
  const int left = cell.left + (static_cast<int>(cell.right - cell.left) - size) / 2;
  const int top = cell.top + (static_cast<int>(cell.bottom - cell.top) - size) / 2;
  const RECT target{left, top, left + size, top + size};
  return BlendPixels(dc, &target, image.data(), size, size);
}

int CroppedGlyphSize(const std::wstring& glyph, const CoverageMask& mask, int size) {
  const InkBox& b = InkBounds(mask);
  const int ink = std::max(b.maxX - b.minX + 1, b.maxY - b.minY + 1);
  if (ink <= 0) return 0;
  int s;
  const GlyphEntry* row = glyph.size() == 1 ? RowForCode(glyph[0]) : nullptr;
  if (row && row->alias.size() == 1) {
    s = size * 48 / 25;
    if (size * 0.55 > static_cast<double>(s) * ink / mask.width)
      s = RoundHalfAway(size * 0.55 * mask.width / ink);
  } else {
    s = RoundHalfAway(static_cast<double>(mask.width) * size / ink);
  }
  return s < 2 ? 1 : s;
}

bool DrawCroppedGlyph(HDC dc, const RECT& cell, const std::wstring& glyph, int size,
                      COLORREF colour) {
  const CoverageMask* mask = FindMask(glyph);
  if (!mask || size <= 0 || glyph.empty()) return false;
  const int s = CroppedGlyphSize(glyph, *mask, size);
  if (s <= 0) return false;
  const InkBox& b = InkBounds(*mask);
  const std::vector<uint8_t> image = ScaleGlyphMask(*mask, colour, s);
  const double f = static_cast<double>(s) / mask->width;
  const int dx = RoundHalfAway((b.minX + b.maxX + 1) * 0.5 * f);
  const int dy = RoundHalfAway((b.minY + b.maxY + 1) * 0.5 * f);
  const int left = static_cast<int>(cell.left + cell.right) / 2 - dx;
  const int top = static_cast<int>(cell.top + cell.bottom) / 2 - dy;
  const RECT target{left, top, left + s, top + s};
  return BlendPixels(dc, &target, image.data(), s, s);
}

}  // namespace ixo_client
