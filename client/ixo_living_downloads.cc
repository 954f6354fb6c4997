/*
 * Keeps a stack of small windows in step with the downloads that each poll reports for one shell
 * window. Update merges the records into entries_, gives stopped downloads a deadline and ends in
 * Tick. Tick drops entries whose deadline has passed, then makes, updates and places windows, and
 * runs a thread timer for as long as entries or retired windows remain. A window taken out of an
 * entry is hidden and parked in retired_, and is destroyed later, so that a button's action never
 * loses the window it was started from. Hovering clears a deadline, and leaving starts a new one.
 */
#include "ixo_living_downloads.h"

#include "ixo_clipboard_text.h"
#include "ixo_dispatched_calls.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ixo_downloads_popover.h"
#include "ixo_json_writer.h"
#include "ixo_overlay_color.h"
#include "ixo_text_conversion.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

// 24 * 60 * 60 * 1000. EndedMsAgo caps its result here, so a very old end time still gives a
// modest number.
constexpr double kDayMs = 86'400'000.0;

// Null means the system tick count; Now() is the one reader.
uint64_t (*g_clock)() = nullptr;

// Thread timer ids to their controllers, for the timer procedure.
std::map<UINT_PTR, IxoLivingDownloads*>& LivingDownloadTimers() {
  // Shared by all controllers of the process. A controller takes its id out when it kills its
  // timer, so TimerProc finds live controllers only.
  static std::map<UINT_PTR, IxoLivingDownloads*> timers;
  return timers;
}

double NowSecondsSince1970() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // A FILETIME is two 32-bit halves counting 100 ns ticks since 1601.
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The constant is the number of ticks from 1601 to 1970, and 1e7 ticks make a second:
  // 116444736015000000 gives 1.5.
  return static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
}

// How long ago the download ended, with a second of slack for the engine's
// rounding; 0 or less when unknown.
double EndedMsAgo(const DownloadItem& record) {
  if (record.endTime <= 0) return 0;
  // A download that ended 4.5 s ago gives 3500; one that ended 0.4 s ago gives -600, which callers
  // treat as no known age.
  return std::min((NowSecondsSince1970() - record.endTime - 1) * 1000.0, kDayMs);
}

// Any other word, an empty one included, counts as a verdict and keeps the window open.
bool Ordinary(const DownloadItem& record) { return record.danger == "normal"; }
bool Running(const DownloadItem& record) { return record.state == "in_progress"; }

// The deadline rule: a running one or one with a verdict has none; an
// ordinary one keeps its deadline or gets a fresh one unless hovered.
void ApplyDeadline(LivingDownloadEntry* entry, uint64_t now) {
  if (Running(entry->record) || !Ordinary(entry->record) || entry->hovered) {
    entry->deadline = 0;
  } else if (entry->deadline == 0) {
    // Set only while it is 0, because Update comes here on each poll and would otherwise keep
    // pushing the end away. Stopped at 10000, the entry gets 13000, and a poll at 11000 leaves
    // that alone.
    entry->deadline = now + IxoLivingDownloads::kLingerMs;
  }
}

}  // namespace

bool UseAcrylicForLivingDownloads() {
  if (!AcrylicSupported()) return false;
  // Starts as on, so a missing registry value does not rule acrylic out.
  DWORD transparency = 1;
  DWORD size = sizeof(transparency);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"EnableTransparency", RRF_RT_REG_DWORD, nullptr, &transparency,
                   &size) == ERROR_SUCCESS &&
      transparency == 0) {
    return false;
  }
  HIGHCONTRASTW contrast{};
  // Windows rejects the query unless the structure states its own size first.
  contrast.cbSize = sizeof(contrast);
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
      (contrast.dwFlags & HCF_HIGHCONTRASTON)) {
    return false;
  }
  // The shell's backdrop opacity is its overlay floor.
  if (MinimumOverlayAlpha() >= 255) return false;
  // There may be no foreground window for a moment while activation changes; that counts as not
  // ours.
  HWND foreground = GetForegroundWindow();
  return foreground && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId();
}

void IxoLivingDownloads::SetClockForTesting(uint64_t (*now)()) { g_clock = now; }
uint64_t IxoLivingDownloads::Now() { return g_clock ? g_clock() : GetTickCount64(); }

IxoLivingDownloads::IxoLivingDownloads(HWND owner, ixo_framework::IxoFramework* framework,
                                       PaletteSource palette, AnchorSource anchor)
    : owner_(owner), framework_(framework), palette_(std::move(palette)),
      anchor_(std::move(anchor)) {}

