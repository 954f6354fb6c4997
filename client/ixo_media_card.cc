/*
 * Decides which media session a sidebar card shows, how tall the card is and what its buttons send
 * to the engine. Refresh reads the sessions as JSON and updates the visible and recent tabs, then
 * Reconcile drops outdated memories and picks a candidate, and Show stores it and adjusts the
 * height. Activate, CommitSeek and SetVolume send commands for the shown session. Timers return
 * through TimerProc to OnTimer. Nothing here is locked, so a card's calls and timers belong on one
 * thread.
 */
#include "ixo_media_card.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ixo_dispatched_calls.h"
#include "ixo_json_reader.h"
#include "ixo_surface_json.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr size_t kRecentTabLimit = 64;
constexpr uint64_t kPipGraceMs = 250;
constexpr UINT kHeightTickMs = 15;
constexpr UINT kHoverDelayMs = 120;
constexpr UINT kProgressTickMs = 1000;
constexpr UINT kTrackChangeMs = 5000;
constexpr double kHeightAnimationMs = 200;

// A missing key or a value of another type reads as false, so a capability that is not reported
// counts as not offered.
bool BoolOf(const base::DictValue& dict, std::string_view key) {
  const base::Value* value = dict.Find(key);
  const std::optional<bool> b = value ? value->GetIfBool() : std::nullopt;
  return b.value_or(false);
}

// Non-finite numbers are refused here because a NaN would pass through the std::max clamp on
// currentTime.
std::optional<double> FiniteOf(const base::DictValue& dict, std::string_view key) {
  const base::Value* value = dict.Find(key);
  const std::optional<double> d = value ? value->GetIfDouble() : std::nullopt;
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

struct TimerEntry {
  IxoMediaCard* card;
  IxoMediaCard::Timer slot;
};

// Thread timers of every card of the process, by timer id.
std::map<UINT_PTR, TimerEntry>& TimerRegistry() {
  // Never deleted, so a card destroyed during static destruction can still remove its entries.
  static auto* registry = new std::map<UINT_PTR, TimerEntry>();
  return *registry;
}

// An unknown volume does not count as silent; only a reported volume of 0 does.
bool Silent(const MediaSession& s) {
  return s.muted || s.sourceSilent || s.tabMuted || (s.hasVolume && s.volume == 0);
}

}  // namespace

MediaPresentationMode ParseMediaPresentationMode(std::string_view text) {
  if (text == "alwaysExpanded") return MediaPresentationMode::kAlwaysExpanded;
  if (text == "alwaysCompact") return MediaPresentationMode::kAlwaysCompact;
  return MediaPresentationMode::kDynamic;
}

