// A profile's content blocking as the settings window shows it: one row per
// category with its summary, list chooser and switch, and what the service
// says of a degraded or list-less state. The window watches the service and
// switches off a category that is on but has no usable list.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_content_blocking.h"
#include "ixo_content_blocking_window.h"
#include "ixo_i18n.h"
#include "ixo_settings_window.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

struct BlockingRow {
  IxoContentBlockingCategory category;
  wchar_t glyph;
  const char* titleKey;
};

constexpr BlockingRow kBlockingRows[] = {
    {IxoContentBlockingCategory::kAds, 0xE733, "settings.privacy.contentBlocking.blockAds"},
    {IxoContentBlockingCategory::kCookieBanners, 0xE8A9,
     "settings.privacy.contentBlocking.blockCookieBanners"},
    {IxoContentBlockingCategory::kTrackers, 0xE890,
     "settings.privacy.contentBlocking.blockTrackers"},
};

}  // namespace

void IxoSettingsWindow::BuildContentBlockingBlock(int* y, int A, int B,
                                                  const std::string& profileId) {
  if (profileId.empty()) return;
  IxoContentBlocking* blocking = host_ ? host_->ContentBlocking() : nullptr;
  if (blocking && blockingProfiles_.insert(profileId).second) blocking->EnsureProfile(profileId);
  const IxoContentBlockingState* S = blocking ? blocking->FindProfile(profileId) : nullptr;
  Item heading;
  heading.kind = GroupHeading;
  heading.text = I18nString("settings.privacy.contentBlocking.title");
  heading.rect = RECT{A, *y, B, *y + Scale(24)};
  Append(std::move(heading));
  *y += Scale(24) + Scale(6);
  const int H = Scale(68);
  Item card;
  card.kind = Card;
  card.rect = RECT{A, *y, B, *y + 3 * H};
  Append(std::move(card));
  for (int i = 0; i < 3; ++i) {
    const BlockingRow& row = kBlockingRows[i];
    const int T = *y + H * i;
    const int M = T + Scale(34);
    if (i > 0) {
      Item divider;
      divider.kind = Divider;
      divider.rect = RECT{A + 1, T, B - 1, T + 1};
      Append(std::move(divider));
    }
    const bool on = S && S->CategoryEnabled(row.category);
    const std::wstring summary =
        on && !IxoContentBlocking::CategoryHasNoReadyList(row.category, *S)
            ? ContentBlockingSummaryText(row.category, *S)
            : std::wstring();
    const std::wstring title = I18nString(row.titleKey);
    Item icon;
    icon.kind = Icon;
    icon.text = std::wstring(1, row.glyph);
    icon.enabled = S != nullptr;
    icon.rect = RECT{A + Scale(16), M - Scale(10), A + Scale(36), M + Scale(10)};
    Append(std::move(icon));
    Item name;
    name.kind = RowTitle;
    name.text = title;
    name.enabled = S != nullptr;
    name.rect = summary.empty() ? RECT{A + Scale(52), T, B - Scale(112), T + H}
                                : RECT{A + Scale(52), M - Scale(19), B - Scale(112), M};
    Append(std::move(name));
    if (!summary.empty()) {
      Item text;
      text.kind = Description;
      text.text = summary;
      text.rect = RECT{A + Scale(52), M + Scale(1), B - Scale(112), M + Scale(17)};
      Append(std::move(text));
    }
    const int value = static_cast<int>(row.category);
    if (S) {
      Item chooser;
      chooser.kind = IconButton;
      chooser.text = std::wstring(1, static_cast<wchar_t>(0xE9E9));
      chooser.command = "cbchooser";
      chooser.arg = profileId;
      chooser.value = value;
      chooser.note = I18nFormat(
          "settings.a11y.labelValue",
          {I18nString("settings.privacy.contentBlocking.summary.help"), title});
      chooser.rect = RECT{B - Scale(100), M - Scale(16), B - Scale(68), M + Scale(16)};
      Append(std::move(chooser));
    }
    Item toggle;
    toggle.kind = Toggle;
    toggle.command = "cbswitch";
    toggle.arg = profileId;
    toggle.value = value;
    toggle.checked = on;
    toggle.enabled = S != nullptr;
    toggle.note = title;
    toggle.rect = RECT{B - Scale(56), M - Scale(10), B - Scale(16), M + Scale(10)};
    Append(std::move(toggle));
    ++rowsInGroup_;
  }
  *y += 3 * H;
  std::vector<std::wstring> paragraphs;
  if (S && S->status == "degraded") {
    paragraphs.push_back(I18nString("settings.privacy.contentBlocking.status.degraded"));
    if (!S->statusDetail.empty()) paragraphs.push_back(Utf8ToWide(S->statusDetail));
  } else if (S && S->status == "no_lists") {
    paragraphs.push_back(I18nString("settings.privacy.contentBlocking.status.noLists"));
  }
  if (paragraphs.empty()) return;
  *y += Scale(6);
  for (const std::wstring& text : paragraphs) {
    const int h = std::max(Scale(16), MeasureSmallText(text, B - Scale(8) - A));
    Item paragraph;
    paragraph.kind = Description;
    paragraph.text = text;
    paragraph.wrap = h > Scale(16);
    paragraph.rect = RECT{A + Scale(4), *y, B - Scale(4), *y + h};
    Append(std::move(paragraph));
    *y += h + Scale(2);
  }
}

