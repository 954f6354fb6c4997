/*
 * Forwards the client's requests about peeks, reader panels and sidecars to one registry, core_,
 * and answers what that registry and the reader bridge ask back about shells, posting and replies.
 * Arriving engine windows enter through AttachSurface, which wraps them in a panel and registers
 * it; ReleaseSurfaceWindow and TakeSurfacesOver take them out again. Work that has to wait is
 * queued by a Post method and picked up when the host's message comes back through the matching
 * Run or Refresh method. Bind has to come first: until then core_ and host_ are null, and calls
 * that rely on them return false, 0, null or nothing.
 */
#include "ixo_surface_service.h"

#include <cstring>

#include "ixo_engine_pixels.h"
#include "ixo_engine_window_cache.h"
#include "ixo_hosted_shell.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_peek_panel.h"
#include "ixo_reader_document.h"
#include "ixo_reader_panel.h"
#include "ixo_surface_shell.h"
#include "ixo_toast.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

// Surfaces keep their close reason by pointer: only these literals reach them.
const char* ReasonLiteral(const std::string& reason) {
  // Static storage keeps these pointers valid for the whole run, while the characters of the
  // caller's std::string may be gone by the time a surface's reason is read.
  static const char* const kReasons[] = {"closed", "replaced", "opener_closed", "opened_as_split",
                                         "opened_as_tab"};
  for (const char* known : kReasons) {
    // The comparison is by content, but the array's own pointer goes back: a string holding
    // "replaced" yields the second literal, never reason.c_str().
    if (reason == known) return known;
  }
  // Text outside the list, the empty string included, counts as a plain close, so the result is
  // never null.
  return "closed";
}

// Turns the plain int of the service interface into the enum. 0 to 3 pass as they are; -1 or 4
// becomes kAny instead of being cast.
SidebarSurface KindOf(int kind) {
  return kind >= 0 && kind <= 3 ? static_cast<SidebarSurface>(kind) : SidebarSurface::kAny;
}

}  // namespace

IxoSurfaceService::IxoSurfaceService() = default;

// The panels go first: they give their engine windows back to the desktop.
IxoSurfaceService::~IxoSurfaceService() { core_.reset(); }

// Cache and host are borrowed and must stay alive while the service uses them. A second call
// replaces core_, and with it the registry of the surfaces known so far.
void IxoSurfaceService::Bind(EngineWindowCache* cache, IxoSurfaceCoordinatorService::Host* host) {
  cache_ = cache;
  host_ = host;
  core_ = std::make_unique<IxoSurfaceCoordinator>(cache, this);
  // SetFramework may have run before core_ existed. Handing over the remembered pointer here makes
  // either order of the two calls work.
  core_->SetFramework(framework_);
  // Reader tabs the companion opened are panelled only while their view is wanted.
  core_->SetReaderActivity(
      [this](TabId tab) { return reader_.IsActive(tab) || reader_.OpenPending(tab); });
}

// The pointer is kept as well as forwarded, since new panels, favicon lookups and companion
// messages use it directly.
void IxoSurfaceService::SetFramework(ixo_framework::IxoFramework* framework) {
  framework_ = framework;
  if (core_) core_->SetFramework(framework);
}

size_t IxoSurfaceService::SurfaceCount() const { return core_ ? core_->size() : 0; }

bool IxoSurfaceService::HasOpenPeek() const { return core_ && core_->AnyPeekOpen(); }

bool IxoSurfaceService::PeekTakesSideButton(HWND window, POINT point) {
  return core_ && core_->PeekTakesSideButton(window, point);
}

// The tab number is ignored: PostExpandSurface posts 0 and leaves the ids in expandQueue_. One
// message drains the whole queue, so after two posts the first message opens both surfaces and the
// second finds nothing to do.
void IxoSurfaceService::RunDeferredForTab(int32_t) {
  std::deque<WindowId> ids;
  // Swapping first keeps the loop off the member: an id posted while a surface opens lands in the
  // emptied queue and waits for its own message, and the running iteration is not disturbed.
  ids.swap(expandQueue_);
  for (WindowId id : ids) {
    if (core_) core_->OpenExpandedSurface(id);
  }
}