// The timer goes first, so no tick can reach a half-destroyed controller. The windows are
// destroyed while the controller still exists, since they hold a plain pointer to it. busy_ is
// cleared because DestroyRetired does nothing while it is set.
IxoLivingDownloads::~IxoLivingDownloads() {
  if (timer_) {
    ixo_win::KillDispatchedTimer(timer_);
    LivingDownloadTimers().erase(timer_);
    timer_ = 0;
  }
  for (LivingDownloadEntry& entry : entries_) {
    if (entry.window) entry.window->Destroy();
  }
  entries_.clear();
  busy_ = false;
  DestroyRetired();
}

IxoPalette IxoLivingDownloads::Palette() const {
  if (palette_) return palette_();
  IxoPalette zero{};
  zero.stopCount = 1;
  return zero;
}

// Null for an unknown id and also for an entry whose window could not be opened yet.
IxoLivingDownload* IxoLivingDownloads::WindowOf(int32_t id) const {
  for (const LivingDownloadEntry& entry : entries_) {
    if (entry.record.id == id) return entry.window.get();
  }
  return nullptr;
}

void IxoLivingDownloads::Retire(LivingDownloadEntry* entry) {
  if (!entry->window) return;
  if (entry->window->Hwnd()) ShowWindow(entry->window->Hwnd(), SW_HIDE);
  if (entry->hovered) {
    entry->hovered = false;
    SetHovered(entry->record.id, false);
  }
  retired_.push_back(std::move(entry->window));
}

// `keep` may also change the entry it is shown. Order is preserved, but the entries move to a new
// vector, so pointers and references into entries_ do not survive this call.
void IxoLivingDownloads::KeepOnly(const std::function<bool(LivingDownloadEntry&)>& keep) {
  std::vector<LivingDownloadEntry> kept;
  for (LivingDownloadEntry& entry : entries_) {
    if (keep(entry)) {
      kept.push_back(std::move(entry));
    } else {
      Retire(&entry);
    }
  }
  entries_ = std::move(kept);
}

void IxoLivingDownloads::DestroyRetired() {
  // What stays in retired_ keeps the timer running, so a later tick destroys it.
  if (busy_) return;
  // The window whose button started an action may be among them: never
  // while that action runs.
  std::vector<std::unique_ptr<IxoLivingDownload>> retired = std::move(retired_);
  // The windows are destroyed from a local list, so one retired meanwhile would join the emptied
  // member and not the vector being walked.
  retired_.clear();
  for (auto& window : retired) window->Destroy();
}

void IxoLivingDownloads::Update(ixo_framework::WindowId window,
                                const std::vector<DownloadItem>& records) {
  const bool wasSuspended = suspended_;
  suspended_ = false;
  auto find = [&records](int32_t id) -> const DownloadItem* {
    for (const DownloadItem& r : records) {
      if (r.id == id) return &r;
    }
    return nullptr;
  };

  if (!initialized_ || window != window_) {
    // What the window already lists when watching starts gets no window.
    baseline_ = -1;
    // With no records the baseline stays -1, so even id 0 counts as new later.
    for (const DownloadItem& r : records) baseline_ = std::max(baseline_, r.id);
    KeepOnly([&](LivingDownloadEntry& entry) {
      const DownloadItem* r = find(entry.record.id);
      // The url must match as well, so that an entry is not carried over to another download with
      // the same id.
      return r && r->url == entry.record.url;
    });
    window_ = window;
    initialized_ = true;
  }

  std::vector<const DownloadItem*> fresh;
  for (const DownloadItem& r : records) {
    if (r.id > baseline_) fresh.push_back(&r);
  }
  // Ascending ids put the newest entry last, which Layout places lowest. With baseline 4, records
  // 3, 6 and 5 add 5 and then 6.
  std::sort(fresh.begin(), fresh.end(),
            [](const DownloadItem* a, const DownloadItem* b) { return a->id < b->id; });
  for (const DownloadItem* r : fresh) {
    // Raised for a skipped download too, or the next poll would take it up as new.
    baseline_ = std::max(baseline_, r->id);
    // Back from hidden: an ordinary one that ended well before is old news.
    if (wasSuspended && !Running(*r) && Ordinary(*r) && r->endTime > 0 &&
        EndedMsAgo(*r) > 2999) {
      // Because of the second of slack, this means it ended more than 3.999 s ago.
      continue;
    }
    LivingDownloadEntry entry;
    entry.record = *r;
    entries_.push_back(std::move(entry));
  }

  // A download the engine no longer lists loses its window.
  KeepOnly([&](LivingDownloadEntry& entry) {
    // One pass does two jobs: it refreshes the entry from the latest record and drops it if there
    // is none.
    const DownloadItem* r = find(entry.record.id);
    if (r) entry.record = *r;
    return r != nullptr;
  });

  const uint64_t now = Now();
  for (LivingDownloadEntry& entry : entries_) {
    if (wasSuspended && entry.deadline == 0 && !entry.hovered && !Running(entry.record) &&
        Ordinary(entry.record)) {
      // It may have ended while hidden: only what is left of its time.
      uint64_t left = kLingerMs;
      const double elapsed = EndedMsAgo(entry.record);
      if (entry.record.endTime > 0 && elapsed > 0) {
        // Ended 2.5 s ago means 1500 elapsed and 1500 left. With nothing left the deadline equals
        // `now`, and the Tick below removes the entry at once.
        left = static_cast<uint64_t>(std::max(0.0, static_cast<double>(kLingerMs) - elapsed));
      }
      entry.deadline = now + left;
    }
    ApplyDeadline(&entry, now);
  }
  Tick();
}