// An entry needs both tokens, a window and a tab; one that lacks any of them is skipped and the
// rest are kept. Text that is not a JSON list gives an empty result. `now` must come from the
// clock later passed to EstimatedPosition.
std::vector<MediaSession> ParseMediaSessions(std::string_view text, uint64_t now) {
  std::vector<MediaSession> out;
  std::optional<base::Value> root = ParseJson(text, 0, 200);
  const base::ListValue* list = root ? root->GetIfList() : nullptr;
  if (!list) return out;
  for (const base::Value& item : *list) {
    const base::DictValue* dict = item.GetIfDict();
    if (!dict) continue;
    const std::string* token = dict->FindString("token");
    const std::string* source = dict->FindString("sourceToken");
    const std::optional<double> window = FiniteOf(*dict, "windowId");
    const std::optional<int> tab = dict->FindInt("tabId");
    if (!token || token->empty() || !source || source->empty() || !window || !tab) continue;
    const std::optional<ixo_framework::WindowId> windowId = WindowIdFromJsonNumber(*window);
    if (!windowId) continue;
    MediaSession s;
    s.windowId = *windowId;
    s.tabId = *tab;
    s.token = *token;
    s.sourceToken = *source;
    if (const std::string* title = dict->FindString("title")) s.title = Utf8ToWide(*title);
    if (const std::string* artist = dict->FindString("artist")) s.artist = Utf8ToWide(*artist);
    s.playing = BoolOf(*dict, "playing");
    s.muted = BoolOf(*dict, "muted");
    s.sourceSilent = BoolOf(*dict, "sourceSilent");
    s.canSetMute = BoolOf(*dict, "canSetMute");
    s.tabMuted = BoolOf(*dict, "tabMuted");
    s.volumePending = BoolOf(*dict, "volumePending");
    if (auto v = FiniteOf(*dict, "volume"); v && *v >= 0 && *v <= 1) {
      // Negative zero passes the range test, and this turns it into plain 0.
      s.volume = *v == 0 ? 0.0 : *v;
      s.hasVolume = true;
    }
    // A control is offered only together with the value it acts on; seeking below likewise needs
    // both position and duration.
    s.canSetVolume = BoolOf(*dict, "canSetVolume") && s.hasVolume;
    if (auto v = FiniteOf(*dict, "currentTime")) {
      s.currentTime = std::max(*v, 0.0);
      s.hasCurrentTime = true;
    }
    if (auto v = FiniteOf(*dict, "duration"); v && *v > 0) {
      s.duration = *v;
      s.hasDuration = true;
    }
    s.playbackRate = FiniteOf(*dict, "playbackRate").value_or(1.0);
    s.canPlay = BoolOf(*dict, "canPlay");
    s.canPause = BoolOf(*dict, "canPause");
    s.canSeek = BoolOf(*dict, "canSeek") && s.hasCurrentTime && s.hasDuration;
    s.canPreviousTrack = BoolOf(*dict, "canPreviousTrack");
    s.canNextTrack = BoolOf(*dict, "canNextTrack");
    s.canEnterPictureInPicture = BoolOf(*dict, "canEnterPictureInPicture");
    s.isPictureInPicture = BoolOf(*dict, "isPictureInPicture");
    s.canExitPictureInPicture = BoolOf(*dict, "canExitPictureInPicture") && s.isPictureInPicture;
    s.receivedAt = now;
    out.push_back(std::move(s));
  }
  return out;
}

// Extrapolates from the last report. With currentTime 10, rate 1.5 and 4000 ms elapsed the result
// is 16, or 15 if the duration is 15. Comparing now with receivedAt first keeps the unsigned
// subtraction from wrapping.
std::optional<double> MediaSession::EstimatedPosition(uint64_t now) const {
  if (!hasCurrentTime) return std::nullopt;
  double p = currentTime;
  if (playing && now > receivedAt) p += static_cast<double>(now - receivedAt) / 1000 * playbackRate;
  p = std::max(p, 0.0);
  if (hasDuration) p = std::min(p, duration);
  return p;
}

IxoMediaCard::IxoMediaCard(IxoMediaCardHost& host, std::function<uint64_t()> now)
    : host_(host), now_(std::move(now)) {
  if (!now_) now_ = [] { return static_cast<uint64_t>(GetTickCount64()); };
}

// The registry holds raw card pointers, so every timer has to be unregistered before the card goes
// away.
IxoMediaCard::~IxoMediaCard() {
  for (int i = 0; i < static_cast<int>(Timer::kCount); ++i) StopTimer(static_cast<Timer>(i));
  if (titleFont_) DeleteObject(titleFont_);
  if (artistFont_) DeleteObject(artistFont_);
}

void CALLBACK IxoMediaCard::TimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept {
  try {
    auto& registry = TimerRegistry();
    auto it = registry.find(id);
    // A timer message already queued when its timer was killed can still arrive; its id is no
    // longer registered and it is ignored.
    if (it == registry.end()) return;
    // Card and slot are read before the call starts, because OnTimer may stop this timer and erase
    // the entry.
    it->second.card->OnTimer(it->second.slot);
  } catch (...) {
  }
}

// Each slot holds at most one timer, so starting again replaces the old one and restarts its
// period. If no timer can be set, the slot stays 0.
void IxoMediaCard::StartTimer(Timer timer, UINT ms) {
  StopTimer(timer);
  const UINT_PTR id = ixo_win::SetDispatchedTimer(ms, &IxoMediaCard::TimerProc);
  if (!id) return;
  timers_[static_cast<int>(timer)] = id;
  TimerRegistry()[id] = TimerEntry{this, timer};
}

void IxoMediaCard::StopTimer(Timer timer) {
  UINT_PTR& id = timers_[static_cast<int>(timer)];
  if (!id) return;
  ixo_win::KillDispatchedTimer(id);
  TimerRegistry().erase(id);
  // `id` refers to the slot itself, so it is cleared only after the kill and the erase have used
  // it.
  id = 0;
}