void IxoSettingsWindow::OnContentBlockingChanged(const std::string& profileId) {
  if (!Hwnd()) return;
  IxoContentBlocking* blocking = host_ ? host_->ContentBlocking() : nullptr;
  if (const IxoContentBlockingState* S = blocking ? blocking->FindProfile(profileId) : nullptr) {
    // A category without a usable list blocks nothing; it shows as off.
    std::vector<IxoContentBlockingCategory> off;
    for (const BlockingRow& row : kBlockingRows) {
      if (S->CategoryEnabled(row.category) &&
          IxoContentBlocking::CategoryHasNoReadyList(row.category, *S)) {
        off.push_back(row.category);
      }
    }
    for (IxoContentBlockingCategory category : off) {
      blocking->SetCategory(profileId, category, false, nullptr);
    }
  }
  if (Hwnd()) RebuildAndRepaint();
}

void IxoSettingsWindow::WatchContentBlocking(bool on) {
  IxoContentBlocking* blocking = host_ ? host_->ContentBlocking() : nullptr;
  if (on && blocking && !watchedBlocking_) {
    blocking->AddObserver(this);
    watchedBlocking_ = blocking;
  } else if (!on && watchedBlocking_) {
    // The service outlives the window; the pointer is the one registered with.
    watchedBlocking_->RemoveObserver(this);
    watchedBlocking_ = nullptr;
  }
}

bool IxoSettingsWindow::ApplyContentBlockingCommand(const Item& item) {
  if (item.command != "cbchooser" && item.command != "cbswitch") return false;
  if (!host_) return true;
  const auto category = static_cast<IxoContentBlockingCategory>(item.value);
  if (item.command == "cbchooser") {
    host_->OpenContentBlockingChooser(item.arg, category, false, Hwnd());
    return true;
  }
  IxoContentBlocking* blocking = host_->ContentBlocking();
  const IxoContentBlockingState* S = blocking ? blocking->FindProfile(item.arg) : nullptr;
  if (!S) return true;
  if (!item.checked && IxoContentBlocking::CategoryHasNoReadyList(category, *S)) {
    // Switched on once the user has chosen a list.
    host_->OpenContentBlockingChooser(item.arg, category, true, Hwnd());
    return true;
  }
  blocking->SetCategory(item.arg, category, !item.checked, nullptr);
  return true;
}

}  // namespace ixo_client
