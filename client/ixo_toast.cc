/*
 * Shows a toast as a layered popover that deletes itself when its window is destroyed. The free
 * functions build a Toast on the heap; Open creates the window, measures the texts, places the
 * popup near the owner's top, renders it at alpha 0 and starts the fade-in and the display timer.
 * The timer starts the fade-out, whose end destroys the window. g_toast names the toast on screen,
 * and Open destroys the previous one first. The text also goes to screen readers through UI
 * Automation functions looked up at run time.
 */
#include "ixo_toast.h"

#include "ixo_animator.h"
#include "ixo_layered.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

#include <dwmapi.h>
#include <oleauto.h>
#include <unknwn.h>

#include <algorithm>
#include <utility>

namespace ixo_client {
namespace {

// Does not own the toast: OnDestroy and the destructor reset it, each only if it still names that
// toast, so an old toast going away cannot clear a newer one.
Toast* g_toast = nullptr;

// Values of UI Automation's NotificationKind and NotificationProcessing enumerations, held as ints
// to match the function pointer type below.
constexpr int kNotificationKindOther = 4;
constexpr int kNotificationProcessingImportantMostRecent = 1;

using UiaHostProviderFromHwndFn = HRESULT(WINAPI*)(HWND, IUnknown**);
using UiaClientsAreListeningFn = BOOL(WINAPI*)();
using UiaRaiseNotificationEventFn = HRESULT(WINAPI*)(IUnknown*, int, int, BSTR, BSTR);

struct UiaFunctions {
  UiaHostProviderFromHwndFn hostProvider = nullptr;
  UiaClientsAreListeningFn listening = nullptr;
  UiaRaiseNotificationEventFn raise = nullptr;
};

// The lookup runs once, on the first announcement. The module is not freed, because the pointers
// stay in use; a missing library or export leaves its pointer null, which AnnounceNotification
// tests.
const UiaFunctions& Uia() {
  static const UiaFunctions functions = [] {
    UiaFunctions f;
    HMODULE module =
        LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return f;
    f.hostProvider = reinterpret_cast<UiaHostProviderFromHwndFn>(
        GetProcAddress(module, "UiaHostProviderFromHwnd"));
    f.listening = reinterpret_cast<UiaClientsAreListeningFn>(
        GetProcAddress(module, "UiaClientsAreListening"));
    f.raise = reinterpret_cast<UiaRaiseNotificationEventFn>(
        GetProcAddress(module, "UiaRaiseNotificationEvent"));
    return f;
  }();
  return functions;
}

IxoPalette PaletteOrDefault(const IxoPalette* palette) {
  if (palette) return *palette;
  IxoPalette fallback;
  MakePalette(&fallback, FindTheme("pure"), 0, 10);
  return fallback;
}

// Measures wrapped text in width limit; answers {width, height}.
SIZE MeasureText(HDC dc, const std::wstring& text, int limit) {
  // DT_CALCRECT draws nothing: it keeps the width as the wrapping limit and writes the needed
  // extent back into r. A single word wider than the limit can widen r, which is why Measure
  // clamps the width again.
  RECT r{0, 0, limit, 0};
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int FontHeight(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmHeight;
}

}  // namespace

Toast* CurrentToast() { return g_toast; }

std::wstring ToastAnnouncementText(const std::wstring& title, const std::wstring& message) {
  return message.empty() ? title : title + L"\n" + message;
}

// Does nothing without a window, a text or one of the three functions, and skips the provider and
// string work when no UI Automation client is listening.
void AnnounceNotification(HWND window, const std::wstring& text) {
  const UiaFunctions& uia = Uia();
  if (!window || !uia.hostProvider || !uia.listening || !uia.raise || text.empty()) return;
  if (!uia.listening()) return;
  IUnknown* provider = nullptr;
  if (FAILED(uia.hostProvider(window, &provider)) || !provider) return;
  BSTR displayString = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  BSTR activityId = SysAllocString(L"IxoToast");
  // Either allocation may fail and give null; SysFreeString accepts null, so the clean-up below
  // serves both cases.
  if (displayString && activityId) {
    uia.raise(provider, kNotificationKindOther, kNotificationProcessingImportantMostRecent,
              displayString, activityId);
  }
  SysFreeString(displayString);
  SysFreeString(activityId);
  provider->Release();
}

// The action parameter is already moved from when clickable_ is set, so the test reads the member
// action_. That relies on action_ being declared before clickable_ in the class.
Toast::Toast(const IxoPalette& palette, std::wstring title, std::wstring message,
             std::wstring actionLabel, std::function<void()> action, bool clickable)
    : title_(std::move(title)),
      message_(std::move(message)),
      palette_(palette),
      actionLabel_(std::move(actionLabel)),
      action_(std::move(action)),
      clickable_(clickable && action_ != nullptr) {}

Toast::~Toast() {
  if (g_toast == this) g_toast = nullptr;
  Destroy();
}

// The toast must come from new: it is deleted here on failure and otherwise with its window. After
// false, the caller must not touch the pointer.
bool Toast::Open(HWND owner, int durationMs) {
  if (g_toast) {
    // The global is emptied before Destroy, so nothing that runs during the teardown can reach the
    // dying toast through CurrentToast.
    Toast* previous = std::exchange(g_toast, nullptr);
    previous->Destroy();  // Deletes it.
  }
  deleteOnDestroy = true;
  WindowClassSpec spec;
  spec.className = L"IxoToast";
  IxoPopoverOptions options;
  options.activate = false;
  options.topmost = true;
  options.layered = true;
  options.roundedCorners = false;
  options.dismissOnDeactivate = false;
  options.dismissOnEscape = false;
  options.graceMs = 500;
  // A toast with nothing to click lets the mouse through to the window below it.
  options.clickThrough = !(clickable_ || has_action_button());
  options.setForeground = false;
  options.fadeIn = true;
  IxoPopupAnchor anchor;
  anchor.side = 3;
  anchor.alignment = 0;
  anchor.flip = true;
  // The popup starts at 1 by 1; Measure and Reposition below give it its real size and place.
  if (!IxoPopover::Open(spec, owner, SIZE{1, 1}, anchor, options)) {
    delete this;
    return false;
  }
  g_toast = this;
  SetPalette(palette_);
  Measure(owner);

  RECT r{};
  GetWindowRect(owner, &r);
  RECT b = r;
  // The extended frame bounds leave out the invisible resize border that GetWindowRect counts, so
  // the right margin is measured from the visible edge. Where DWM gives no answer, the window
  // rectangle serves.
  if (FAILED(DwmGetWindowAttribute(owner, DWMWA_EXTENDED_FRAME_BOUNDS, &b, sizeof(b)))) b = r;
  // A clickable toast sits at the right edge, others are centred: an owner from 100 to 900 and a
  // toast 300 wide give x = 500 - 150 = 350.
  const int x = clickable_ ? b.right - (Scale(16) + size_.cx)
                           : (r.left + r.right) / 2 - size_.cx / 2;
  const int y = r.top + Scale(56);
  anchor.rect = RECT{x, y, x, y};
  Reposition(anchor, size_);

  LayoutHitRects();
  Render();
  Show();
  AnnounceNotification(owner, ToastAnnouncementText(title_, message_));

  HWND hwnd = Hwnd();
  // alpha_ is still 0 when Render and Show run above, so the toast appears fully transparent and
  // this animation raises it to 255.
  IxoAnimator::Current().Start(
      hwnd, 240, kLinear,
      [this](double t, RECT*) {
        alpha_ = static_cast<BYTE>(t * 255);
        ApplyAlpha();
      },
      nullptr);
  timer_ = WindowTimer(this);
  // The floor of 500 ms outlasts the 240 ms fade-in, so the fade-out does not start while the
  // toast is still appearing.
  displayMs_ = static_cast<UINT>(std::max(durationMs, 500));
  timer_.Start(displayMs_, /*coalescable=*/false);
  return true;
}

void Toast::ApplyAlpha() {
  // Only the constant alpha changes here; the pixels from the last Render stay. After the fallback
  // in Render the window is no longer layered, and the fades change nothing on screen.
  if (!layeredRendering_ || !Hwnd()) return;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha_, AC_SRC_ALPHA};
  UpdateLayeredWindow(Hwnd(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend,
                      ULW_ALPHA);
}

// Sets the text heights, the button width and size_, which LayoutHitRects and Paint rely on; it
// has to run before them and again after a DPI change.
void Toast::Measure(HWND owner) {
  buttonWidth_ = 0;
  int buttonSpace = 0;
  HDC dc = GetDC(nullptr);
  if (has_action_button() && dc) {
    HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 600));
    SIZE label{};
    GetTextExtentPoint32W(dc, actionLabel_.c_str(), static_cast<int>(actionLabel_.size()), &label);
    SelectObject(dc, old);
    buttonWidth_ = label.cx + 2 * Scale(12);
  }
  if (has_action_button()) buttonSpace = buttonWidth_ + Scale(12);
  int maxWidth = Scale(440);
  RECT ownerRect{};
  if (owner && GetWindowRect(owner, &ownerRect)) {
    maxWidth = std::min<int>(maxWidth, (ownerRect.right - ownerRect.left) - 2 * Scale(24));
  }
  // For an owner 400 wide without a button, in unscaled units: min(440, 400 - 48) = 352, less 48
  // leaves 304 for text. A very narrow owner still leaves 80.
  textLimit_ = std::max(Scale(80), maxWidth - buttonSpace - Scale(48));
  int titleWidth = 0;
  int messageWidth = 0;
  titleHeight_ = 0;
  messageHeight_ = 0;
  if (dc) {
    HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 600));
    const SIZE title = MeasureText(dc, title_, textLimit_);
    titleWidth = std::min<int>(textLimit_, title.cx);
    // The title is held to two lines and the message below to three; Paint ends what does not fit
    // with an ellipsis.
    titleHeight_ = std::min<int>(2 * FontHeight(dc), title.cy);
    if (!message_.empty()) {
      SelectObject(dc, fonts().GetUiFont(12, 400));
      const SIZE message = MeasureText(dc, message_, textLimit_);
      messageWidth = std::min<int>(textLimit_, message.cx);
      messageHeight_ = std::min<int>(3 * FontHeight(dc), message.cy);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  const int content = std::max(1, std::max(titleWidth, messageWidth));
  const bool hasMessage = !message_.empty();
  // Paint insets the text by 16 on both sides, so 48 leaves it 16 more than the measured width,
  // with or without a button.
  size_.cx = content + Scale(48) + buttonSpace;
  // A title 17 high and a message 15 high need 17 + 2 + 15 + 20 = 54 and are raised to 56; a lone
  // title of 17 needs 37 and gets 40.
  size_.cy = std::max(titleHeight_ + (hasMessage ? Scale(2) + messageHeight_ : 0) + 2 * Scale(10),
                      Scale(hasMessage ? 56 : 40));
}