// Closes the surfaces that PostCloseSurface queued. The same swap applies, so a close posted from
// inside CloseSurfaceNow waits for the next message.
void IxoSurfaceService::RefreshTabSurface(int32_t) {
  std::deque<WindowId> ids;
  ids.swap(closeQueue_);
  for (WindowId id : ids) {
    if (core_) core_->CloseSurfaceNow(id);
  }
}

// No queue of this object is involved: the registry holds this deferred work itself and asks for
// the call through PostRunDeferred.
void IxoSurfaceService::RunDeferredCloses() {
  if (core_) core_->RunDeferred();
}

bool IxoSurfaceService::DismissPeeksForShell(HWND root, HWND window, POINT point) {
  if (!core_) return false;
  // Without a pressed window the shell alone is given: every peek over it goes.
  return window ? core_->DismissPeeksForShell(root, window, &point)
                : core_->DismissPeeksForShell(root, nullptr, nullptr);
}

bool IxoSurfaceService::HasPeekToDismiss(HWND root) const {
  return core_ && core_->HasPeekToDismiss(root);
}

void IxoSurfaceService::ActivatePaneUnderPress(HWND window) {
  if (core_) core_->ActivatePaneUnderPress(window);
}

void IxoSurfaceService::FocusSidecarUnderPress(HWND window) {
  if (core_) core_->FocusSidecarUnderPress(window);
}

void IxoSurfaceService::OnReaderArticle(int64_t id, const std::string& json) {
  AnswerReaderRequest(id, json);
}

// Only ever opens: if the tab's reader is already active, the request is logged and changes
// nothing.
void IxoSurfaceService::OnReaderContextMenu(WindowId window, TabId tab) {
  LOG(INFO) << "[IxoClient] context menu reader win=" << window << " tab=" << tab;
  if (!reader_.IsActive(tab)) reader_.OpenReaderView(tab, "context_menu");
}

// Common end of OnReaderArticle and DeliverReaderResult. The host is asked first whether the
// request still waits and in which form it wants the answer; a result with no waiting request is
// logged and dropped.
void IxoSurfaceService::AnswerReaderRequest(int64_t request, const std::string& json) {
  bool document = false;
  bool includeHtml = true;
  if (!host_ || !host_->PendingCallFlags(request, &document, &includeHtml)) {
    LOG(INFO) << "[IxoClient] reader article " << request << " has no waiting reader request";
    return;
  }
  host_->CompletePendingReply(request, ReaderAnswerJson(json.c_str(), document, includeHtml));
}

void IxoSurfaceService::SplitFromSurface(int64_t id, const std::string& text) {
  if (core_) core_->QueueSplitFromSurface(id, text);
}

void IxoSurfaceService::SetPeekPanelSize(const std::string& size) {
  // The namespace qualifier is needed: an unqualified call would find this member first and
  // recurse without end.
  ixo_client::SetPeekPanelSize(size);
}

void IxoSurfaceService::RepositionPeeks() {
  if (core_) core_->RepositionPeeks();
}

// Both out pointers are optional. On false neither is written, so the result has to be tested
// before they are read.
bool IxoSurfaceService::SurfaceOpener(WindowId window, WindowId* opener, TabId* opener_tab) const {
  IxoSurface* surface = core_ ? core_->FindSurface(window) : nullptr;
  if (!surface) return false;
  if (opener) *opener = surface->OriginWindow();
  if (opener_tab) *opener_tab = surface->OriginTab();
  return true;
}

