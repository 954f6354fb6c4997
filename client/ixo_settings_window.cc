// The settings window: creation, the rail, the rebuild pass that turns the
// current section into items, the row builders, painting from the item list,
// pointer input and the coordinator's entry point.
#include "ixo_settings_window.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "ixo_account_access.h"
#include "ixo_app_icon.h"
#include "ixo_frame_style.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoSettingsWindow";
constexpr int kDefaultWidth = 1120;
constexpr int kDefaultHeight = 760;
constexpr UINT kSyncRefreshMs = 3000;

struct SectionRow {
  const char* id;
  const char* titleKey;
  wchar_t glyph;
};

// Rail order.
constexpr SectionRow kSections[] = {
    {"account", "settings.account.displayName.fallback", 0xE77B},
    {"sync", "settings.sync.title", 0xE895},
    {"general", "settings.navigation.generalTitle", 0xE713},
    {"appearance", "settings.general.appearance.sectionTitle", 0xE790},
    {"spaces", "settings.navigation.spacesTitle", 0xE8A9},
    {"profiles", "settings.navigation.profilesTitle", 0xE716},
    {"navigation", "settings.navigation.navigationsTitle", 0xE71B},
    {"ai", "settings.navigation.aiTitle", 0xE734},
    {"shortcuts", "settings.navigation.shortcutsTitle", 0xE765},
    {"advanced", "settings.navigation.advancedTitle", 0xE9F5},
    {"developer", "settings.navigation.developerTitle", 0xEC7A},
    {"about", "settings.navigation.aboutTitle", 0xE946},
};

// The page a section without a page of its own opens on.
constexpr char kFallbackSection[] = "general";

const SectionRow* FindSection(const std::string& id) {
  for (const SectionRow& row : kSections) {
    if (id == row.id) return &row;
  }
  return nullptr;
}