// Timers repeat until stopped, so the one-shot slots stop themselves before they act.
void IxoMediaCard::OnTimer(Timer timer) {
  switch (timer) {
    case Timer::kHeight: {
      const double e = static_cast<double>(now_() - animStart_) / kHeightAnimationMs;
      const double f = std::min(e, 1.0);
      // Quadratic ease in and out: a quarter of the way through gives 0.125 and three quarters
      // gives 0.875. Going from 100 to 200, the height is 112.5 at the first of these.
      const double eased = f < 0.5 ? 2 * f * f : 1 - (2 - 2 * f) * (2 - 2 * f) / 2;
      height_ = animFrom_ + (targetHeight_ - animFrom_) * eased;
      if (e >= 1) {
        // Sets the exact target, free of rounding from the interpolation.
        height_ = targetHeight_;
        StopTimer(Timer::kHeight);
      }
      host_.InvalidateSidebar();
      break;
    }
    case Timer::kHover:
      StopTimer(Timer::kHover);
      // A collapse is dropped while the volume row is open or a drag is running; an expand still
      // goes through.
      if (!hoverTarget_ && (volumeOpen_ || drag_ != MediaCardDrag::kNone)) return;
      // The mode or the expanded state may have changed during the delay.
      if (mode_ != MediaPresentationMode::kDynamic || hoverTarget_ == expanded_) return;
      expanded_ = hoverTarget_;
      UpdateTargetHeight();
      host_.InvalidateCard();
      break;
    case Timer::kTick:
      host_.InvalidateCard();
      break;
    case Timer::kTrackChange:
      // No new source arrived in time, so the wait ends and the normal choice applies again.
      DropTrackChange();
      Reconcile();
      break;
    case Timer::kGrace:
      StopTimer(Timer::kGrace);
      Refresh();
      // Refresh drops the expired entries through Reconcile; any that remain need another timer.
      if (!autoPipGrace_.empty()) StartGraceTimer();
      break;
    case Timer::kCount:
      break;
  }
}

// 1 and 2 select the fixed modes, and every other number means dynamic.
void IxoMediaCard::Configure(bool enabled, int mode) {
  const auto m = mode == 1   ? MediaPresentationMode::kAlwaysExpanded
                 : mode == 2 ? MediaPresentationMode::kAlwaysCompact
                             : MediaPresentationMode::kDynamic;
  SetPresentation(enabled, m);
}

// Clears what was remembered about sessions but keeps recentTabs_, so the order of recent use
// survives switching the card off and on.
void IxoMediaCard::Forget() {
  sessions_.clear();
  dismissed_.clear();
  keptSilent_.clear();
  lastShown_.reset();
  chosenTab_ = -1;
  DropTrackChange();
  autoPipGrace_.clear();
  StopTimer(Timer::kGrace);
  visibleTabs_.clear();
  // With 0 here the next Refresh does not take the current window for a switch.
  presentedWindow_ = 0;
}

void IxoMediaCard::SetPresentation(bool enabled, MediaPresentationMode mode) {
  if (enabled == enabled_ && mode == mode_) return;
  enabled_ = enabled;
  mode_ = mode;
  if (!enabled) Forget();
  // In dynamic mode the card starts expanded only if the pointer is already on it.
  expanded_ = mode == MediaPresentationMode::kAlwaysExpanded ||
              (mode == MediaPresentationMode::kDynamic && hovered_);
  Refresh();
}

int IxoMediaCard::ReservedHeightDip() const {
  return static_cast<int>(std::floor(height_ + 0.5));
}

ixo_framework::IxoFramework* IxoMediaCard::EngineFor(const MediaSession& s) const {
  // Ids of 0 or below name no tab of the engine: nothing is sent for them.
  return s.tabId > 0 ? host_.Framework() : nullptr;
}