// Registers at most one hit rectangle, the whole client area or the button, so index 0 is the only
// valid hit; Paint and OnLButtonUp count on that.
void Toast::LayoutHitRects() {
  ClearHitRects();
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  buttonRect_ = RECT{};
  if (clickable_) {
    AddHitRect(client, 1, title_, /*role=*/1, false, true, false);
  } else if (has_action_button()) {
    buttonRect_ = RECT{client.right - buttonWidth_ - Scale(16),
                       (client.top + client.bottom - Scale(26)) / 2, client.right - Scale(16),
                       (client.top + client.bottom + Scale(26)) / 2};
    AddHitRect(buttonRect_, 1, actionLabel_, /*role=*/1, false, true, false);
  }
}

// Draws the whole popup again at the current alpha_. If that fails once, the toast becomes an
// ordinary window and later calls return at once.
void Toast::Render() {
  if (!Hwnd() || !layeredRendering_) return;
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int w = client.right;
  const int h = client.bottom;
  const int radius = Scale(12);
  // Where no compositor blends top-level windows (Wine's X11 desktop), a
  // per-pixel alpha popup is reported shown but never reaches the screen.
  const bool ok = DesktopComposes() && RenderLayeredWindow(
      Hwnd(), w, h, [this, &client](HDC dc) { Paint(dc, client); },
      [w, h, radius](double x, double y) { return RoundRectCoverage(x, y, w, h, radius, 15); },
      alpha_);
  if (ok) return;
  // Without per-pixel alpha: an ordinary window with a rounded region, for good.
  layeredRendering_ = false;
  SetWindowLongPtrW(Hwnd(), GWL_EXSTYLE, GetWindowLongPtrW(Hwnd(), GWL_EXSTYLE) & ~WS_EX_LAYERED);
  // The right and bottom edges of a region are exclusive, hence the + 1. The system owns the
  // region once it is set, so it is not deleted here.
  SetWindowRgn(Hwnd(), CreateRoundRectRgn(0, 0, w + 1, h + 1, 2 * radius, 2 * radius), TRUE);
  Invalidate();
}