// Sections with a page; the others stay off the rail until theirs comes
// (account, spaces, profiles, navigation, shortcuts, advanced, developer and
// about wait for their pages; "ai" is never shown).
bool SectionBuilt(const std::string& id) {
  return id == "sync" || id == "general" || id == "appearance";
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

wchar_t IxoSettingsWindow::SectionGlyph(const std::string& id) {
  const SectionRow* row = FindSection(id);
  return row ? row->glyph : 0xE713;
}

IxoSettingsWindow::IxoSettingsWindow(Host* host) : host_(host) {
  if (host_) host_->AddListener(this);
}

IxoSettingsWindow::~IxoSettingsWindow() {
  *alive_ = false;
  if (host_) host_->RemoveListener(this);
  if (Hwnd()) Destroy();
  if (measureDc_) DeleteDC(measureDc_);
}

bool IxoSettingsWindow::Create(HWND owner) {
  WindowClassSpec cls;
  cls.className = kWindowClass;
  cls.classStyle = CS_HREDRAW | CS_VREDRAW;
  cls.cursor = IDC_ARROW;
  cls.largeIcon = LoadAppIcon(32);
  cls.smallIcon = LoadAppIcon(16);
  IxoFrameOptions options;
  options.captionButtons = 1 | 2 | 4;
  options.captionHeight = 32;
  options.dialogKeys = 0;
  if (!IxoFramedWindow::Create(cls, 0, WS_OVERLAPPEDWINDOW,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, I18nString("settings.windowTitle"), options)) {
    LOG(ERROR) << "[IxoClient] settings CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  profileRetryTimer_ = WindowTimer(this);
  syncRefreshTimer_ = WindowTimer(this);
  SIZE size{};
  frame().WindowSizeForClient(&size, Scale(kDefaultWidth), Scale(kDefaultHeight + 32));
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  PlaceOnOwnerMonitor(owner && IsWindow(owner) ? owner : nullptr);
  UpdateTitle();
  return true;
}

void IxoSettingsWindow::UpdateTitle() {
  if (!Hwnd()) return;
  wchar_t current[129] = {};
  GetWindowTextW(Hwnd(), current, 129);
  const wchar_t* wanted = I18nString("settings.windowTitle");
  if (wcscmp(current, wanted) != 0) SetWindowTextW(Hwnd(), wanted);
}

void IxoSettingsWindow::OnHostChanged(int /*event*/) {
  if (!Hwnd()) return;
  UpdateTitle();
  RebuildAndRepaint();
}

bool IxoSettingsWindow::SelectSection(const std::string& section) {
  if (!FindSection(section)) return false;
  section_ = SectionBuilt(section) ? section : kFallbackSection;
  scroll_ = 0;
  UpdateTitle();
  RebuildAndRepaint();
  return true;
}

const IxoSettingsWindow::Item* IxoSettingsWindow::FindItem(const std::string& command,
                                                           const std::string& arg) const {
  for (const Item& item : items_) {
    if (item.command == command && (arg.empty() || item.arg == arg)) return &item;
  }
  return nullptr;
}

int IxoSettingsWindow::MeasureHeight(HFONT font, const std::wstring& text, int width) {
  if (text.empty()) return 0;
  if (!measureDc_) measureDc_ = CreateCompatibleDC(nullptr);
  if (!measureDc_) return 0;
  HGDIOBJ old = SelectObject(measureDc_, font);
  RECT r{0, 0, std::max(width, 1), 0};
  IxoDrawText(measureDc_, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(measureDc_, old);
  return r.bottom - r.top;
}

int IxoSettingsWindow::TextWidth96(const std::wstring& text) {
  if (text.empty()) return 0;
  if (!measureDc_) measureDc_ = CreateCompatibleDC(nullptr);
  if (!measureDc_) return 0;
  HGDIOBJ old = SelectObject(measureDc_, Font(14, 400));
  const int width = SingleLineTextWidth(measureDc_, text);
  SelectObject(measureDc_, old);
  return MulDiv(width, 96, dpi());
}

void IxoSettingsWindow::RebuildAndRepaint() {
  if (!Hwnd()) return;
  Rebuild();
  Invalidate();
}

void IxoSettingsWindow::Rebuild() {
  items_.clear();
  RECT client{};
  if (Hwnd()) GetClientRect(Hwnd(), &client);
  const int W = client.right - client.left;
  const bool narrow = W < Scale(900);
  railWidth_ = narrow ? Scale(48) : Scale(280);
  contentLeft_ = railWidth_ + Scale(20);
  contentRight_ = std::max(std::min(railWidth_ + Scale(20) + Scale(1000), W - Scale(40)),
                           contentLeft_ + Scale(200));
  const int railLeft = narrow ? Scale(4) : Scale(12);
  const int railRight = narrow ? railWidth_ - Scale(4) : railWidth_ - Scale(8);
  const int band = CaptionHeight();

  int railY = band + Scale(40);
  if (!narrow) {
    AddAccountCard(railLeft, railRight, railY);
    // The search field sits under the card; the entries follow it.
    railY += Scale(68) + Scale(44);
  }
  for (const SectionRow& row : kSections) {
    if (!SectionBuilt(row.id) || (!narrow && std::string(row.id) == "account")) continue;
    Item entry;
    entry.kind = RailEntry;
    entry.rect = RECT{railLeft, railY, railRight, railY + Scale(36)};
    entry.text = narrow ? std::wstring() : std::wstring(I18nString(row.titleKey));
    entry.detail = I18nString(row.titleKey);
    entry.command = "section";
    entry.arg = row.id;
    entry.selected = section_ == row.id;
    Append(std::move(entry));
    railY += Scale(38);
  }

  if (!SectionBuilt(section_)) section_ = kFallbackSection;
  const int F = band + Scale(56) - scroll_;
  Item title;
  title.kind = PageTitle;
  title.rect = RECT{contentLeft_, F, contentRight_, F + Scale(36)};
  if (const SectionRow* row = FindSection(section_)) title.text = I18nString(row->titleKey);
  Append(std::move(title));

  int y = F + Scale(60);
  if (section_ == "sync") {
    BuildSyncSection(&y);
  } else if (section_ == "appearance") {
    BuildAppearanceSection(&y);
  } else {
    BuildGeneralSection(&y);
  }

  int bottom = F;
  for (const Item& item : items_) {
    if (item.kind != RailEntry && item.kind != AccountCard &&
        !(item.kind == TextField && item.checked)) {
      bottom = std::max(bottom, static_cast<int>(item.rect.bottom));
    }
  }
  contentHeight_ = bottom + Scale(24) - F;
  const int visible = std::max(0, static_cast<int>(client.bottom) - band);
  const int maxScroll = std::max(0, contentHeight_ + Scale(32) - visible);
  if (scroll_ > maxScroll) {
    scroll_ = maxScroll;
    Rebuild();
    return;
  }
  RebuildHitRects();
}

void IxoSettingsWindow::AddAccountCard(int left, int right, int top) {
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  std::string name, email;
  const bool signedIn = account && account->DisplayIdentity(&name, &email);
  Item card;
  card.kind = AccountCard;
  card.rect = RECT{left, top, right, top + Scale(68)};
  card.text = signedIn && !name.empty() ? Utf8ToWide(name)
                                        : std::wstring(I18nString("settings.account.displayName.fallback"));
  card.detail = signedIn ? Utf8ToWide(email) : std::wstring(I18nString("settings.rail.notSignedIn"));
  card.command = "section";
  card.arg = "account";
  card.selected = section_ == "account";
  Append(std::move(card));
}

void IxoSettingsWindow::RebuildHitRects() {
  ClearHitRects();
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.command.empty() || Empty(item.rect)) continue;
    const std::wstring& name = item.kind == RailEntry ? item.detail : item.text;
    AddHitRect(item.rect, static_cast<int>(i), name, kRoleButton, item.selected, item.enabled,
               false);
  }
}

void IxoSettingsWindow::BeginGroup(int* y, const wchar_t* heading) {
  if (heading && *heading) {
    Item item;
    item.kind = GroupHeading;
    item.text = heading;
    item.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(24)};
    Append(std::move(item));
    *y += Scale(24) + Scale(6);
  }
  Item card;
  card.kind = Card;
  card.rect = RECT{contentLeft_, *y, contentRight_, 0};
  groupCardIndex_ = items_.size();
  Append(std::move(card));
  *y += Scale(12);
}