// Retired windows are destroyed before the expiry pass, so a window that expires now is hidden now
// and destroyed on a later tick.
void IxoLivingDownloads::Tick() {
  DestroyRetired();
  const uint64_t now = Now();
  KeepOnly([now](LivingDownloadEntry& entry) {
    return entry.deadline == 0 || entry.deadline > now;
  });
  SyncWindows();
  SyncTimer();
}

void IxoLivingDownloads::SyncWindows() {
  // While suspended no window is made or updated, though Tick still expires entries.
  if (suspended_ || !owner_ || !IsWindow(owner_)) return;
  const bool acrylic = UseAcrylicForLivingDownloads();
  for (LivingDownloadEntry& entry : entries_) {
    if (entry.window) {
      entry.window->Update(entry.record, acrylic);
      continue;
    }
    auto window = std::make_unique<IxoLivingDownload>(this, entry.record.id);
    WindowClassSpec spec;
    spec.className = L"IxoLivingDownload";
    spec.classStyle = 0;
    spec.cursor = IDC_ARROW;
    IxoPopupAnchor anchor;
    anchor.side = 3;
    IxoPopoverOptions options;
    options.activate = false;
    options.topmost = false;
    options.layered = false;
    options.roundedCorners = true;
    options.dismissOnDeactivate = false;
    options.dismissOnEscape = false;
    options.graceMs = 500;
    options.clickThrough = false;
    options.setForeground = false;
    options.fadeIn = false;
    // A failure leaves the entry without a window; the next tick tries again.
    if (!window->Open(spec, owner_, SIZE{1, 1}, anchor, options)) continue;
    IxoPalette palette;
    window->ResolvePalette(&palette);
    window->SetPalette(palette);
    window->SetTooltipsEnabled(true);
    window->Update(entry.record, acrylic);
    // Handed to the entry only after it opened and was filled; a window that failed to open is
    // freed at the end of the loop pass.
    entry.window = std::move(window);
  }
  Layout();
}

void IxoLivingDownloads::HideWindows() {
  for (LivingDownloadEntry& entry : entries_) {
    if (entry.window && entry.window->Hwnd()) ShowWindow(entry.window->Hwnd(), SW_HIDE);
    // Ends the hover by hand, so that the deadline of an ordinary stopped download starts while it
    // is out of sight.
    if (entry.hovered) SetHovered(entry.record.id, false);
  }
}

void IxoLivingDownloads::Layout() {
  if (suspended_) return;
  const RECT anchor = anchor_ ? anchor_() : RECT{};
  // An empty page rectangle leaves no place to put windows. The entries stay, and a later call
  // with a real rectangle shows them again.
  if (anchor.right <= anchor.left || anchor.bottom <= anchor.top) {
    HideWindows();
    return;
  }
  int y = anchor.bottom;
  bool first = true;
  // The nearest window over the shell window that is none of these; none: the top.
  HWND above = GetWindow(owner_, GW_HWNDPREV);
  auto ours = [this](HWND w) {
    for (const LivingDownloadEntry& e : entries_) {
      if (e.window && e.window->Hwnd() == w) return true;
    }
    return false;
  };
  while (above && ours(above)) above = GetWindow(above, GW_HWNDPREV);
  // Newest first from the bottom up. Unscaled, with the anchor's right at 1600 and bottom at 1000
  // and windows of 300 x 80, the newest sits at 1284, 904 and the next at 1284, 816.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    IxoLivingDownload* window = it->window.get();
    if (!window || !window->Hwnd() || !IsWindow(window->Hwnd())) continue;
    const int margin = window->Scale(first ? 16 : 8);
    first = false;
    const SIZE size = window->size();
    const int x = anchor.right - size.cx - window->Scale(16);
    y = y - size.cy - margin;
    // The top-left corner exactly there, even off the work area. Above the
    // shell window, where Windows keeps an owned window: Wine can leave a new
    // one beneath its owner, out of sight behind the page.
    SetWindowPos(window->Hwnd(), above ? above : HWND_TOP, x, y, size.cx, size.cy,
                 SWP_NOACTIVATE);
    // Shown after it was placed, so it does not appear at an old position first.
    if (!IsWindowVisible(window->Hwnd())) window->Show();
  }
}