// Builds the panel for an arrived engine window and gives it to the registry, which owns it from
// then on. False means no panel was made: before Bind, for an id of 0 or less, and for kinds other
// than peek and reader panel.
bool IxoSurfaceService::AttachSurface(uint8_t kind, WindowId window, HWND handle, WindowId opener,
                                      TabId opener_tab, HWND opener_shell) {
  if (!core_ || window <= 0) return false;
  if (kind == ixo_framework::kPeek) {
    // A new peek replaces the tab's old one.
    core_->DeferCloseSurfacesForOrigin(opener_tab, SidebarSurface::kPeek, "replaced", false);
    // Registration comes after the request to close the old peek. The other way round, the new
    // peek would already be a peek of this origin tab when that request looks for them.
    core_->Register(std::make_unique<IxoPeekPanel>(window, handle, opener, opener_tab,
                                                   ShellOf(opener_shell), framework_, cache_,
                                                   core_.get()));
    return true;
  }
  if (kind == ixo_framework::kReaderPanel) {
    // The panel becomes a sidecar only if the registry is waiting for one from this very tab:
    // opener 42 with pending origin 42 gives true. The test for a positive tab keeps an absent
    // opener, 0, from matching a pending origin of 0.
    const bool sidecar = opener_tab > 0 && core_->pending_sidecar_origin() == opener_tab;
    core_->Register(std::make_unique<IxoReaderPanel>(window, handle, opener, opener_tab,
                                                     ShellOf(opener_shell), framework_, cache_,
                                                     core_.get(), sidecar));
    return true;
  }
  return false;
}

// The cast yields null both for an unknown window and for a surface of another kind, so false
// covers either case and leaves the outputs alone.
bool IxoSurfaceService::PeekCloseFacts(WindowId window, std::string* reason,
                                       uint64_t* opened_tick) const {
  auto* peek = dynamic_cast<IxoPeekPanel*>(core_ ? core_->FindSurface(window) : nullptr);
  if (!peek) return false;
  // A null reason has to become an empty string here, because assigning a null char pointer to
  // std::string is undefined.
  if (reason) *reason = peek->close_reason() ? peek->close_reason() : "";
  if (opened_tick) *opened_tick = peek->opened_at();
  return true;
}

// Takes the surface out of the registry and reports from its record whether the origin should be
// activated again. For a window that is not registered, reselect stays untouched.
bool IxoSurfaceService::ReleaseSurfaceWindow(WindowId window, bool* reselect) {
  std::optional<SurfaceRecord> record = core_ ? core_->Unregister(window) : std::nullopt;
  if (!record) return false;
  if (reselect) *reselect = record->activateOriginOnClose;
  return true;
}

// Empties the registry of everything over one opener and hands the ids to the caller, who from
// then on has the only list of them.
std::vector<WindowId> IxoSurfaceService::TakeSurfacesOver(WindowId opener) {
  std::vector<WindowId> ids;
  if (!core_) return ids;
  // The ids are collected before the first Unregister, so no surface pointer is read once its
  // record has left the registry.
  for (IxoSurface* surface : core_->SurfacesOfWindow(opener)) ids.push_back(surface->Id());
  for (WindowId id : ids) core_->Unregister(id);
  core_->ForgetWindow(opener);
  return ids;
}

bool IxoSurfaceService::OnSurfaceWindowChanged(WindowId window, WindowId* peek_opener) {
  IxoSurface* surface = core_ ? core_->FindSurface(window) : nullptr;
  if (!surface) return false;
  // Kind and origin are read before OnWindowChanged runs, so the answer does not depend on the
  // surface still being there afterwards. For a surface that is not a peek, peek_opener becomes 0.
  const bool peek = surface->Kind() == SidebarSurface::kPeek;
  const WindowId origin = surface->OriginWindow();
  surface->OnWindowChanged(window);
  if (peek_opener) *peek_opener = peek ? origin : 0;
  return true;
}

void IxoSurfaceService::ReconcileWindowSurfaces(WindowId window) {
  if (core_) core_->SyncWindowSurfaces(window);
}

void IxoSurfaceService::ForgetClosedTab(TabId tab) {
  reader_.ForgetTab(tab);
  if (core_) core_->ForgetTab(tab);
}