RECT IxoSettingsWindow::AddRow(int* y, const std::wstring& title, int controlHeight,
                               int controlWidth, const std::wstring* description, int indent,
                               wchar_t glyph, int spacingAfter) {
  const int L = contentLeft_ + Scale(16);
  const int R = contentRight_ - Scale(16);
  const int textLeft = L + Scale(indent);
  const int textRight = R - Scale(controlWidth) - Scale(12);
  const int textWidth = std::max(1, textRight - textLeft);
  const int t = std::max(Scale(19), MeasureHeight(Font(14, 400), title, textWidth));
  const int d = description ? MeasureHeight(Font(12, 400), *description, textWidth) : 0;
  const int block = d > 0 ? t + Scale(2) + d : t;
  int h = std::max(block, Scale(controlHeight));
  if (spacingAfter < 0) h = std::max(h, Scale(44));
  const int Y = *y;
  if (glyph) {
    Item icon;
    icon.kind = Icon;
    icon.text = std::wstring(1, glyph);
    const int top = Y + (h - Scale(20)) / 2;
    icon.rect = RECT{L, top, L + Scale(20), top + Scale(20)};
    Append(std::move(icon));
  }
  const int T = Y + (h - block) / 2;
  Item row;
  row.kind = RowTitle;
  row.text = title;
  row.rect = RECT{textLeft, T, textRight, T + t};
  row.wrap = t > Scale(19);
  Append(std::move(row));
  if (d > 0) {
    Item desc;
    desc.kind = Description;
    desc.text = *description;
    desc.wrap = true;
    desc.rect = RECT{textLeft, T + t + Scale(2), textRight, T + block};
    Append(std::move(desc));
  }
  *y += h + Scale(spacingAfter < 0 ? 12 : spacingAfter);
  return RECT{R - Scale(controlWidth), Y + (h - Scale(controlHeight)) / 2, R,
              Y + (h + Scale(controlHeight)) / 2};
}