void IxoLivingDownloads::SyncTimer() {
  // Retired windows count too, since the tick is what gets them destroyed.
  const bool needed = !entries_.empty() || !retired_.empty();
  if (needed && timer_ == 0) {
    timer_ = ixo_win::SetDispatchedTimer(kTickMs, &IxoLivingDownloads::TimerProc);
    if (timer_) LivingDownloadTimers()[timer_] = this;
  } else if (!needed && timer_ != 0) {
    ixo_win::KillDispatchedTimer(timer_);
    LivingDownloadTimers().erase(timer_);
    timer_ = 0;
  }
}

void CALLBACK IxoLivingDownloads::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto& timers = LivingDownloadTimers();
  auto found = timers.find(id);
  // A tick may already be queued when its timer is killed; its id is then unknown and is ignored.
  if (found != timers.end()) found->second->Tick();
}

void IxoLivingDownloads::HideAll() {
  suspended_ = true;
  HideWindows();
}

void IxoLivingDownloads::SetHovered(int32_t id, bool hovered) {
  const uint64_t now = Now();
  for (LivingDownloadEntry& entry : entries_) {
    if (entry.record.id != id) continue;
    entry.hovered = hovered;
    if (hovered) {
      // Cleared and not paused, so leaving the window gives the full 3 s again.
      entry.deadline = 0;
    } else {
      ApplyDeadline(&entry, now);
    }
  }
}

void IxoLivingDownloads::MarkHovered(int32_t id) {
  for (LivingDownloadEntry& entry : entries_) {
    if (entry.record.id != id) continue;
    entry.hovered = true;
    entry.deadline = 0;
  }
}

void IxoLivingDownloads::Remove(int32_t id) {
  // The download does not come back with the next poll, because its id is not above the baseline.
  KeepOnly([id](LivingDownloadEntry& entry) { return entry.record.id != id; });
  Layout();
  SyncTimer();
}

void IxoLivingDownloads::RunAction(int32_t id, const std::string& verb) {
  const LivingDownloadEntry* found = nullptr;
  for (const LivingDownloadEntry& entry : entries_) {
    if (entry.record.id == id) found = &entry;
  }
  if (!found) return;
  // A copy, because Remove replaces entries_ and would leave `found` dangling.
  const DownloadItem record = found->record;
  // Restored at the end instead of cleared, so an action started inside another does not lift the
  // outer one's guard.
  const bool wasBusy = busy_;
  busy_ = true;
  if (verb == "copy") {
    CopyTextToClipboard(owner_, record.url);
  } else if (verb == "dismiss") {
    Remove(id);
  } else if (verb == "discard" || verb == "cancel") {
    if (framework_) {
      framework_->RunDownloadCommand(window_, id, verb == "discard" ? "remove" : "cancel");
      Remove(id);
    }
  } else if (framework_) {
    framework_->RunDownloadCommand(window_, id, verb.c_str());
  }
  busy_ = wasBusy;
}

std::string IxoLivingDownloads::StateJson() const {
  const uint64_t now = Now();
  base::ListValue list;
  for (const LivingDownloadEntry& entry : entries_) {
    base::DictValue object;
    object.Set("id", static_cast<int>(entry.record.id));
    object.Set("state", entry.record.state);
    object.Set("danger", entry.record.danger);
    object.Set("name", WideToUtf8(entry.record.name));
    object.Set("hovered", entry.hovered);
    // -1 means no deadline; 0 means it has passed and the next tick will remove the entry.
    int left = -1;
    if (entry.deadline != 0) {
      left = entry.deadline > now ? static_cast<int>(entry.deadline - now) : 0;
    }
    object.Set("dismissInMs", left);
    const IxoLivingDownload* window = entry.window.get();
    const bool live = window && window->Hwnd() && IsWindow(window->Hwnd());
    object.Set("visible", live && IsWindowVisible(window->Hwnd()) != FALSE);
    object.Set("material", live && window->acrylic() ? "acrylic" : "solid");
    if (live) {
      // A handle can exceed the 32-bit integers of the JSON values; a double holds whole numbers
      // exactly up to 2^53.
      object.Set("hwnd", static_cast<double>(reinterpret_cast<uintptr_t>(window->Hwnd())));
      RECT r{};
      GetWindowRect(window->Hwnd(), &r);
      base::DictValue rect;
      rect.Set("x", static_cast<int>(r.left));
      rect.Set("y", static_cast<int>(r.top));
      rect.Set("width", static_cast<int>(r.right - r.left));
      rect.Set("height", static_cast<int>(r.bottom - r.top));
      object.Set("rect", std::move(rect));
      object.Set("buttons", window->ButtonsJson());
    }
    list.Append(base::Value(std::move(object)));
  }
  std::string out;
  if (!WriteJson(list, &out)) out = "[]";
  return out;
}

}  // namespace ixo_client