// The engine's per-window flag: set on a surface window, it closes that
// surface; anything else goes on to the shell window.
bool IxoSurfaceService::OnSurfaceBusy(WindowId window, int32_t value) {
  // Only the low byte of the value counts: 0x100 reads as cleared, 0x101 as set.
  return core_ && core_->OnWindowFlag(window, (value & 0xFF) != 0);
}

void IxoSurfaceService::NoteContentLayoutChanged(int64_t shell_id) {
  if (core_) core_->NoteContentLayoutChanged(shell_id);
}

void IxoSurfaceService::CloseSurfacesForOrigin(TabId tab, int kind, const std::string& reason,
                                               bool flag) {
  // Both arguments are normalised here, so the registry gets a kind it can use and a reason whose
  // pointer lasts.
  if (core_) core_->CloseSurfacesForOrigin(tab, KindOf(kind), ReasonLiteral(reason), flag);
}

bool IxoSurfaceService::ClosePeekOnPaneNavigation(WindowId window, TabId pane_tab) {
  return core_ && core_->BackForwardOnPane(window, pane_tab);
}

bool IxoSurfaceService::TabFavicon(TabId tab, std::vector<uint8_t>* pixels, int32_t* width,
                                   int32_t* height) {
  if (!pixels || !width || !height) return false;
  // The outputs are emptied before the first lookup, and the sizes are filled in only after the
  // copy succeeded, so a failure from here on leaves both sizes at 0.
  pixels->clear();
  *width = 0;
  *height = 0;
  WindowId window = 0;
  TabId page_tab = 0;
  // The icon belongs to the page the surface shows, which for a peek is not the origin tab that
  // was passed in. A surface that has no page tab yet fails here.
  if (!framework_ || !SurfacePage(tab, &window, &page_tab) || page_tab < 1) return false;
  int32_t w = 0;
  int32_t h = 0;
  const uint32_t* data = framework_->GetTabFaviconPixels(window, page_tab, &w, &h);
  // Sizes are checked (positive, capped, in size_t) before anything is copied.
  if (!CopyEnginePixels(data, w, h, pixels)) return false;
  *width = w;
  *height = h;
  return true;
}

// Either lookup is enough to count as having a surface. The result tells whether there was
// something to close at the time of the call.
bool IxoSurfaceService::CloseSurfacesOfTab(TabId tab) {
  if (!core_ || (!core_->FindSurfaceForTab(tab, SidebarSurface::kAny) &&
                 !core_->FindSurfaceForTab(tab, SidebarSurface::kSidecar))) {
    return false;
  }
  CloseSurfacesForOrigin(tab, 0, "closed", true);
  return true;
}

bool IxoSurfaceService::ClosePeekOverPane(WindowId browser, TabId tab) {
  return ClosePeekOnPaneNavigation(browser, tab);
}

void IxoSurfaceService::RaiseReaderPanels(int64_t shell_id) {
  if (core_) core_->RaiseReaderPanels(shell_id);
}

// Example: over origin window 3 and tab 42, a reader in window 7 gives 3 and 42, while a peek in
// window 7 whose own tab is 9 gives 7 and 9.
bool IxoSurfaceService::SurfacePage(TabId origin_tab, WindowId* window, TabId* tab) const {
  IxoSurface* surface = core_ ? core_->FindSurfaceForTab(origin_tab, SidebarSurface::kAny) : nullptr;
  if (!surface) return false;
  // A reader shows its origin's article; a peek its own page.
  const bool reader = surface->Kind() == SidebarSurface::kReader;
  if (window) *window = reader ? surface->OriginWindow() : surface->Id();
  if (tab) *tab = reader ? origin_tab : surface->PanelTab();
  return true;
}

WindowId IxoSurfaceService::FocusedPeek(HWND root, HWND focus) const {
  WindowId found = 0;
  if (!core_ || !root || !focus) return 0;
  core_->ForEachSurface([&](IxoSurface* surface) {
    HWND own = surface->Hwnd();
    if (surface->Kind() != SidebarSurface::kPeek || !own || !IsWindowVisible(own)) return;
    // The focus may sit in a window nested inside the peek, hence ContainsWindow rather than a
    // comparison of handles. A peek under another top-level window is passed over.
    if (GetAncestor(own, GA_ROOT) == root && surface->ContainsWindow(focus)) found = surface->Id();
  });
  return found;
}

