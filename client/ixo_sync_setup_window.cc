// The sync setup window: object, pages and their transitions, the actions
// its controls run, the flows it starts on the key service and their
// completions, its timers and the single instance. Layout, painting, input
// and automation live in their own files.
#include "ixo_sync_setup_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "ixo_clipboard_text.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoSyncSetupWindow";
constexpr int kClientWidth = 720;
constexpr int kClientHeight = 560;
constexpr int kClipboardClearMs = 60000;
constexpr UINT kPollMs = 3000;
constexpr UINT kCountdownMs = 1000;
constexpr UINT kCopiedMs = 1200;
constexpr int64_t kJoinLifetimeMs = 900000;
// The help section of the product's web site.
constexpr char kHelpBase[] = "https://ixo.app/help/";

// The open window, not owned here. OpenSyncSetupWindow sets it and OnDestroy clears it.
IxoSyncSetupWindow* g_current = nullptr;

struct PageText {
  const char* name;
  const char* title;
  const char* body;
};

// Indexed by page number, so the entries must stay in the order of the Page values. A null title
// leaves the page without one, and the error page has no body key because PageBody returns
// errorText_ for it.
constexpr PageText kPages[] = {
    {"working", nullptr, "sync.setup.working"},
    {"introduction", "sync.setup.intro.title", "sync.setup.intro.body"},
    {"showingRecoveryCode", "sync.setup.code.title", "sync.recovery.save.oneTimeNotice"},
    {"chooseJoinMethod", "sync.setup.join.title", "sync.setup.join.body"},
    {"waitingForApproval", "sync.setup.waiting.title", "sync.setup.waiting.body"},
    {"enteringRecoveryCode", "sync.setup.enter.title", "sync.setup.enter.body"},
    {"confirmingRecoveryCode", "sync.recovery.entry.confirmTitle",
     "sync.recovery.entry.confirmExplanation"},
    {"joinDenied", "sync.setup.denied.title", "sync.setup.denied.body"},
    {"joinExpired", "sync.setup.expired.title", "sync.setup.expired.body"},
    {"error", "sync.setup.error.title", nullptr},
    {"profiles", "sync.setup.profiles.title", "sync.setup.profiles.body"},
    {"submitting", nullptr, "sync.setup.applying"},
};


std::wstring Text(const char* key) { return I18nString(key); }

void LogFailure(const char* prefix, const keys::KeyStatus& status) {
  LOG(WARNING) << prefix << keys::KeyStatusCodeName(status);
}