void Toast::Paint(HDC dc, const RECT& /*dirty*/) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoPalette& p = palette();
  FillSolidRect(dc, &client, p.card);
  StrokeRoundRect(dc, &client, Scale(12), p.border, 1);
  SetBkMode(dc, TRANSPARENT);
  int textRight = client.right - Scale(16);
  if (has_action_button()) {
    const bool hovered = hover_index() == 0;
    FillRoundRect(dc, &buttonRect_, Scale(6), hovered ? p.pressed : p.hover);
    HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 600));
    SetTextColor(dc, p.accent);
    RECT label = buttonRect_;
    DrawTextW(dc, actionLabel_.c_str(), static_cast<int>(actionLabel_.size()), &label,
              DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SelectObject(dc, old);
    textRight = buttonRect_.left - Scale(12);
  }
  const int textLeft = client.left + Scale(16);
  const bool hasMessage = !message_.empty();
  // The same sum as in Measure, so the text block is centred vertically in the height chosen
  // there.
  const int block = titleHeight_ + (hasMessage ? Scale(2) + messageHeight_ : 0);
  const int top = client.top + (client.bottom - client.top - block) / 2;
  const UINT format = DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK | DT_CENTER;
  HGDIOBJ old = SelectObject(dc, fonts().GetUiFont(13, 600));
  SetTextColor(dc, p.text);
  RECT titleRect{textLeft, top, textRight, top + titleHeight_};
  IxoDrawText(dc, title_.c_str(), static_cast<int>(title_.size()), &titleRect, format);
  if (hasMessage) {
    SelectObject(dc, fonts().GetUiFont(12, 400));
    SetTextColor(dc, p.textSecondary);
    const int messageTop = top + titleHeight_ + Scale(2);
    RECT messageRect{textLeft, messageTop, textRight, messageTop + messageHeight_};
    IxoDrawText(dc, message_.c_str(), static_cast<int>(message_.size()), &messageRect, format);
  }
  SelectObject(dc, old);
}