std::map<TabId, int32_t> IxoSurfaceService::SurfaceKindsByTab(WindowId window) const {
  return core_ ? core_->SurfaceKindsByTab(window) : std::map<TabId, int32_t>{};
}

// The active tab's surface is the peek shown for it; the visible surface is
// the sidecar beside it.
int64_t IxoSurfaceService::ActiveSurfaceId(WindowId window) const {
  return core_ ? core_->VisiblePeekOfWindow(window) : 0;
}

void* IxoSurfaceService::ActiveSurfaceContent(WindowId window) const {
  return core_ ? core_->VisiblePeekContentWindow(window) : nullptr;
}

int64_t IxoSurfaceService::VisibleSurfaceId(WindowId window) const {
  return core_ ? core_->VisibleSidecarOfWindow(window) : 0;
}

HWND IxoSurfaceService::VisibleSurfaceHwnd(WindowId window) const {
  return core_ ? core_->VisibleSidecarContentWindow(window) : nullptr;
}

std::vector<int64_t> IxoSurfaceService::SurfacesOfWindow(WindowId window) const {
  std::vector<int64_t> ids;
  if (!core_) return ids;
  for (IxoSurface* surface : core_->SurfacesOfWindow(window)) ids.push_back(surface->Id());
  return ids;
}

bool IxoSurfaceService::HandleExtensionMessage(int64_t reply, const std::string& sender,
                                               const std::string& type,
                                               const std::string& payload) {
  // The registry gets the first look, and a message it takes never reaches the reader bridge.
  // Before Bind the bridge alone answers.
  if (core_ && core_->HandleExtensionMessage(reply, sender, type, payload)) return true;
  return reader_.HandleMessage(reply, sender, type, payload);
}

void IxoSurfaceService::ToggleSidecarPane(TabId tab) {
  if (core_) core_->ToggleSidecarPane(tab);
}

// Gives the handle of the sidecar panel itself, whereas VisibleSurfaceHwnd asks the registry for
// the content window.
HWND IxoSurfaceService::VisiblePanelHwndFor(WindowId browser) {
  IxoSurface* sidecar = core_ ? core_->FindSurface(core_->VisibleSidecarOfWindow(browser)) : nullptr;
  return sidecar ? sidecar->Hwnd() : nullptr;
}

WindowId IxoSurfaceService::VisiblePanelWindowFor(WindowId browser) {
  return core_ ? core_->VisibleSidecarOfWindow(browser) : 0;
}

WindowId IxoSurfaceService::FocusedSurfaceWindow(WindowId browser) {
  return core_ ? core_->VisiblePeekOfWindow(browser) : 0;
}

HWND IxoSurfaceService::FocusedSurfaceHwnd(WindowId browser) {
  IxoSurface* peek = core_ ? core_->FindSurface(core_->VisiblePeekOfWindow(browser)) : nullptr;
  return peek ? peek->Hwnd() : nullptr;
}

// The list must not be null. It is cleared even before Bind, so ids from an earlier call never
// remain in it.
void IxoSurfaceService::SurfaceWindowsOf(WindowId browser, std::vector<WindowId>* out) {
  out->clear();
  if (!core_) return;
  for (IxoSurface* surface : core_->SurfacesOfWindow(browser)) out->push_back(surface->Id());
}

bool IxoSurfaceService::DismissSurface(WindowId surface) {
  IxoSurface* found = core_ ? core_->FindSurface(surface) : nullptr;
  if (!found) return false;
  // The reason is noted first, because the surface may be gone once CloseSurfaceNow returns. A
  // literal is passed since only its pointer is kept.
  found->NoteCloseReason("closed");
  core_->CloseSurfaceNow(surface);
  return true;
}