// While the card is disabled the framework is not asked, and Reconcile merely hides the card. A
// null framework or null text counts as no sessions.
void IxoMediaCard::Refresh() {
  if (enabled_) {
    ixo_framework::IxoFramework* framework = host_.Framework();
    const char* text = framework ? framework->GetMediaSessionsJson() : nullptr;
    sessions_ = text ? ParseMediaSessions(text, now_()) : std::vector<MediaSession>{};
    // Kept before the list is replaced, since RunPipGrace compares the tabs visible before and
    // after a window switch.
    std::vector<int32_t> oldVisible = std::move(visibleTabs_);
    std::vector<int> shownTabs;
    host_.ShownTabIds(&shownTabs);
    visibleTabs_.assign(shownTabs.begin(), shownTabs.end());
    int64_t window = 0;
    host_.CurrentBrowserId(&window);
    // Both ids must be positive, so the first window seen, or a moment without one, is not treated
    // as a switch.
    if (window != presentedWindow_ && window > 0 && presentedWindow_ > 0) {
      RunPipGrace(oldVisible);
      hovered_ = false;
      volumeOpen_ = false;
      hotPart_ = MediaCardPart::kNone;
      StopTimer(Timer::kHover);
      if (mode_ == MediaPresentationMode::kDynamic) expanded_ = false;
    }
    presentedWindow_ = window;
    // Walking backwards leaves the first visible tab in front: visible 5, 7 and recent 7, 3 become
    // 5, 7, 3. Erasing first keeps each tab in the list once.
    for (auto it = visibleTabs_.rbegin(); it != visibleTabs_.rend(); ++it) {
      recentTabs_.erase(std::remove(recentTabs_.begin(), recentTabs_.end(), *it),
                        recentTabs_.end());
      recentTabs_.insert(recentTabs_.begin(), *it);
    }
    if (recentTabs_.size() > kRecentTabLimit) recentTabs_.resize(kRecentTabLimit);
  }
  Reconcile();
}

// Holds back playing sessions whose tab was hidden by the window switch and which can enter
// picture-in-picture. IsCandidate refuses them during the grace period, so one that enters
// picture-in-picture in that time does not appear on the card first. Needs the new sessions_ and
// visibleTabs_ in place.
void IxoMediaCard::RunPipGrace(const std::vector<int32_t>& oldVisible) {
  const uint64_t now = now_();
  bool wrote = false;
  for (const MediaSession& s : sessions_) {
    const bool wasVisible =
        std::find(oldVisible.begin(), oldVisible.end(), s.tabId) != oldVisible.end();
    if (!wasVisible || Visible(s.tabId) || !s.playing || !s.canEnterPictureInPicture ||
        s.isPictureInPicture) {
      continue;
    }
    autoPipGrace_[s.tabId] = Grace{s.sourceToken, now + kPipGraceMs};
    wrote = true;
  }
  if (wrote) StartGraceTimer();
}

// One timer serves all entries and aims at the earliest deadline: at 1100, deadlines 1250 and 1400
// give 150 ms. The cap keeps the value within UINT, and a deadline already passed gives 10 ms.
// Callers make sure the map is not empty.
void IxoMediaCard::StartGraceTimer() {
  const uint64_t now = now_();
  uint64_t earliest = UINT64_MAX;
  for (const auto& [tab, grace] : autoPipGrace_) earliest = std::min(earliest, grace.deadline);
  const UINT delay = earliest > now ? static_cast<UINT>(std::min<uint64_t>(earliest - now, 60000))
                                    : 10;
  StartTimer(Timer::kGrace, delay);
}

bool IxoMediaCard::Visible(int32_t tab) const {
  return std::find(visibleTabs_.begin(), visibleTabs_.end(), tab) != visibleTabs_.end();
}

// The pointer goes into sessions_ and is valid only until Refresh replaces that list.
const MediaSession* IxoMediaCard::FirstOfTab(int32_t tab) const {
  for (const MediaSession& s : sessions_) {
    if (s.tabId == tab) return &s;
  }
  return nullptr;
}

void IxoMediaCard::DropTrackChange() {
  pendingTrackChange_.reset();
  StopTimer(Timer::kTrackChange);
}

