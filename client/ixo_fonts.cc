#include "ixo_fonts.h"

#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

#include <cwchar>
#include <string>

namespace ixo_client {
namespace {

constexpr const wchar_t* kPrivateFontFiles[] = {
    L"IvyPrestoDisplay-SemiBoldItalic.otf",
    L"IvyPrestoHeadline-SemiBold.otf",
    L"IvyPrestoHeadline-Light.otf",
    L"ShareTechMono-Regular.ttf",
};

bool g_private_fonts_added = false;

int CALLBACK StopAtFirst(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

void CopyFace(LOGFONTW* font, const wchar_t* face) {
  wcsncpy(font->lfFaceName, face, LF_FACESIZE - 1);
  font->lfFaceName[LF_FACESIZE - 1] = L'\0';
}

}  // namespace

bool IsUiVariableFontInstalled() {
  static const bool installed = [] {
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    CopyFace(&wanted, L"Segoe UI Variable Text");
    bool found = false;
    EnumFontFamiliesExW(screen, &wanted, StopAtFirst, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
  }();
  return installed;
}

const wchar_t* UiFontFace(bool display) {
  if (!IsUiVariableFontInstalled()) return L"Segoe UI";
  return display ? L"Segoe UI Variable Display" : L"Segoe UI Variable Text";
}

LOGFONTW UiLogFont(int dpi, int px, int weight) {
  const wchar_t* face = UiFontFace(/*display=*/px >= 20);
  if (weight >= 600 && wcscmp(face, L"Segoe UI") == 0) face = L"Segoe UI Semibold";
  LOGFONTW font{};
  font.lfHeight = -MulDiv(px, dpi, 96);
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  CopyFace(&font, face);
  return font;
}

LOGFONTW IconLogFont(int dpi, int px) {
  LOGFONTW font{};
  font.lfHeight = -MulDiv(px, dpi, 96);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  CopyFace(&font, IconFontFace());
  return font;
}

HFONT CreateUiFont(int dpi, int px, int weight) {
  const LOGFONTW font = UiLogFont(dpi, px, weight);
  return CreateFontIndirectW(&font);
}

HFONT CreateIconFont(int dpi, int px) {
  const LOGFONTW font = IconLogFont(dpi, px);
  return CreateFontIndirectW(&font);
}

bool MessageLogFont(int dpi, LOGFONTW* out) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                  static_cast<UINT>(dpi))) {
    return false;
  }
  *out = metrics.lfMessageFont;
  return true;
}

int AddPrivateFontsFrom(const std::wstring& directory) {
  int added = 0;
  for (const wchar_t* file : kPrivateFontFiles) {
    const std::wstring path = directory + file;
    if (AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr) == 0) {
      LOG(WARNING) << "[IxoFonts] private font not loaded: " << WideToUtf8(path);
    } else {
      ++added;
    }
  }
  return added;
}

void AddPrivateFonts() {
  if (g_private_fonts_added) return;
  g_private_fonts_added = true;
  wchar_t buffer[MAX_PATH] = {};
  // A path too long for the buffer comes back cut short; its directory part
  // is still where the fonts are when only the file name was cut.
  (void)GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path(buffer, wcsnlen(buffer, MAX_PATH));
  const size_t slash = path.find_last_of(L'\\');
  if (path.empty() || slash == std::wstring::npos) return;
  path.resize(slash + 1);
  AddPrivateFontsFrom(path + L"resources\\fonts\\");
}

bool IsLatinOnlyText(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c < 0x0250) continue;
    if (c >= 0x2010 && c <= 0x2027) continue;
    return false;
  }
  return true;
}

}  // namespace ixo_client