// Keeps the position and takes only the new size; the hit rectangle follows from the new client
// area and must be set before Render paints the button.
void Toast::OnDpiChanged(int /*oldDpi*/) {
  if (!Hwnd()) return;
  Measure(owner());
  SetWindowPos(Hwnd(), nullptr, 0, 0, size_.cx, size_.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutHitRects();
  Render();
}

void Toast::OnHoverChanged(int /*newIndex*/, int /*oldIndex*/) { Render(); }

void Toast::OnLButtonUp(int hitIndex, POINT /*point*/) {
  // A click during the fade-out is ignored.
  if (hitIndex < 0 || !action_ || closing_ || !(clickable_ || has_action_button())) return;
  // The action moves to a local because Destroy frees the member. It runs last, when g_toast no
  // longer names this toast, so it can open a new one.
  std::function<void()> action = std::move(action_);
  action_ = nullptr;
  Destroy();  // Deletes this: touch no member below.
  action();
}

void Toast::OnTimerFired(UINT_PTR id) {
  if (id != timer_.id() || closing_) return;
  // Set before the animation starts, so that neither a further timer message nor a click acts on a
  // toast that is leaving.
  closing_ = true;
  timer_.Stop();
  HWND hwnd = Hwnd();
  IxoAnimator::Current().Start(
      hwnd, 210, kLinear,
      [this](double t, RECT*) {
        alpha_ = static_cast<BYTE>((1 - t) * 255);
        ApplyAlpha();
      },
      [hwnd] {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
      });
}

void Toast::OnDestroy() {
  if (g_toast == this) g_toast = nullptr;
  IxoPopover::OnDestroy();
}

void ShowToastWithAction(HWND owner, const IxoPalette* palette, const std::wstring& title,
                         const std::wstring& message, int durationMs,
                         const std::wstring& actionLabel, std::function<void()> action) {
  if (!owner || !IsWindow(owner)) return;
  auto* toast = new Toast(PaletteOrDefault(palette), title, message, actionLabel,
                          std::move(action), /*clickable=*/false);
  toast->Open(owner, durationMs);  // Deletes the toast on failure.
}

void ShowToast(HWND owner, const IxoPalette* palette, const std::wstring& title,
               const std::wstring& message, int durationMs) {
  ShowToastWithAction(owner, palette, title, message, durationMs, std::wstring(), nullptr);
}

// Without an action there is nothing to click, so no toast is shown at all.
void ShowClickableToast(HWND owner, const IxoPalette* palette, const std::wstring& title,
                        int durationMs, std::function<void()> action) {
  if (!owner || !IsWindow(owner) || !action) return;
  auto* toast = new Toast(PaletteOrDefault(palette), title, std::wstring(), std::wstring(),
                          std::move(action), /*clickable=*/true);
  toast->Open(owner, durationMs);
}

}  // namespace ixo_client