// Text made up of nothing but spaces and tabs gives an empty string, which SubmitRecoveryCode then
// declines to send.
std::wstring TrimSpacesAndTabs(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool IsRecoveryCodeEntryPage(int page) {
  return page == IxoSyncSetupWindow::enteringRecoveryCode ||
         page == IxoSyncSetupWindow::confirmingRecoveryCode;
}

const char* SyncSetupPageName(int page) {
  return page >= 0 && page < static_cast<int>(std::size(kPages)) ? kPages[page].name : "unknown";
}

std::wstring RecoveryHelpAddress(const std::string& locale) {
  static const char* const kLocalised[] = {"de", "es", "fr", "ja", "ko", "nl", "zh-Hans", "zh-Hant"};
  std::string address = kHelpBase;
  for (const char* tag : kLocalised) {
    // Only an exact tag adds a language folder: "fr" does, while "de-AT" gets the address without
    // one.
    if (locale == tag) {
      address += locale + "/";
      break;
    }
  }
  address += "sync/#forgot-your-recovery-code";
  return Utf8ToWide(address);
}

std::wstring CountdownText(int64_t remainingMs) {
  // Rounds up, so the last second still shows: 61500 ms gives 62 seconds and "1:02", 1 ms gives
  // "0:01". Zero and negative times give "0:00".
  int64_t s = (remainingMs + 999) / 1000;
  if (s < 1) s = 0;
  const int64_t seconds = s % 60;
  return std::to_wstring(s / 60) + L":" + (seconds < 10 ? L"0" : L"") + std::to_wstring(seconds);
}

IxoSyncSetupWindow::IxoSyncSetupWindow(Host* host) : host_(host) {}

IxoSyncSetupWindow::~IxoSyncSetupWindow() {
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (fieldBrush_) DeleteObject(fieldBrush_);
}

bool IxoSyncSetupWindow::Create(HWND owner) {
  WindowClassSpec cls;
  cls.className = kWindowClass;
  cls.classStyle = 0;
  cls.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1;
  options.captionHeight = 32;
  options.dialogKeys = 0;
  if (!IxoFramedWindow::Create(cls, 0, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, I18nString("sync.setup.windowTitle"), options)) {
    LOG(ERROR) << "[SyncSetup] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  // Set only once creation has succeeded. On the failure path above, the caller's unique_ptr is
  // still the sole owner.
  deleteOnDestroy = true;
  OnFrameStyleChanged();
  SIZE size{};
  // The rectangle passed at creation is provisional. The real size is worked out here from the
  // wanted client area plus the frame.
  frame().WindowSizeForClient(&size, kClientWidth, kClientHeight);
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceOnOwnerMonitor(owner && IsWindow(owner) ? owner : nullptr);
  pollTimer_ = WindowTimer(this);
  countdownTimer_ = WindowTimer(this);
  copiedTimer_ = WindowTimer(this);
  SetPage(working);
  return true;
}

std::wstring IxoSyncSetupWindow::PageTitle() const {
  const char* key = page_ >= 0 && page_ < static_cast<int>(std::size(kPages)) ? kPages[page_].title
                                                                              : nullptr;
  return key ? Text(key) : std::wstring();
}

std::wstring IxoSyncSetupWindow::PageBody() const {
  if (page_ == error) return errorText_;
  const char* key = page_ >= 0 && page_ < static_cast<int>(std::size(kPages)) ? kPages[page_].body
                                                                              : nullptr;
  return key ? Text(key) : std::wstring();
}

// Skips CanClose, so the window goes even in the middle of an operation. OnDestroy still cancels a
// join that has a request id.
void IxoSyncSetupWindow::ForceClose() {
  busy_ = false;
  Destroy();
}

// Closing is refused while an operation runs and while the recovery code is on show, so the user
// has to move on from the code before the window can go.
bool IxoSyncSetupWindow::CanClose() const {
  return !busy_ && !leaving_ && page_ != showingRecoveryCode && page_ != submitting;
}

const SetupButton* IxoSyncSetupWindow::FindButton(int action) const {
  for (const SetupButton& b : layout_.buttons) {
    if (b.action == action) return &b;
  }
  return nullptr;
}

std::wstring IxoSyncSetupWindow::ReadRecoveryCodeField() const {
  if (!field_) return std::wstring();
  const int length = GetWindowTextLengthW(field_);
  // One character more than the length, for the terminating null. The resize below trims to what
  // was really read, which can be less than the reported length.
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  const int got = GetWindowTextW(field_, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return TrimSpacesAndTabs(text);
}

void IxoSyncSetupWindow::SetPage(Page page) {
  page_ = page;
  // Completions that captured an earlier generation see the mismatch and drop their answer.
  // Setting the same page again counts as a change too.
  ++generation_;
  focusId_ = -1;
  if (page != waitingForApproval) {
    pollTimer_.Stop();
    countdownTimer_.Stop();
    // Must be reset here: the answer to a poll from before the change returns early without
    // clearing it, and the flag would block polling for good.
    pollInFlight_ = false;
  }
  const bool entry = IsRecoveryCodeEntryPage(page);
  if (entry) {
    EnsureRecoveryCodeField();
    if (field_) SetWindowTextW(field_, L"");
  } else {
    // An error does not outlive the move to another page, so a caller with something to show there
    // sets inputError_ after SetPage.
    inputError_.clear();
  }
  bool fieldHadFocus = false;
  if (field_) {
    // Read before the field is hidden, so that the focus can be handed to the window and the
    // keyboard does not stay with an invisible control.
    fieldHadFocus = GetFocus() == field_;
    ShowWindow(field_, entry ? SW_SHOW : SW_HIDE);
  }
  Relayout();
  Invalidate();
  if (entry && field_) {
    SetFocus(field_);
  } else if (fieldHadFocus && Hwnd()) {
    SetFocus(Hwnd());
  }
}

void IxoSyncSetupWindow::RunAction(int actionId) {
  // An id is the action times 1000 plus a row index: 14002 is action 14 for local profile 2.
  const int action = actionId / 1000;
  const int index = actionId % 1000;
  switch (action) {
    case 1: StartBootstrap(); break;
    case 2: SetPage(confirmingRecoveryCode); break;
    case 3:
      // The step back to the code is refused while a submitted code is still being checked.
      if (!busy_) SetPage(showingRecoveryCode);
      break;
    case 4: CopyRecoveryCode(); break;
    case 5:
      ShellExecuteW(Hwnd(), L"open", RecoveryHelpAddress(I18nActiveLocale()).c_str(), nullptr,
                    nullptr, SW_SHOWNORMAL);
      break;
    case 6: StartJoinRequest(); break;
    case 7:
      CancelPendingJoin();
      SetPage(enteringRecoveryCode);
      break;
    case 8:
      CancelPendingJoin();
      SetPage(chooseJoinMethod);
      break;
    case 9: SubmitRecoveryCode(); break;
    case 10: SetPage(chooseJoinMethod); break;
    case 11:
      CancelPendingJoin();
      if (Service()) {
        removalOffered_ = false;
        BeginSetup();
      } else {
        Destroy();
      }
      break;
    case 12:
      if (CanClose()) {
        CancelPendingJoin();
        Destroy();
      }
      break;
    case 13: ContinueProfiles(); break;
    case 14: ChooseLocalMatch(index); break;
    case 15: ChooseRemoteAction(index); break;
    case 16: RemoveThisDevice(); break;
    case 17: ResetSync(); break;
    default: break;
  }
}

// Also called when no request id is held: the service then ends the pending join without sending a
// cancel. Clearing the id keeps OnDestroy from cancelling the same request again.
void IxoSyncSetupWindow::CancelPendingJoin() {
  pollTimer_.Stop();
  countdownTimer_.Stop();
  pollInFlight_ = false;
  if (IxoSyncSetupService* service = Service()) service->CancelJoin(joinRequestId_);
  joinRequestId_.clear();
}

void IxoSyncSetupWindow::CloseIfAllowed() {
  if (!CanClose()) return;
  CancelPendingJoin();
  Destroy();
}

// Flows --------------------------------------------------------------------

IxoSyncSetupService* IxoSyncSetupWindow::ServiceForWorkingPage(bool removal_offered) {
  IxoSyncSetupService* service = Service();
  if (!service) {
    // Destroying may delete this object, so callers return at once on null without touching a
    // member.
    Destroy();
    return nullptr;
  }
  removalOffered_ = removal_offered;
  SetPage(working);
  return service;
}

void IxoSyncSetupWindow::BeginSetup() {
  IxoSyncSetupService* service = ServiceForWorkingPage(/*removal_offered=*/false);
  if (!service) return;
  std::weak_ptr<int> alive = aliveToken_;
  // Taken after SetPage(working), which raises the generation. Read any earlier, it would make the
  // window discard its own answer.
  const int generation = generation_;
  service->BeginSetup([this, alive, generation](SyncSetupRoute route, const keys::KeyStatus& s) {
    // The token is tested first because generation_ is a member, and the window may be gone by the
    // time the answer comes.
    if (alive.expired() || generation != generation_) return;
    OnSetupRoute(route, s);
  });
}

void IxoSyncSetupWindow::StartBootstrap() {
  IxoSyncSetupService* service = Service();
  if (!service || busy_) return;
  busy_ = true;
  SetPage(working);
  std::weak_ptr<int> alive = aliveToken_;
  service->Bootstrap([this, alive](const keys::KeyStatus& s, const std::string& code) {
    // The generation is not compared: this answer must end the busy state and carries the recovery
    // code, so a page change must not drop it.
    if (alive.expired()) return;
    OnBootstrapped(s, code);
  });
}

void IxoSyncSetupWindow::StartJoinRequest() {
  IxoSyncSetupService* service = Service();
  if (!service || busy_) return;
  busy_ = true;
  SetPage(working);
  std::weak_ptr<int> alive = aliveToken_;
  const int generation = generation_;
  service->RequestJoin(
      [this, alive, generation](const keys::KeyStatus& s, const keys::JoinTicket& ticket) {
        if (alive.expired()) return;
        // A request the user walked away from still ends the busy state.
        busy_ = false;
        if (generation != generation_) return;
        OnJoinRequested(s, ticket);
      });
}

void IxoSyncSetupWindow::Poll() {
  IxoSyncSetupService* service = Service();
  // One poll at a time: if an answer takes longer than the 3-second tick, the ticks in between do
  // nothing.
  if (!service || page_ != waitingForApproval || pollInFlight_ || joinRequestId_.empty()) return;
  pollInFlight_ = true;
  std::weak_ptr<int> alive = aliveToken_;
  const int generation = generation_;
  service->PollJoin(joinRequestId_, [this, alive, generation](const keys::KeyStatus& s,
                                                              const keys::JoinPoll& poll) {
    if (alive.expired() || generation != generation_) return;
    OnPolled(s, poll);
  });
}

void IxoSyncSetupWindow::SubmitRecoveryCode() {
  IxoSyncSetupService* service = Service();
  if (!service || busy_ || !IsRecoveryCodeEntryPage(page_)) return;
  const std::wstring code = ReadRecoveryCodeField();
  if (code.empty()) return;
  busy_ = true;
  // The page is not set again, as that would empty the field. After a failure the user can correct
  // the code already typed.
  inputError_.clear();
  Relayout();
  Invalidate();
  std::weak_ptr<int> alive = aliveToken_;
  service->JoinWithRecoveryCode(WideToUtf8(code), [this, alive](const keys::KeyStatus& s) {
    // Checked for the window's life only, because OnRecoveryJoined has to clear busy_ whatever
    // page is showing.
    if (alive.expired()) return;
    OnRecoveryJoined(s);
  });
}

void IxoSyncSetupWindow::LoadPairing() {
  IxoSyncSetupService* service = ServiceForWorkingPage(/*removal_offered=*/true);
  if (!service) return;
  std::weak_ptr<int> alive = aliveToken_;
  const int generation = generation_;
  service->StartPairing(
      [this, alive, generation](const keys::KeyStatus& s, keys::PairingCandidates candidates) {
        if (alive.expired() || generation != generation_) return;
        OnPairingLoaded(s, std::move(candidates));
      });
}

// Reached in two ways. From the submitting page it sends decisions_, which by then hold the ids of
// newly created profiles. When no remote profiles exist, it comes straight from loading and builds
// a list that registers each local as new.
void IxoSyncSetupWindow::ApplyDecisions() {
  IxoSyncSetupService* service = Service();
  if (!service) {
    Destroy();
    return;
  }
  std::vector<keys::PairingDecision> sent =
      page_ == submitting ? decisions_ : pairing_.BuildDecisions();
  busy_ = true;
  if (page_ != submitting) SetPage(submitting);
  std::weak_ptr<int> alive = aliveToken_;
  service->ApplyDecisions(std::move(sent), [this, alive](const keys::KeyStatus& s) {
    if (alive.expired()) return;
    OnDecisionsApplied(s);
  });
}

bool IxoSyncSetupWindow::RemovalSectionShown() const {
  return removalOffered_ &&
         (page_ == working || page_ == error || page_ == profiles || page_ == submitting);
}

// Narrower than RemovalSectionShown: the section also appears on the working and submitting pages,
// but cannot be used there.
bool IxoSyncSetupWindow::RemovalEnabled() const {
  return removalOffered_ && (page_ == error || page_ == profiles) && !busy_ && !leaving_;
}

void IxoSyncSetupWindow::RemoveThisDevice() { RunRemoval(/*reset=*/false); }

void IxoSyncSetupWindow::ResetSync() { RunRemoval(/*reset=*/true); }

void IxoSyncSetupWindow::RunRemoval(bool reset) {
  // Removal and reset share one place in the window, and resetOffered_ says which of them is on
  // offer, so a request for the other is ignored.
  auto ready = [this, reset] { return Service() && resetOffered_ == reset && RemovalEnabled(); };
  if (!ready()) return;
  std::weak_ptr<int> alive = aliveToken_;
  const bool confirmed =
      reset ? ConfirmPrompt(Hwnd(), I18nString("sync.removal.resetConfirmTitle"),
                            I18nString("sync.removal.resetConfirmBody.windows"),
                            I18nString("sync.removal.resetConfirmAction"), /*destructive=*/true)
            : ConfirmPrompt(Hwnd(), I18nString("settings.sync.remove.title"),
                            I18nString("settings.sync.remove.body"),
                            I18nString("settings.sync.remove.confirm"), /*destructive=*/true);
  // The prompt ran a message loop: the window or its state may have changed.
  if (!confirmed || alive.expired() || !ready()) return;
  removalNote_.clear();
  // Until OnLeft clears it, this blocks closing the window and starting a second removal.
  leaving_ = true;
  Relayout();
  Invalidate();
  auto done = [this, alive, reset](const keys::KeyStatus& s) {
    if (alive.expired()) return;
    OnLeft(s, reset);
  };
  if (reset) {
    Service()->ResetSyncAndRemoveThisDevice(std::move(done));
  } else {
    Service()->RemoveThisDevice(std::move(done));
  }
}

void IxoSyncSetupWindow::ContinueProfiles() {
  if (page_ != profiles || !pairing_.CanContinue()) return;
  // Creations have to lead, because CreateNextProfile works from the front and stops at the first
  // decision of another kind.
  decisions_ = CreateLocalFirst(pairing_.BuildDecisions());
  nextDecision_ = 0;
  busy_ = true;
  SetPage(submitting);
  CreateNextProfile();
}

// One step of a chain: it asks the host for one profile, OnProfileCreated stores the id and
// advances, and this runs again. With no creation left, the complete list is sent. With two
// creations and three locals, two profiles are made before five decisions go out.
void IxoSyncSetupWindow::CreateNextProfile() {
  if (nextDecision_ < decisions_.size() &&
      decisions_[nextDecision_].kind == keys::PairingDecisionKind::kCreateLocal &&
      decisions_[nextDecision_].localProfileId.empty()) {
    // Recorded before the host is called, because OnProfileCreated accepts only an answer that
    // carries this name.
    pendingProfileName_ = UniqueProfileName(
        decisions_[nextDecision_].displayName,
        WideToUtf8(I18nString("sync.setup.profiles.fallbackName")),
        [this](const std::string& name) { return host_ && host_->ProfileNameTaken(name); });
    if (host_) host_->CreateProfile(pendingProfileName_);
    return;
  }
  pendingProfileName_.clear();
  ApplyDecisions();
}

void IxoSyncSetupWindow::OnProfileCreated(const std::string& name, const std::string& profile_id) {
  // Profiles created for other reasons are reported here too if the host passes them on, and the
  // name check leaves them out of the chain.
  if (page_ != submitting || name != pendingProfileName_) return;
  if (!profile_id.empty() && nextDecision_ < decisions_.size()) {
    decisions_[nextDecision_].localProfileId = profile_id;
    ++nextDecision_;
    CreateNextProfile();
    return;
  }
  // An empty id means creation failed. The chain ends here, and clearing busy_ lets the user close
  // the window from the error page.
  busy_ = false;
  errorText_ = I18nFormat("sync.setup.error.createProfileFailed", {Utf8ToWide(name)});
  SetPage(error);
}

void IxoSyncSetupWindow::ChooseLocalMatch(int l) {
  if (page_ != profiles || l < 0 || l >= static_cast<int>(pairing_.locals.size())) return;
  if (pairing_.LocalFixed(l)) return;
  const int current = pairing_.EffectiveMatch(l);
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  std::vector<int> commands;
  for (size_t i = 0; i < pairing_.remotes.size(); ++i) {
    const int r = static_cast<int>(i);
    // The current match is listed even though it counts as claimed. Other remotes must be
    // readable, allowed for this local and free.
    if (r != current &&
        !(pairing_.Readable(r) && pairing_.CanAssign(l, r) && !pairing_.Claimed(r))) {
      continue;
    }
    commands.push_back(r);
    // Command ids start at 1 because the menu returns 0 when dismissed. If remotes 2 and 5 are
    // listed, their ids are 1 and 2 and registering as new is 3.
    AppendMenuW(menu, MF_STRING | (r == current ? MF_CHECKED : 0), commands.size(),
                EscapeMenuText(RemoteDisplayName(r)).c_str());
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  const UINT registerNew = static_cast<UINT>(commands.size() + 1);
  AppendMenuW(menu, MF_STRING | (current == -1 ? MF_CHECKED : 0), registerNew,
              I18nString("sync.setup.profiles.registerNew"));
  POINT at{};
  for (const ProfileRow& row : layout_.rows) {
    if ((row.kind == 14 || row.kind == 0) && row.index == l) at = {row.chooser.left, row.chooser.bottom};
  }
  ClientToScreen(Hwnd(), &at);
  std::weak_ptr<int> alive = aliveToken_;
  const UINT chosen = static_cast<UINT>(
      TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Hwnd(), nullptr));
  DestroyMenu(menu);
  // The menu ran a message loop, so the window may be gone or on another page. The token comes
  // first because page_ is a member.
  if (alive.expired() || chosen == 0 || page_ != profiles) return;
  pairing_.localMatch[l] = chosen == registerNew ? -1 : commands[chosen - 1];
  Relayout();
  Invalidate();
}

void IxoSyncSetupWindow::ChooseRemoteAction(int r) {
  if (page_ != profiles || r < 0 || r >= static_cast<int>(pairing_.remotes.size())) return;
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const RemoteChoice& c = pairing_.remoteChoice[r];
  // An assignment that no longer holds is shown in the menu as undecided, in line with how
  // CanContinue treats it.
  const bool valid_assign = pairing_.IsAssignChoiceValid(r);
  AppendMenuW(menu,
              MF_STRING | (c.choice == RemoteChoiceKind::kUndecided ||
                                   (c.choice == RemoteChoiceKind::kAssign && !valid_assign)
                               ? MF_CHECKED
                               : 0),
              1, I18nString("sync.setup.profiles.choose"));
  if (pairing_.CanCreateHere(r)) {
    AppendMenuW(menu, MF_STRING | (c.choice == RemoteChoiceKind::kCreate ? MF_CHECKED : 0), 2,
                I18nString("sync.setup.profiles.createHere"));
  }
  for (size_t i = 0; i < pairing_.locals.size(); ++i) {
    const int l = static_cast<int>(i);
    // Only locals without a match of their own are offered, and only where the default-profile
    // rules allow the pair.
    if (pairing_.EffectiveMatch(l) != -1 || !pairing_.CanAssign(l, r)) continue;
    bool heldElsewhere = false;
    for (size_t o = 0; o < pairing_.remotes.size(); ++o) {
      // A local validly assigned to another remote is left out, so the menu cannot give one local
      // to two remotes.
      if (static_cast<int>(o) != r && pairing_.remoteChoice[o].local == l &&
          pairing_.IsAssignChoiceValid(static_cast<int>(o))) {
        heldElsewhere = true;
      }
    }
    if (heldElsewhere) continue;
    const std::wstring label = I18nFormat(
        "sync.setup.profiles.assignTo", {EscapeMenuText(Utf8ToWide(pairing_.locals[i].name))});
    // Local ids start at 100 to stay clear of the fixed commands 1 and 2: local 3 is offered as
    // 103 and decoded below by subtracting 100.
    AppendMenuW(menu, MF_STRING | (valid_assign && c.local == l ? MF_CHECKED : 0), 100 + l,
                label.c_str());
  }
  POINT at{};
  // With two locals lastLocalRow is 1, so remote 0 is row 2. The layout keeps claimed remotes in
  // the list for this sum to hold.
  const size_t row = static_cast<size_t>(layout_.lastLocalRow + 1 + r);
  if (row < layout_.rows.size()) at = {layout_.rows[row].chooser.left, layout_.rows[row].chooser.bottom};
  ClientToScreen(Hwnd(), &at);
  std::weak_ptr<int> alive = aliveToken_;
  const UINT chosen = static_cast<UINT>(
      TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, Hwnd(), nullptr));
  DestroyMenu(menu);
  if (alive.expired() || chosen == 0 || page_ != profiles) return;
  if (chosen == 1) {
    pairing_.remoteChoice[r] = {RemoteChoiceKind::kUndecided, -1};
  } else if (chosen == 2) {
    pairing_.remoteChoice[r] = {RemoteChoiceKind::kCreate, -1};
  } else if (chosen >= 100) {
    pairing_.remoteChoice[r] = {RemoteChoiceKind::kAssign, static_cast<int>(chosen) - 100};
  }
  Relayout();
  Invalidate();
}

void IxoSyncSetupWindow::CopyRecoveryCode() {
  // "Copied" only for a code that is on the clipboard.
  if (!CopyPrivateTextToClipboard(Hwnd(), recoveryCode_, kClipboardClearMs)) return;
  codeCopied_ = true;
  // When this fires, OnTimerFired takes the "copied" state back.
  copiedTimer_.Start(kCopiedMs, false);
  Relayout();
  Invalidate();
}

// Completions ---------------------------------------------------------------

void IxoSyncSetupWindow::OnSetupRoute(SyncSetupRoute route, const keys::KeyStatus& status) {
  switch (route) {
    // The window may be deleted by this call, so nothing may follow it.
    case SyncSetupRoute::kDone: Destroy(); return;
    case SyncSetupRoute::kReadyToPair: LoadPairing(); return;
    case SyncSetupRoute::kConfirmRecoveryCode: SetPage(confirmingRecoveryCode); return;
    case SyncSetupRoute::kNotSignedIn:
      // Set before SetPage because the error page's body is this text.
      errorText_ = Text("sync.setup.error.signInRequired");
      SetPage(error);
      return;
    case SyncSetupRoute::kChooseJoin: SetPage(chooseJoinMethod); return;
    case SyncSetupRoute::kIntroduction: SetPage(introduction); return;
    case SyncSetupRoute::kNeedsReconfiguration:
      errorText_ = Text("sync.reconfigure.returnToSettings");
      SetPage(error);
      return;
    case SyncSetupRoute::kError:
      LogFailure("[SyncSetup] setup check failed: ", status);
      errorText_ = Text("sync.setup.error.connection");
      SetPage(error);
      return;
  }
}

void IxoSyncSetupWindow::OnBootstrapped(const keys::KeyStatus& status, const std::string& code) {
  busy_ = false;
  // Not a failure: the account already has its keys, so this device goes on to join instead of
  // bootstrapping.
  if (status.code == keys::kAlreadyInitialized) {
    SetPage(chooseJoinMethod);
    return;
  }
  if (!status.ok()) {
    LogFailure("[SyncSetup] bootstrap failed: ", status);
    errorText_ = Text(status.code == keys::kStorage ? "sync.setup.saveFailed"
                                                     : "sync.setup.error.connection");
    SetPage(error);
    return;
  }
  recoveryCode_ = Utf8ToWide(code);
  SetPage(showingRecoveryCode);
}

void IxoSyncSetupWindow::OnJoinRequested(const keys::KeyStatus& status,
                                         const keys::JoinTicket& ticket) {
  // Leaves the page as it is, since whatever cancelled the request has decided where to go.
  if (status.code == keys::kCancelled) return;
  if (status.code == keys::kTooManyPending) {
    errorText_ = Text("sync.setup.error.tooManyRequests");
    SetPage(error);
    return;
  }
  if (!status.ok()) {
    LogFailure("[SyncSetup] join request failed: ", status);
    errorText_ = Text("sync.setup.error.connection");
    SetPage(error);
    return;
  }
  joinRequestId_ = ticket.requestId;
  verificationCode_ = Utf8ToWide(ticket.fingerprint);
  // A local estimate of 15 minutes, used until a poll brings an expiry time.
  expiresAtMs_ = UnixTimeMs() + kJoinLifetimeMs;
  SetPage(waitingForApproval);
  pollTimer_.Start(kPollMs, false);
  countdownTimer_.Start(kCountdownMs, false);
}

void IxoSyncSetupWindow::OnPolled(const keys::KeyStatus& status, const keys::JoinPoll& poll) {
  // Cleared ahead of the early returns, so a failed poll does not stop the next tick from trying
  // again.
  pollInFlight_ = false;
  if (status.code == keys::kCancelled) return;
  if (!status.ok()) {
    // A failed poll leaves the page and its timers running. The message goes away with the next
    // poll that succeeds.
    inputError_ = Text("sync.setup.error.connection");
    Relayout();
    Invalidate();
    return;
  }
  inputError_.clear();
  switch (poll.state) {
    case keys::JoinState::kPending:
      // Zero or less means the answer carries no expiry, and the earlier value stands.
      if (poll.expiresAtMs > 0) expiresAtMs_ = poll.expiresAtMs;
      if (expiresAtMs_ < UnixTimeMs()) {
        // The request is still pending at the service, so it is cancelled there. This must precede
        // anything that clears its id.
        CancelPendingJoin();
        SetPage(joinExpired);
      } else {
        Relayout();
        Invalidate();
      }
      return;
    case keys::JoinState::kApproved:
      // The request is settled, so dropping its id keeps a later close from cancelling it.
      joinRequestId_.clear();
      LoadPairing();
      return;
    case keys::JoinState::kDenied:
      joinRequestId_.clear();
      SetPage(joinDenied);
      return;
    case keys::JoinState::kExpired:
      joinRequestId_.clear();
      SetPage(joinExpired);
      return;
  }
  Relayout();
  Invalidate();
}

void IxoSyncSetupWindow::OnRecoveryJoined(const keys::KeyStatus& status) {
  busy_ = false;
  if (status.ok()) {
    // The code has served its purpose once the join succeeds, so the window's copy is dropped.
    recoveryCode_.clear();
    LoadPairing();
    return;
  }
  if (status.code == keys::kStorage) {
    inputError_ = Text("sync.setup.saveFailed");
  } else if (status.code == keys::kBadRecoveryCode) {
    inputError_ = Text("sync.setup.error.badRecoveryCode");
  } else if (status.code == keys::kHttp && status.http_status == 401) {
    inputError_ = Text("sync.setup.error.signInRequired");
  } else {
    LogFailure("[SyncSetup] recovery join failed: ", status);
    inputError_ = Text("sync.setup.error.connection");
  }
  Relayout();
  Invalidate();
}

void IxoSyncSetupWindow::OnPairingLoaded(const keys::KeyStatus& status,
                                         keys::PairingCandidates candidates) {
  if (!status.ok()) {
    LogFailure("[SyncSetup] pairing load failed: ", status);
    errorText_ = Text("sync.setup.error.profileLoadFailed");
    SetPage(error);
    return;
  }
  pairing_.locals = std::move(candidates.locals);
  pairing_.remotes = std::move(candidates.remotes);
  pairing_.AutoMatch();
  // With nothing to pair, the profiles page is skipped and the locals are registered straight
  // away.
  if (pairing_.remotes.empty()) {
    ApplyDecisions();
    return;
  }
  SetPage(profiles);
  // After SetPage, which clears inputError_ on this page. The notice was left by
  // OnDecisionsApplied before the reload and is shown once.
  inputError_ = std::move(pendingNotice_);
  pendingNotice_.clear();
  Relayout();
  Invalidate();
}

void IxoSyncSetupWindow::OnDecisionsApplied(const keys::KeyStatus& status) {
  busy_ = false;
  decisions_.clear();
  if (status.ok()) {
    Destroy();
    return;
  }
  LogFailure("[SyncSetup] applying decisions failed: ", status);
  // Kept apart from inputError_ because the reload passes through the working page, which would
  // clear it.
  pendingNotice_ = Text(status.code == keys::kDefaultMismatch
                            ? "sync.setup.error.defaultProfileMismatch"
                            : "sync.setup.error.profileDecisionFailed");
  LoadPairing();
}

void IxoSyncSetupWindow::OnLeft(const keys::KeyStatus& status, bool reset) {
  leaving_ = false;
  if (status.ok()) {
    // This device has left sync.
    Destroy();
    return;
  }
  // A refusal can switch the offer: the last active device is offered a reset instead of plain
  // removal, and a reset refused because other devices exist goes back to removal. RunRemoval
  // reads the same flag on the next press.
  if (!reset && status.code == keys::kLastActiveDevice) {
    resetOffered_ = true;
  } else if (reset && status.code == keys::kNotLastDevice) {
    resetOffered_ = false;
    removalNote_ = Text("sync.removal.resetRefusedNotLastDevice.windows");
  } else if (reset && status.code == keys::kDeviceNotFound) {
    resetOffered_ = false;
    removalNote_ = Text("settings.sync.remove.unavailable");
  } else {
    LogFailure(reset ? "[SyncSetup] account reset failed: " : "[SyncSetup] removal failed: ",
               status);
    removalNote_ = Text("settings.sync.remove.unavailable");
  }
  Relayout();
  Invalidate();
}

// Timers, the window's look and its end ----------------------------------------

void IxoSyncSetupWindow::OnTimerFired(UINT_PTR id) {
  if (id == pollTimer_.id()) {
    Poll();
  } else if (id == countdownTimer_.id()) {
    if (page_ != waitingForApproval) {
      countdownTimer_.Stop();
      return;
    }
    // Repainting is enough, because the expiry line has a fixed height that does not depend on its
    // text.
    expiryText_ = I18nFormat("sync.setup.waiting.expiresIn", {CountdownText(expiresAtMs_ - UnixTimeMs())});
    Invalidate();
  } else if (id == copiedTimer_.id()) {
    copiedTimer_.Stop();
    codeCopied_ = false;
    Relayout();
    Invalidate();
  }
}

void IxoSyncSetupWindow::OnDestroy() {
  pollTimer_.Stop();
  countdownTimer_.Stop();
  copiedTimer_.Stop();
  // Expired before the service and host are called below, so a completion still on its way finds
  // the token gone and leaves the window alone.
  aliveToken_.reset();
  if (!joinRequestId_.empty()) {
    if (IxoSyncSetupService* service = Service()) service->CancelJoin(joinRequestId_);
  }
  // Cleared before the host is told, so a host that asks for the current window during that call
  // gets none.
  if (g_current == this) g_current = nullptr;
  if (host_) host_->OnSetupWindowClosed();
  // Last, after the final use of this object's members.
  IxoFramedWindow::OnDestroy();
}

void IxoSyncSetupWindow::OnFrameStyleChanged() {
  // The window owns both brushes, so the old pair is freed before the new one replaces it. On the
  // first call, from Create, both are still null.
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  if (fieldBrush_) DeleteObject(fieldBrush_);
  backgroundBrush_ = CreateSolidBrush(frame_style().background);
  fieldBrush_ = CreateSolidBrush(frame_style().card);
  if (field_) ApplyControlTheme(field_, frame_style().dark);
  if (Hwnd()) Invalidate();
}

// The single instance -----------------------------------------------------------

void OpenSyncSetupWindow(IxoSyncSetupWindow::Host* host, HWND owner) {
  if (!host || !host->KeyService()) return;
  // An open window is brought to the front with its progress intact, so setup is not started a
  // second time.
  IxoSyncSetupWindow* window = g_current && g_current->Hwnd() ? g_current : nullptr;
  if (!window) {
    auto created = std::make_unique<IxoSyncSetupWindow>(host);
    if (!created->Create(owner)) return;
    // A failed Create leaves the unique_ptr to free the object. After success the window deletes
    // itself on destruction, so ownership is released.
    window = created.release();
    g_current = window;
    // BeginSetup can destroy the window when the service has gone. The handle is copied first, so
    // the check below does not touch a deleted object.
    HWND hwnd = window->Hwnd();
    window->BeginSetup();
    if (!IsWindow(hwnd)) return;
  }
  ShowWindow(window->Hwnd(), IsIconic(window->Hwnd()) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window->Hwnd());
}

IxoSyncSetupWindow* CurrentSyncSetupWindow() {
  return g_current && g_current->Hwnd() ? g_current : nullptr;
}

void CloseSyncSetupWindow() {
  if (IxoSyncSetupWindow* window = CurrentSyncSetupWindow()) window->ForceClose();
}

void OnSyncSetupProfileCreated(const std::string& name, const std::string& profile_id) {
  // An answer that arrives after the window has closed is dropped.
  if (IxoSyncSetupWindow* window = CurrentSyncSetupWindow()) {
    window->OnProfileCreated(name, profile_id);
  }
}

}  // namespace ixo_client