// Memories are pruned first, then a pending track change is settled, and only then is a candidate
// picked. The later steps rely on the pruned state.
void IxoMediaCard::Reconcile() {
  if (!enabled_) {
    Show(nullptr);
    return;
  }
  const uint64_t now = now_();
  // A memory lasts only while its tab stays hidden and the tab's first session keeps the same
  // source. Bringing a dismissed tab into view therefore ends the dismissal.
  const auto sameSource = [this](int32_t tab, const std::string& token) {
    const MediaSession* s = FirstOfTab(tab);
    return s && s->sourceToken == token && !Visible(tab);
  };
  std::erase_if(dismissed_, [&](const auto& e) { return !sameSource(e.first, e.second); });
  // Runs after dismissed_ is pruned, because a source still dismissed loses its kept-silent entry
  // here. FirstOfTab cannot be null in the second test, as sameSource has already found the
  // session.
  std::erase_if(keptSilent_, [&](const auto& e) {
    if (!sameSource(e.first, e.second) || FirstOfTab(e.first)->isPictureInPicture) return true;
    auto d = dismissed_.find(e.first);
    return d != dismissed_.end() && d->second == e.second;
  });
  std::erase_if(autoPipGrace_, [&](const auto& e) {
    return !sameSource(e.first, e.second.sourceToken) ||
           FirstOfTab(e.first)->isPictureInPicture || now >= e.second.deadline;
  });
  if (lastShown_ && !sameSource(lastShown_->tabId, lastShown_->sourceToken)) lastShown_.reset();

  // After a skip the card stays with its tab while the page replaces the session, instead of
  // jumping to another candidate.
  if (pendingTrackChange_) {
    if (!shown_ || Visible(pendingTrackChange_->tabId)) {
      pendingTrackChange_.reset();
    } else {
      const MediaSession* s = FirstOfTab(pendingTrackChange_->tabId);
      // The old session is gone and no new one has appeared yet, so the card keeps its last
      // contents until the timer ends the wait.
      if (!s) {
        UpdateTargetHeight();
        host_.InvalidateCard();
        return;
      }
      if (s->sourceToken != pendingTrackChange_->sourceToken) {
        // Marking the new source as last shown lets it qualify even when it is not playing yet.
        // This has to follow the pruning of lastShown_ above, which has already tested the old
        // source.
        lastShown_ = Source{s->tabId, s->sourceToken};
        pendingTrackChange_.reset();
      } else {
        shown_ = *s;
        UpdateTargetHeight();
        host_.InvalidateCard();
        return;
      }
    }
  }
  StopTimer(Timer::kTrackChange);
  const std::vector<const MediaSession*> candidates = Candidates();
  candidateCount_ = static_cast<int>(candidates.size());
  if (candidates.empty()) {
    chosenTab_ = -1;
    Show(nullptr);
    return;
  }
  const MediaSession* pick = nullptr;
  for (const MediaSession* c : candidates) {
    if (c->tabId == chosenTab_) pick = c;
  }
  // A chosen tab that no longer qualifies is forgotten, and the first candidate takes over.
  if (!pick) {
    chosenTab_ = -1;
    pick = candidates.front();
  }
  Show(pick);
}

// A session must be in a hosted window, with its tab hidden and no picture-in-picture or grace
// period. It must then be audible, already on the card or kept silent, and not dismissed. Finally
// it must be playing, kept silent or last shown, which is why pausing the shown session does not
// remove it, while a paused session that was never shown stays out.
bool IxoMediaCard::IsCandidate(const MediaSession& s, const std::vector<int64_t>& windows) const {
  if (windows.empty() || std::find(windows.begin(), windows.end(), s.windowId) == windows.end()) {
    return false;
  }
  if (Visible(s.tabId) || s.isPictureInPicture) return false;
  const auto holds = [&s](const std::map<int32_t, std::string>& memory) {
    auto it = memory.find(s.tabId);
    return it != memory.end() && it->second == s.sourceToken;
  };
  auto grace = autoPipGrace_.find(s.tabId);
  if (grace != autoPipGrace_.end() && grace->second.sourceToken == s.sourceToken) return false;
  const bool audibleOrKept = !Silent(s) || (shown_ && shown_->tabId == s.tabId) || holds(keptSilent_);
  if (!audibleOrKept || holds(dismissed_)) return false;
  return holds(keptSilent_) || s.playing || (lastShown_ && *lastShown_ == Source{s.tabId, s.sourceToken});
}

// Recently viewed tabs come first, newest in front, followed by the others in the framework's
// order. The pointers go into sessions_ and must not be kept across a Refresh.
std::vector<const MediaSession*> IxoMediaCard::Candidates() const {
  std::vector<int64_t> windows;
  host_.HostedBrowserIds(&windows);
  std::vector<const MediaSession*> out;
  for (int32_t tab : recentTabs_) {
    for (const MediaSession& s : sessions_) {
      if (s.tabId == tab && IsCandidate(s, windows)) out.push_back(&s);
    }
  }
  for (const MediaSession& s : sessions_) {
    const bool recent = std::find(recentTabs_.begin(), recentTabs_.end(), s.tabId) != recentTabs_.end();
    if (!recent && IsCandidate(s, windows)) out.push_back(&s);
  }
  return out;
}

