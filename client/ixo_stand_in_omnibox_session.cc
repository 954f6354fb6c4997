/*
 * Turns text typed into native edit controls into an address and opens it in the active browser on
 * Enter. AttachField subclasses an edit with FieldProc, passing the session as reference data, and
 * lists the window. FieldProc hands the text to OpenFieldText, which resolves it through
 * TypedAddress and calls the framework. The list also answers the focus query and is cleared from
 * two sides: an edit being destroyed removes itself, and the session's destructor unhooks those
 * still alive, so none calls back into a freed session.
 */
#include "ixo_omnibox_session_access.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>

#include "ixo_logging.h"
#include "ixo_omnibox_host.h"
#include "ixo_pinned_menu.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

constexpr UINT_PTR kFieldSubclassId = 0x1A0B;

// "example.com", "example.com/a?b": a dot inside a host of letters, digits
// and hyphens, and no space anywhere.
bool LooksLikeHost(const std::wstring& text) {
  if (text.empty() || std::any_of(text.begin(), text.end(), iswspace)) return false;
  // Only the part before the first delimiter is judged: "example.com:8080/a" gives "example.com".
  // Without a delimiter, npos makes substr take the whole text.
  const size_t end = text.find_first_of(L"/?#:");
  const std::wstring host = text.substr(0, end);
  if (host.size() < 3 || host.front() == L'.' || host.back() == L'.') return false;
  if (host.find(L'.') == std::wstring::npos || host.find(L"..") != std::wstring::npos) return false;
  return std::all_of(host.begin(), host.end(), [](wchar_t c) {
    // The limit of 128 keeps iswalnum to ASCII, so a host with other letters is refused.
    return (c < 128 && iswalnum(c)) || c == L'-' || c == L'.';
  });
}

// "file:///C:/a.html" as typed, or a drive path "C:\\a b.html" as its file
// address; spaces and percent signs in a path are escaped.
std::optional<std::string> FileAddress(const std::wstring& text) {
  if (text.size() > 5 && _wcsnicmp(text.c_str(), L"file:", 5) == 0) return WideToUtf8(text);
  const bool drivePath = text.size() >= 3 && iswalpha(text[0]) && text[0] < 128 &&
                         text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
  if (!drivePath) return std::nullopt;
  std::string url = "file:///";
  for (char c : WideToUtf8(text)) {
    if (c == '\\') {
      url += '/';
    } else if (c == ' ') {
      url += "%20";
    } else if (c == '%') {
      url += "%25";
    } else if (c == '#') {
      url += "%23";
    } else {
      url += c;
    }
  }
  return url;
}

}  // namespace

std::optional<std::string> TypedAddress(const std::wstring& typed) {
  if (std::optional<std::string> url = NavigableEditedUrl(typed)) return url;
  const std::wstring text = TrimWideWhitespace(typed);
  if (std::optional<std::string> file = FileAddress(text)) return file;
  if (!LooksLikeHost(text)) return std::nullopt;
  return "https://" + WideToUtf8(text);
}

IxoStandInOmniboxSession::~IxoStandInOmniboxSession() {
  for (HWND field : fields_) {
    if (IsWindow(field)) RemoveWindowSubclass(field, &FieldProc, kFieldSubclassId);
  }
}

void IxoStandInOmniboxSession::AttachField(HWND edit) {
  if (!edit || !IsWindow(edit)) return;
  // A window is listed once, so attaching it again changes nothing.
  if (std::find(fields_.begin(), fields_.end(), edit) != fields_.end()) return;
  if (!SetWindowSubclass(edit, &FieldProc, kFieldSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
    return;
  }
  fields_.push_back(edit);
}

bool IxoStandInOmniboxSession::HasFocus() {
  HWND focus = GetFocus();
  return focus && std::find(fields_.begin(), fields_.end(), focus) != fields_.end();
}

bool IxoStandInOmniboxSession::OpenFieldText(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  // One extra character holds the terminator GetWindowTextW writes; the resize then trims to the
  // count actually copied, as the reported length may be larger.
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  const std::optional<std::string> url = TypedAddress(text);
  ixo_framework::IxoFramework* framework = host_.Framework();
  const int64_t browser = host_.ActiveBrowserId();
  // On failure the focus stays in the field with the text as typed.
  if (!url || !framework || browser <= 0) return false;
  framework->OpenUrlFromAddressField(browser, url->c_str());
  host_.FocusPage();
  return true;
}

LRESULT CALLBACK IxoStandInOmniboxSession::FieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                                     UINT_PTR id, DWORD_PTR data) noexcept {
  auto* self = reinterpret_cast<IxoStandInOmniboxSession*>(data);
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == VK_RETURN) {
        // An exception leaving this noexcept procedure would end the process, so it is logged
        // here. Enter counts as handled either way.
        try {
          self->OpenFieldText(hwnd);
        } catch (...) {
          LOG(ERROR) << "[IxoClient] address field: the typed text could not be opened";
        }
        return 0;
      }
      // A single-line edit has no select-all key of its own.
      if (wp == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // The edit would beep at the Enter and the Ctrl+A it cannot take.
      if (wp == L'\r' || wp == L'\n' || wp == 0x01) return 0;
      break;
    case WM_NCDESTROY: {
      auto& fields = self->fields_;
      // Windows may reuse a handle value, so a destroyed edit must leave the list before HasFocus
      // or AttachField could match it to a new window.
      fields.erase(std::remove(fields.begin(), fields.end(), hwnd), fields.end());
      RemoveWindowSubclass(hwnd, &FieldProc, id);
      break;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace ixo_client