// Every call first drops the adapters of destroyed windows, even when no window is given. Panels
// share ownership of their adapter, so one that is dropped here lives on as long as a panel still
// holds it.
std::shared_ptr<IxoSurfaceShell> IxoSurfaceService::ShellOf(HWND window) {
  for (auto it = shells_.begin(); it != shells_.end();) {
    it = IsWindow(it->first) ? std::next(it) : shells_.erase(it);
  }
  if (!window) return nullptr;
  // The index operator inserts an empty entry for a new window, and the reference lets the next
  // line fill that entry in place.
  std::shared_ptr<IxoSurfaceShell>& shell = shells_[window];
  if (!shell) shell = MakeShellWindowSurfaceShell(window);
  return shell;
}

// The raw pointer stays valid through the reference kept in shells_. A later ShellOf call can drop
// that once the window is destroyed, so the pointer is for immediate use.
IxoSurfaceShell* IxoSurfaceService::ShellForTab(TabId tab) {
  IxoHostedShell* hosted = host_ ? host_->ShellForTab(tab) : nullptr;
  HWND window = hosted ? hosted->window_handle() : nullptr;
  return window ? ShellOf(window).get() : nullptr;
}

void IxoSurfaceService::RefreshShellOfTab(TabId tab) {
  if (host_) host_->InvalidateShellForTab(tab);
}

int64_t IxoSurfaceService::SlotOfWindow(WindowId window) {
  return host_ ? host_->ShellIdForWindow(window) : 0;
}

// The id is queued before the message is posted, so the handler is sure to find it. With no host
// the id stays queued until some later message drains it.
void IxoSurfaceService::PostExpandSurface(WindowId id) {
  expandQueue_.push_back(id);
  if (host_) host_->PostRunDeferredForTab(0);
}

void IxoSurfaceService::PostCloseSurface(WindowId id) {
  closeQueue_.push_back(id);
  if (host_) host_->PostRefreshTabSurface(0);
}

void IxoSurfaceService::PostRunDeferred() {
  if (host_) host_->PostRunDeferredCloses();
}

bool IxoSurfaceService::SendToCompanion(const std::string& type, const std::string& json) {
  return framework_ && framework_->SendToExtension(type.c_str(), json.c_str());
}

void IxoSurfaceService::ReplyToCompanion(int64_t reply, const std::string& json) {
  // A reply id of 0 stands for no reply, and nothing is sent for it.
  if (framework_ && reply) framework_->ReplyToExtension(reply, json.c_str());
}

WindowId IxoSurfaceService::PresentedWindowOfTab(TabId tab) {
  IxoSurfaceShell* shell = ShellForTab(tab);
  return shell ? shell->ActiveWindowId() : 0;
}

void IxoSurfaceService::PanelReaderSurface(TabId tab) {
  if (core_) core_->PanelReaderSurface(tab);
}

void IxoSurfaceService::CloseReaderSurfaces(TabId tab) {
  if (core_) core_->CloseReaderSurfaces(tab);
}

// The bridge keeps what the preferences stored.
void IxoSurfaceService::SaveReaderStyle(const ReaderSettings& style) {
  if (host_) reader_.ApplyStyle(host_->SetReaderSettings(style));
}

// Does nothing when the tab has no shell or the shell's window is gone.
void IxoSurfaceService::ShowReaderToast(TabId tab, const char* text_key) {
  IxoSurfaceShell* shell = ShellForTab(tab);
  HWND window = shell ? shell->Window() : nullptr;
  // A refusal landing once the window went behind the sign-in gate tells no
  // one: the topmost toast would stand alone over the gate.
  if (!window || !IsWindowVisible(window)) return;
  IxoPalette palette;
  SurfaceShellPalette(shell, &palette);
  ShowToast(window, &palette, I18nString(text_key), L"", 3000);
}

void IxoSurfaceService::Track(const char* module, const char* event, base::DictValue properties) {
  if (host_) host_->Track(module, event, std::move(properties));
}

void IxoSurfaceService::DeliverReaderResult(int request, const std::string& json) {
  AnswerReaderRequest(request, json);
}

}  // namespace ixo_client