void IxoMediaCard::Show(const MediaSession* session) {
  bool change = true;
  if (session) {
    change = !shown_ || shown_->tabId != session->tabId ||
             shown_->sourceToken != session->sourceToken;
    // If copying throws, shown_ is still intact; the move that follows replaces it in one step.
    MediaSession copy = *session;
    shown_ = std::move(copy);
    lastShown_ = Source{shown_->tabId, shown_->sourceToken};
    // A session that falls silent on the card is remembered, so it stays a candidate even after
    // another session takes its place. Becoming audible again ends this.
    if (Silent(*shown_)) {
      keptSilent_[shown_->tabId] = shown_->sourceToken;
    } else {
      keptSilent_.erase(shown_->tabId);
    }
    if (!shown_->hasVolume && !shown_->volumePending) volumeOpen_ = false;
  } else {
    shown_.reset();
  }
  if (change) {
    volumeOpen_ = false;
    seekPreview_ = -1;
    // A drag belongs to the previous source and would otherwise act on the new one, so it is ended
    // and the capture released.
    if (drag_ == MediaCardDrag::kSeek || drag_ == MediaCardDrag::kVolume) {
      drag_ = MediaCardDrag::kNone;
      host_.SetCapture(false);
    }
    if (mode_ == MediaPresentationMode::kDynamic && !pointerOver_) expanded_ = false;
  }
  if (shown_ && shown_->playing && shown_->hasDuration) {
    // Restarting on each call would reset the period, and frequent refreshes could then hold back
    // the progress tick.
    if (!timer_running(Timer::kTick)) StartTimer(Timer::kTick, kProgressTickMs);
  } else {
    StopTimer(Timer::kTick);
  }
  UpdateTargetHeight();
  host_.InvalidateCard();
}

// Only a change between two visible heights is animated; appearing and disappearing take effect at
// once.
void IxoMediaCard::UpdateTargetHeight() {
  if (shown_) {
    int target = mode_ == MediaPresentationMode::kAlwaysExpanded  ? kExpandedDip
                 : mode_ == MediaPresentationMode::kAlwaysCompact ? kCompactDip
                 : expanded_                                      ? kExpandedDip
                                                                  : kCompactDip;
    if (volumeOpen_) target += kVolumeDip;
    // An unchanged target leaves a running animation alone.
    if (target == targetHeight_) return;
    targetHeight_ = target;
    if (height_ >= 0.5) {
      // A new target during an animation starts from the current height, so the card does not
      // jump; the running timer is reused.
      animFrom_ = height_;
      animStart_ = now_();
      if (!timer_running(Timer::kHeight)) StartTimer(Timer::kHeight, kHeightTickMs);
      return;
    }
  } else {
    if (targetHeight_ == 0) return;
    targetHeight_ = 0;
  }
  height_ = targetHeight_;
  StopTimer(Timer::kHeight);
  host_.InvalidateSidebar();
}

void IxoMediaCard::ScheduleExpand(bool expand) {
  if (mode_ != MediaPresentationMode::kDynamic) return;
  // Cancels the opposite request too: a pointer that enters and leaves within the delay changes
  // nothing.
  StopTimer(Timer::kHover);
  if (expand == expanded_) return;
  hoverTarget_ = expand;
  StartTimer(Timer::kHover, kHoverDelayMs);
}

void IxoMediaCard::BeginTrackChange() {
  if (!shown_) return;
  // Remembers the source that was on the card at the skip; Reconcile sees the change as soon as
  // the tab reports a different one.
  pendingTrackChange_ = Source{shown_->tabId, shown_->sourceToken};
  StartTimer(Timer::kTrackChange, kTrackChangeMs);
}