void IxoSettingsWindow::AddDropdownRow(int* y, const std::wstring& title,
                                       const std::wstring& value, const char* command,
                                       const std::wstring* description, int indent,
                                       wchar_t glyph) {
  const int width = std::clamp(TextWidth96(value) + 42, 160, 280);
  const RECT control = AddRow(y, title, 32, width, description, indent, glyph, -1);
  Item item;
  item.kind = Dropdown;
  item.rect = control;
  item.text = value;
  item.command = command;
  Append(std::move(item));
}

void IxoSettingsWindow::AddToggleRow(int* y, const std::wstring& title, bool on, bool enabled,
                                     const std::string& command,
                                     const std::wstring* description, int indent, wchar_t glyph,
                                     int spacingAfter) {
  const size_t first = items_.size();
  const RECT control = AddRow(y, title, 20, 40, description, indent, glyph, spacingAfter);
  for (size_t i = first; i < items_.size(); ++i) items_[i].enabled = enabled;
  Item item;
  item.kind = Toggle;
  item.rect = control;
  item.checked = on;
  item.enabled = enabled;
  item.command = command;
  Append(std::move(item));
}

void IxoSettingsWindow::AddDivider(int* y) {
  Item item;
  item.kind = Divider;
  item.rect = RECT{contentLeft_ + 1, *y, contentRight_ - 1, *y + 1};
  Append(std::move(item));
  *y += Scale(12);
}

void IxoSettingsWindow::EndGroup(int* y) {
  if (groupCardIndex_ < items_.size()) items_[groupCardIndex_].rect.bottom = *y;
  *y += Scale(20);
}

void IxoSettingsWindow::AddParagraph(int* y, const std::wstring& text) {
  const int h =
      std::max(Scale(16), MeasureHeight(Font(12, 400), text, contentRight_ - contentLeft_));
  Item item;
  item.kind = Description;
  item.text = text;
  item.wrap = true;
  item.rect = RECT{contentLeft_, *y, contentRight_, *y + h};
  Append(std::move(item));
  *y += h + Scale(6);
}

void IxoSettingsWindow::AddDangerText(int* y, const std::wstring& text) {
  const int left = contentLeft_ + Scale(16);
  const int right = contentRight_ - Scale(16);
  const int h = MeasureHeight(Font(12, 400), text, right - left);
  Item item;
  item.kind = Description;
  item.text = text;
  item.wrap = true;
  item.danger = true;
  item.rect = RECT{left, *y, right, *y + h};
  Append(std::move(item));
  *y += h + Scale(12);
}

void IxoSettingsWindow::AddButton(const RECT& rect, const std::wstring& label, const char* command,
                                  bool primary, bool danger, bool enabled,
                                  const std::string& arg) {
  Item item;
  item.kind = Button;
  item.rect = rect;
  item.text = label;
  item.command = command;
  item.selected = primary;
  item.danger = danger;
  item.enabled = enabled;
  item.arg = arg;
  Append(std::move(item));
}

void IxoSettingsWindow::OnDpiChanged(int /*oldDpi*/) { RebuildAndRepaint(); }

void IxoSettingsWindow::OnLButtonDown(int hitIndex, POINT /*point*/) {
  pressedItem_ = -1;
  const HitRect* hit =
      hitIndex >= 0 && hitIndex < static_cast<int>(HitRects().size()) ? &HitRects()[hitIndex]
                                                                       : nullptr;
  if (!hit || hit->id < 0 || hit->id >= static_cast<int>(items_.size())) return;
  if (!items_[hit->id].enabled) return;
  pressedItem_ = hit->id;
  Invalidate();
}

