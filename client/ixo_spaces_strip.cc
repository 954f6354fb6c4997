// The strip's pip model, its two layouts, hit testing, scrolling, the add
// button's fade and the automation snapshot.
#include "ixo_spaces_strip.h"

#include "ixo_animator.h"
#include "ixo_frame_clock.h"
#include "ixo_json_writer.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

#include <algorithm>
#include <cmath>

namespace ixo_client {

namespace {

base::DictValue RectJson(const RECT& r) {
  base::DictValue out;
  out.Set("x", static_cast<int>(r.left));
  out.Set("y", static_cast<int>(r.top));
  out.Set("width", static_cast<int>(r.right - r.left));
  out.Set("height", static_cast<int>(r.bottom - r.top));
  return out;
}

bool ValidRect(const RECT& r) { return r.left < r.right; }

}  // namespace

std::wstring AgentSpaceLabel(const AgentSpaceSummary& summary) {
  return L"R" + std::to_wstring(summary.number) + L" \u00B7 " +
         (summary.agentName.empty() ? std::wstring(L"Agent") : summary.agentName);
}

IxoSpacesStrip::IxoSpacesStrip(IxoSpacesStripHost* host, IxoSpacesHost* spaces,
                               IxoAppearanceSource* appearance, IxoAgentSpaceSource* agents,
                               IxoCreateSpaceSurfaces* surfaces, StripClock clock)
    : host_(host),
      spaces_(spaces),
      appearance_(appearance),
      agents_(agents),
      surfaces_(surfaces),
      clock_(clock) {}

IxoSpacesStrip::~IxoSpacesStrip() {
  Shutdown();
  DeleteFonts();
}

void IxoSpacesStrip::Shutdown() {
  CancelAnimation(&fadeAnimation_);
  CancelAnimation(&slideAnimation_);
  CancelAnimation(&paletteAnimation_);
  CancelAnimation(&bounceAnimation_);
  createPanel_.reset();
  panelOpen_ = false;
  if (cardHwnd_) {
    SetWindowLongPtrW(cardHwnd_, GWLP_USERDATA, 0);
    DestroyWindow(cardHwnd_);
    cardHwnd_ = nullptr;
  }
}

uint64_t IxoSpacesStrip::NowTick() const {
  return clock_.tickMs ? clock_.tickMs() : GetTickCount64();
}

double IxoSpacesStrip::NowHighRes() const {
  return clock_.highResMs ? clock_.highResMs() : IxoFrameClock::NowMs();
}

int32_t IxoSpacesStrip::S(int32_t px) const { return host_ ? host_->Scale(px) : px; }

std::string IxoSpacesStrip::CurrentId() const { return host_ ? host_->CurrentSpaceId() : ""; }

std::vector<AgentSpaceSummary> IxoSpacesStrip::AgentSummaries() const {
  // An agent window lists every agent Space; another only those bound to it or to none.
  if (!agents_ || !host_) return {};
  return agents_->ListSummaries(host_->IsAgentWindow() ? 0 : host_->WindowId());
}

void IxoSpacesStrip::CancelAnimation(int* id) {
  if (*id != 0) IxoAnimator::Current().Cancel(*id);
  *id = 0;
}

void IxoSpacesStrip::InvalidateWindow() const {
  const HWND hwnd = host_ ? host_->Hwnd() : nullptr;
  if (hwnd) ::InvalidateRect(hwnd, nullptr, FALSE);
}

void IxoSpacesStrip::InvalidateClient(const RECT& rect) const {
  const HWND hwnd = host_ ? host_->Hwnd() : nullptr;
  if (hwnd && !IsRectEmpty(&rect)) ::InvalidateRect(hwnd, &rect, FALSE);
}

// --- Pips ------------------------------------------------------------------------

int32_t IxoSpacesStrip::PipCount() {
  if (!spaces_ || !host_ || host_->IsIncognitoWindow()) return 0;
  return static_cast<int32_t>(spaces_->ListSpaces().size() + AgentSummaries().size());
}

void IxoSpacesStrip::Rebuild() {
  if (!host_) return;
  std::string rememberedId;
  const int32_t hovered = host_->HoveredPipIndex();
  if (hovered >= 0 && hovered < static_cast<int32_t>(pips_.size())) {
    rememberedId = pips_[hovered].id;
  }
  pips_.clear();
  expanded_ = dots_ = overflow_ = false;
  expandedDotIndex_ = -1;
  firstLaidOutIndex_ = 0;
  clipRect_ = placeholderRect_ = RECT{};
  const SpacesStripLayout layout = host_->StripLayout();
  addButtonRect_ = layout.addButtonRect;
  if (!spaces_ || host_->IsIncognitoWindow() || !layout.visible) {
    addButtonRect_ = RECT{};
    return;
  }
  const std::string current = CurrentId();
  std::vector<SpacePip> all;
  for (const SpaceListEntry& entry : spaces_->ListSpaces()) {
    if (layout.singleSpace && entry.id != current) continue;
    SpacePip pip;
    pip.id = entry.id;
    pip.label = entry.name.empty() ? L"Space " + Utf8ToWide(entry.id) : Utf8ToWide(entry.name);
    pip.iconText = Utf8ToWide(entry.iconText);
    pip.presented = host_->HostsSpace(entry);
    all.push_back(std::move(pip));
  }
  if (!layout.singleSpace) {
    for (const AgentSpaceSummary& summary : AgentSummaries()) {
      SpacePip pip;
      pip.id = summary.spaceId;
      pip.label = AgentSpaceLabel(summary);
      pip.iconText = summary.iconText;
      pip.presented = summary.presented;
      pip.isAgent = true;
      pip.taskId = summary.taskId;
      pip.status = summary.state + 1;
      all.push_back(std::move(pip));
    }
  }
  if (layout.atBottom) {
    pips_ = std::move(all);
    LayoutExpanded(layout, rememberedId);
    return;
  }
  LayoutCompact(layout, std::move(all));
}

void IxoSpacesStrip::LayoutCompact(const SpacesStripLayout& layout, std::vector<SpacePip> all) {
  const int32_t size = S(layout.pipSize);
  const int32_t gap = S(4);
  const int32_t peek = gap + size * 13 / 20;
  const int32_t avail = layout.rowRight - layout.rowLeft;
  const int32_t count = static_cast<int32_t>(all.size());

  int32_t insertAt = -1;
  if (panelOpen_ && !layout.singleSpace) {
    insertAt = count;
    for (int32_t i = 0; i < count; ++i) {
      if (all[i].id == anchorId_) {
        insertAt = i + 1;
        break;
      }
    }
  }
  const int32_t slots = count + (insertAt >= 0 ? 1 : 0);

  int32_t endCount = slots;
  int32_t middleCount = slots;
  if (slots >= 1 && avail < slots * size + (slots - 1) * gap) {
    overflow_ = true;
    endCount = slots <= 2 ? slots - 1 : 1;
    for (int32_t b = slots - 1; b >= 2; --b) {
      if (b * (size + gap) + size * 13 / 20 <= avail) {
        endCount = b;
        break;
      }
    }
    middleCount = slots <= 2 ? endCount : 1;
    if (slots > 2) {
      for (int32_t n = endCount; n >= 1; --n) {
        if (2 * peek + n * size + (n - 1) * gap <= avail) {
          middleCount = n;
          break;
        }
      }
    }
  }
  const int32_t maxScroll = std::max(slots - endCount, 0);
  auto wholeAt = [&](int32_t d, int32_t c) {
    const int32_t shown = (d == 0 || d == maxScroll) ? endCount : middleCount;
    return d <= c && c < d + shown;
  };

  int32_t e = scrollIndex_;
  if (insertAt < 0) {
    const std::string current = CurrentId();
    if (current != lastCurrentId_ || middleCount != lastVisibleCount_) {
      lastCurrentId_ = current;
      lastVisibleCount_ = middleCount;
      int32_t c = 0;
      for (int32_t i = 0; i < count; ++i) {
        if (all[i].id == current) {
          c = i;
          break;
        }
      }
      const int32_t y = std::clamp(scrollIndex_, 0, maxScroll);
      e = std::clamp(std::max(std::min(c, y), c - middleCount + 1), 0, maxScroll);
      // Walk back toward the previous position while the current pip stays whole.
      while (e != y) {
        const int32_t d = y < e ? e - 1 : e + 1;
        if (!wholeAt(d, c)) break;
        e = d;
      }
    }
  } else if (insertAt < e) {
    e = insertAt;
  } else if (insertAt >= e + middleCount) {
    e = insertAt - middleCount + 1;
  }
  scrollIndex_ = std::clamp(e, 0, maxScroll);

  const int32_t leadingPeek = scrollIndex_ >= 1 ? peek : 0;
  const int32_t firstSlot = leadingPeek ? scrollIndex_ - 1 : scrollIndex_;
  const int32_t shown =
      std::min((scrollIndex_ == 0 || scrollIndex_ == maxScroll) ? endCount : middleCount,
               slots - scrollIndex_);
  const int32_t trailingPeek = scrollIndex_ + shown < slots ? peek : 0;
  const int32_t endSlot = std::min(scrollIndex_ + shown + (trailingPeek ? 1 : 0), slots);
  firstLaidOutIndex_ = firstSlot - (insertAt >= 0 && insertAt < firstSlot ? 1 : 0);

  int32_t x = layout.rowLeft + leadingPeek - (leadingPeek ? size + gap : 0);
  for (int32_t slot = firstSlot; slot < endSlot; ++slot, x += size + gap) {
    const RECT box{x, layout.rowTop, x + size, layout.rowTop + size};
    if (slot == insertAt) {
      placeholderRect_ = box;
      continue;
    }
    const int32_t index = slot - (insertAt >= 0 && slot > insertAt ? 1 : 0);
    SpacePip pip = std::move(all[index]);
    pip.rect = box;
    if (layout.singleSpace) pip.rect.right = std::max(x + size, layout.rowRight);
    pips_.push_back(std::move(pip));
  }
  if (leadingPeek || trailingPeek) {
    clipRect_ = RECT{layout.rowLeft, layout.rowTop,
                     layout.rowLeft + leadingPeek + trailingPeek +
                         (shown >= 1 ? shown * size + (shown - 1) * gap : 0),
                     layout.rowTop + size};
  }
}

void IxoSpacesStrip::LayoutExpanded(const SpacesStripLayout& layout,
                                    const std::string& rememberedId) {
  expanded_ = true;
  addButtonRect_ = RECT{};
  const int32_t k = static_cast<int32_t>(pips_.size());
  const int32_t avail = layout.rowRight - layout.rowLeft;
  if (k == 0 || avail <= 0) {
    scrollOffset_ = maxScrollOffset_ = 0;
    pips_.clear();
    return;
  }
  const std::string current = CurrentId();
  int32_t currentIndex = -1;
  int32_t rememberedIndex = -1;
  for (int32_t i = 0; i < k; ++i) {
    if (currentIndex < 0 && pips_[i].id == current) currentIndex = i;
    if (rememberedIndex < 0 && !rememberedId.empty() && pips_[i].id == rememberedId) {
      rememberedIndex = i;
    }
  }
  dots_ = avail < S(24) * k;
  const int32_t iconSlot = std::min(avail / k, S(32));
  double c = 0;
  double total = 0;
  double step = 0;
  if (dots_) {
    c = std::max(static_cast<double>(avail) / k, static_cast<double>(S(22)));
    total = std::max(S(14) * (k - 1) + c, static_cast<double>(avail));
    step = k > 1 ? (total - c) / (k - 1) : c;
  } else {
    c = iconSlot;
    total = static_cast<double>(k) * c;
    step = c;
  }
  const double offset = std::max((avail - total) / 2, 0.0);
  const double range = std::max(total - avail, 0.0);

  const std::string key = current + "|" + std::to_string(k) + "|" + std::to_string(avail);
  if (key != layoutKey_) {
    layoutKey_ = key;
    if (currentIndex >= 0) {
      const double x = currentIndex * step + offset;
      double next = std::min(std::max(c + x - avail, static_cast<double>(scrollOffset_)), x);
      next = std::clamp(next, 0.0, range);
      scrollOffset_ = static_cast<int32_t>(std::lround(next));
    }
  }
  expandedDotIndex_ = dots_ ? (rememberedIndex >= 0 ? rememberedIndex : currentIndex) : -1;
  maxScrollOffset_ = static_cast<int32_t>(std::ceil(range));
  scrollOffset_ = std::clamp(scrollOffset_, 0, maxScrollOffset_);
  overflow_ = maxScrollOffset_ > 0;
  iconBox_ = std::min(iconSlot - S(2), S(30));
  glyphBox_ = std::min(iconBox_, S(28));
  for (int32_t i = 0; i < k; ++i) {
    const double left = i * step + offset + layout.rowLeft - scrollOffset_;
    pips_[i].rect = RECT{static_cast<LONG>(std::lround(left)), layout.stripRect.top,
                         static_cast<LONG>(std::lround(left + c)), layout.stripRect.bottom};
  }
  if (overflow_) {
    clipRect_ = RECT{layout.rowLeft, layout.stripRect.top, layout.rowRight,
                     layout.stripRect.bottom};
  }
}

int32_t IxoSpacesStrip::PipAt(POINT client) const {
  if (ValidRect(clipRect_) && !PtInRect(&clipRect_, client)) return -1;
  if (!dots_) {
    for (size_t i = 0; i < pips_.size(); ++i) {
      if (PtInRect(&pips_[i].rect, client)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  // Dot slots overlap when squeezed: the nearest centre wins, the earlier on a tie.
  int32_t best = -1;
  LONG bestDistance = 0;
  for (size_t i = 0; i < pips_.size(); ++i) {
    const RECT& r = pips_[i].rect;
    if (!PtInRect(&r, client)) continue;
    const LONG distance = std::labs(2 * client.x - r.left - r.right);
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int32_t>(i);
      bestDistance = distance;
    }
  }
  return best;
}

RECT IxoSpacesStrip::PipRect(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(pips_.size())) return RECT{};
  return pips_[index].rect;
}

int32_t IxoSpacesStrip::InsertionIndexAt(int32_t x) const {
  int32_t count = 0;
  for (const SpacePip& pip : pips_) {
    if ((pip.rect.left + pip.rect.right) / 2 < x) ++count;
  }
  return count;
}

// --- Scrolling -------------------------------------------------------------------

void IxoSpacesStrip::AfterScroll() {
  Rebuild();
  host_->ClearHoverTarget();
  host_->RefreshHoverTarget();
  InvalidateClient(host_->StripLayout().paintRect);
  host_->InvalidateModel();
}

void IxoSpacesStrip::ScrollBy(int32_t pips) {
  if (!host_ || pips == 0 || !overflow_ || host_->IsSidebarBusy() || panelOpen_) return;
  if (pips < 0 && scrollIndex_ == 0) return;
  scrollIndex_ = std::max(scrollIndex_ + pips, 0);
  AfterScroll();
}

bool IxoSpacesStrip::OnWheel(int32_t delta) {
  if (!host_) return false;
  if (!expanded_) {
    ScrollBy(delta < 0 ? 1 : -1);
    return true;
  }
  if (maxScrollOffset_ < 1 || host_->IsSidebarBusy()) return false;
  const int32_t stepPx = 3 * S(14);
  const int32_t next =
      std::clamp(scrollOffset_ + (delta < 0 ? stepPx : -stepPx), 0, maxScrollOffset_);
  if (next == scrollOffset_) return true;
  scrollOffset_ = next;
  AfterScroll();
  return true;
}

// --- Add button fade -------------------------------------------------------------

void IxoSpacesStrip::StartFade(bool in) {
  if (!host_ || in == fadeIn_) return;
  fadeIn_ = in;
  const uint64_t now = NowTick();
  if (fadeStart_ != 0 && now - fadeStart_ < kAddButtonFadeMs) {
    // A reversal continues from the level just reached.
    fadeStart_ = now - (kAddButtonFadeMs - (now - fadeStart_));
  } else {
    fadeStart_ = now;
  }
  CancelAnimation(&fadeAnimation_);
  const HWND hwnd = host_->Hwnd();
  if (hwnd) {
    const int duration =
        static_cast<int>(std::max<int64_t>(static_cast<int64_t>(fadeStart_ + kAddButtonFadeMs) -
                                               static_cast<int64_t>(now),
                                           1));
    fadeAnimation_ = IxoAnimator::Current().Start(
        hwnd, duration, kLinear, [this](double, RECT* dirty) { *dirty = host_->StripInvalidRect(); },
        [this] {
          fadeAnimation_ = 0;
          fadeStart_ = 0;
        });
  }
  InvalidateClient(host_->StripInvalidRect());
}

int IxoSpacesStrip::AddButtonAlpha() const {
  if (overflow_) return 255;
  double t = 1.0;
  if (fadeStart_ != 0) {
    const double x = std::clamp(static_cast<double>(NowTick() - fadeStart_) / kAddButtonFadeMs,
                                0.0, 1.0);
    t = (3 - 2 * x) * x * x;
  }
  return static_cast<int>(255 * (fadeIn_ ? t : 1 - t));
}

// --- Ordinal and snapshot --------------------------------------------------------

int32_t IxoSpacesStrip::SpaceOrdinal(const std::string& spaceId) {
  int32_t spaceCount = 0;
  if (spaces_) {
    const std::vector<SpaceListEntry> entries = spaces_->ListSpaces();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].id == spaceId) return static_cast<int32_t>(i);
    }
    spaceCount = static_cast<int32_t>(entries.size());
  }
  const std::vector<AgentSpaceSummary> summaries = AgentSummaries();
  for (size_t i = 0; i < summaries.size(); ++i) {
    if (summaries[i].spaceId == spaceId) return spaceCount + static_cast<int32_t>(i);
  }
  return spaceCount + static_cast<int32_t>(summaries.size());
}