// While a track change is pending every part except dismiss is ignored, as the session on the card
// may already be outdated.
void IxoMediaCard::Activate(MediaCardPart part, bool altDown) {
  if (!shown_) return;
  ixo_framework::IxoFramework* engine = EngineFor(*shown_);
  const bool pending = pendingTrackChange_.has_value();
  // A copy keeps the ids and token valid for the whole call, even if shown_ is replaced meanwhile.
  const MediaSession s = *shown_;
  // Uses engine without a test, so each caller below checks it first.
  const auto action = [&](MediaAction code) {
    return engine->MediaSessionAction(s.tabId, static_cast<int32_t>(code), s.token.c_str(), 0);
  };
  switch (part) {
    case MediaCardPart::kSourceTab:
      if (!pending) host_.ActivateMediaTab(s.windowId, s.tabId);
      break;
    case MediaCardPart::kPrevious:
      if (s.canPreviousTrack && engine && !pending && action(MediaAction::kPrevious)) {
        BeginTrackChange();
      }
      break;
    case MediaCardPart::kNext:
      if (s.canNextTrack && engine && !pending && action(MediaAction::kNext)) BeginTrackChange();
      break;
    case MediaCardPart::kPlayPause:
      if (engine && !pending && (s.playing ? s.canPause : s.canPlay)) {
        action(s.playing ? MediaAction::kPause : MediaAction::kPlay);
      }
      break;
    case MediaCardPart::kPictureInPicture:
      if (engine && !pending) {
        action(s.isPictureInPicture ? MediaAction::kExitPip : MediaAction::kEnterPip);
      }
      break;
    case MediaCardPart::kVolume:
      if (!engine || pending) break;
      // With Alt held, or when already muted, the button toggles mute instead of opening the
      // volume row.
      if (altDown || s.muted) {
        if (s.canSetMute) engine->SetMediaMuted(s.tabId, !s.muted, s.token.c_str());
        break;
      }
      volumeOpen_ = !volumeOpen_;
      // The row stays open only if the engine accepts the volume request.
      if (volumeOpen_ && !engine->RequestMediaVolume(s.tabId, s.token.c_str())) {
        volumeOpen_ = false;
      }
      // The hover timer refuses to collapse while the row is open, so a collapse for a pointer
      // that has already left is scheduled now.
      if (!volumeOpen_ && !pointerOver_) ScheduleExpand(false);
      UpdateTargetHeight();
      host_.InvalidateCard();
      break;
    case MediaCardPart::kDismiss:
      // Tied to the source, so a different source in the same tab can still be shown.
      dismissed_[s.tabId] = s.sourceToken;
      lastShown_.reset();
      chosenTab_ = -1;
      DropTrackChange();
      Reconcile();
      break;
    default:
      break;
  }
}

// A negative seekPreview_ means there is nothing to commit. The preview is cleared even when no
// command is sent.
void IxoMediaCard::CommitSeek() {
  ixo_framework::IxoFramework* engine = shown_ ? EngineFor(*shown_) : nullptr;
  if (seekPreview_ >= 0 && engine && shown_ && !pendingTrackChange_) {
    engine->MediaSessionAction(shown_->tabId, static_cast<int32_t>(MediaAction::kSeek),
                               shown_->token.c_str(), seekPreview_);
  }
  seekPreview_ = -1;
  host_.InvalidateCard();
}

void IxoMediaCard::SetVolume(double fraction) {
  ixo_framework::IxoFramework* engine = shown_ ? EngineFor(*shown_) : nullptr;
  if (!engine || !shown_) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (!engine->SetMediaVolume(shown_->tabId, fraction, shown_->token.c_str())) return;
  // Updated at once, so the card shows the new level without waiting for the next Refresh.
  shown_->volume = fraction;
  shown_->hasVolume = true;
  host_.InvalidateCard();
}

void IxoMediaCard::CycleSource(int delta) {
  const std::vector<const MediaSession*> candidates = Candidates();
  if (candidates.size() < 2 || !shown_) return;
  int i = 0;
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (candidates[k]->tabId == shown_->tabId) i = static_cast<int>(k);
  }
  const int n = static_cast<int>(candidates.size());
  // The remainder of a negative number is negative in C++, hence the added n: with three
  // candidates, i = 0 and delta = -1 give (3 - 1) % 3 = 2.
  const int j = (n + (i + delta) % n) % n;
  chosenTab_ = candidates[j]->tabId;
  // A pending track change would make Reconcile hold on to the old tab and ignore the choice.
  DropTrackChange();
  Reconcile();
}

}  // namespace ixo_client