void IxoSettingsWindow::OnLButtonUp(int hitIndex, POINT point) {
  const int pressed = std::exchange(pressedItem_, -1);
  const HitRect* hit =
      hitIndex >= 0 && hitIndex < static_cast<int>(HitRects().size()) ? &HitRects()[hitIndex]
                                                                       : nullptr;
  if (!hit || hit->id != pressed || pressed < 0 || pressed >= static_cast<int>(items_.size())) {
    return;
  }
  const Item item = items_[pressed];
  if (item.command.empty() || !item.enabled) return;
  std::weak_ptr<bool> alive = alive_;
  Apply(item, point.x);
  // A prompt's nested loop may have seen the window go.
  if (alive.expired()) return;
  RebuildAndRepaint();
}

void IxoSettingsWindow::OnMouseWheel(int delta, POINT /*point*/) {
  const int before = scroll_;
  scroll_ = std::max(0, scroll_ - MulDiv(delta, Scale(48), WHEEL_DELTA));
  if (scroll_ != before) RebuildAndRepaint();
}

void IxoSettingsWindow::OnEscape() { ShowWindow(Hwnd(), SW_HIDE); }

void IxoSettingsWindow::OnTimerFired(UINT_PTR id) {
  if (id == profileRetryTimer_.id()) {
    // The engine may know the profile's search engines and folder by now.
    profileRetryTimer_.Stop();
    RebuildAndRepaint();
    return;
  }
  if (id != syncRefreshTimer_.id()) return;
  syncRefreshTimer_.Stop();
  RebuildAndRepaint();
}

void IxoSettingsWindow::OnDestroy() {
  profileRetryTimer_.Stop();
  syncRefreshTimer_.Stop();
  IxoFramedWindow::OnDestroy();
}

LRESULT IxoSettingsWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                           bool* handled) {
  switch (message) {
    case WM_CLOSE:
      // Closing keeps the window, its section and scroll for the next open.
      *handled = true;
      ShowWindow(Hwnd(), SW_HIDE);
      return 0;
    case WM_SIZE:
      RebuildAndRepaint();
      break;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

void IxoSettingsWindow::Apply(const Item& item, int x) {
  if (item.command == "section") {
    SelectSection(item.arg);
    return;
  }
  if (ApplyGeneralCommand(item)) return;
  if (ApplyAppearanceCommand(item, x)) return;
  if (ApplyProfileCommand(item)) return;
  ApplySyncCommand(item);
}

IxoSettingsWindowService::IxoSettingsWindowService() = default;

IxoSettingsWindowService::~IxoSettingsWindowService() { window_.reset(); }

void IxoSettingsWindowService::BindHost(IxoSettingsWindowHost* host) {
  if (host == host_) return;
  window_.reset();
  host_ = host;
}

IxoSettingsWindow* IxoSettingsWindowService::window() const {
  return window_ && window_->Hwnd() ? window_.get() : nullptr;
}

HWND IxoSettingsWindowService::Handle() const {
  IxoSettingsWindow* open = window();
  return open ? open->Hwnd() : nullptr;
}

void IxoSettingsWindowService::Open(HWND owner) {
  if (!host_) return;
  if (window_ && !window_->Hwnd()) window_.reset();
  if (!window_) {
    auto created = std::make_unique<IxoSettingsWindow>(host_);
    if (!created->Create(owner)) return;
    window_ = std::move(created);
  }
  HWND hwnd = window_->Hwnd();
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd);
  window_->RebuildAndRepaint();
}

void IxoSettingsWindowService::ShowSection(const std::string& section) {
  IxoSettingsWindow* open = window();
  if (!open) return;
  // A section without its page yet opens the nearest one built.
  open->SelectSection(FindSection(section) ? section : kFallbackSection);
}

}  // namespace ixo_client