// Ids come from sync and may hold any text, so the snapshot goes through the
// JSON writer rather than format strings.
std::string IxoSpacesStrip::StateJson(const SpacesStripLayout& layout) {
  const std::string current = CurrentId();
  base::ListValue pips;
  for (size_t i = 0; i < pips_.size(); ++i) {
    const SpacePip& pip = pips_[i];
    RECT visible = pip.rect;
    if (ValidRect(clipRect_)) IntersectRect(&visible, &pip.rect, &clipRect_);
    base::DictValue entry;
    entry.Set("id", pip.id);
    entry.Set("agent", pip.isAgent);
    entry.Set("active", pip.id == current);
    entry.Set("icon", !(dots_ && static_cast<int32_t>(i) != expandedDotIndex_));
    entry.Set("rect", RectJson(pip.rect));
    entry.Set("visible", RectJson(visible));
    pips.Append(std::move(entry));
  }
  base::DictValue state;
  state.Set("position", layout.atBottom ? "bottom" : "top");
  state.Set("mode", !layout.visible ? "none" : expanded_ ? (dots_ ? "dots" : "icons") : "pips");
  state.Set("rect", RectJson(layout.stripRect));
  state.Set("addSpace", RectJson(addButtonRect_));
  state.Set("overflow", overflow_);
  state.Set("fadeLeading", expanded_ && scrollOffset_ > 0);
  state.Set("fadeTrailing", expanded_ && scrollOffset_ < maxScrollOffset_);
  state.Set("scroll", expanded_ ? scrollOffset_ : scrollIndex_);
  state.Set("expanded", expandedDotIndex_);
  state.Set("pips", std::move(pips));
  std::string json;
  if (!WriteJson(state, &json)) return "{}";
  return json;
}

}  // namespace ixo_client
