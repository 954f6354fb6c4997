// The shell windows' Space operations and commands: one-line forwards to the
// coordinator and its Space manager. And the hosts of the controllers behind
// the shell windows' edits (tab clearing, Space undo, saved rows), answered
// over the coordinator's public side.
#include "ixo_coordinator_shell_hosts.h"

#include "ixo_analytics_properties.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_shell_sources.h"
#include "ixo_library_spaces_editing.h"
#include "ixo_shell_window.h"
#include "ixo_logging.h"
#include "ixo_space_manager.h"

namespace ixo_client {

void StoppedSlotLog::Note(const char* slot) {
  // The second member of insert's result is true only when the value was not yet in the set. Three
  // calls for one slot thus give one warning, and a slot that is asked for on each repaint does
  // not flood the log.
  if (logged_.insert(slot).second) {
    LOG(WARNING) << "[IxoClient] " << slot << ": not available in this build";
  }
}

// --- Space operations ------------------------------------------------------------

namespace {

// The manager can be null, so each user below tests it and has its own fallback. It is fetched
// anew per call and not cached, which lets these objects exist before the manager does.
IxoSpaceManager* Manager(IxoCoordinator& c) { return c.services().space_manager().manager(); }

}  // namespace

std::vector<SpaceSummary> IxoCoordinatorSpaceOperations::AllSpaces() {
  return c_.windows().AllSpaces();
}

void IxoCoordinatorSpaceOperations::SwitchWindowToSpace(int64_t shell,
                                                        const std::string& space_id) {
  c_.windows().SwitchWindowToSpace(shell, space_id);
}

void IxoCoordinatorSpaceOperations::CreateNumberedSpace(int64_t shell, bool with_new_profile) {
  c_.windows().CreateNumberedSpace(shell, with_new_profile);
}

void IxoCoordinatorSpaceOperations::OpenIncognitoSpace(int64_t shell) {
  c_.windows().OpenIncognitoSpace(shell);
}

void IxoCoordinatorSpaceOperations::CloseIncognitoSpace(const std::string& space_id) {
  c_.windows().CloseIncognitoSpace(space_id);
}

void IxoCoordinatorSpaceOperations::NoteSpaceShownInWindow(const std::string& space_id,
                                                           WindowId window) {
  c_.spaces().NoteSpaceShownInWindow(space_id, window);
}

void IxoCoordinatorSpaceOperations::NoteActiveSpaceAndCapture(const std::string& space_id) {
  c_.spaces().NoteActiveSpaceAndCapture(space_id);
}

// Takes the closing windows and the one in front. TakeBackWindowClose has the same two parameters
// and reverses the record, so pass it the same values.
void IxoCoordinatorSpaceOperations::RecordWindowClose(const std::vector<WindowId>& windows,
                                                      WindowId front) {
  c_.window_hosting().RecordWindowClose(windows, front);
}

void IxoCoordinatorSpaceOperations::TakeBackWindowClose(const std::vector<WindowId>& windows,
                                                        WindowId front) {
  c_.window_hosting().TakeBackWindowClose(windows, front);
}

void IxoCoordinatorSpaceOperations::MoveSpace(const std::string& space_id, int index) {
  c_.spaces().MoveSpace(space_id, index);
}

IxoPalette IxoCoordinatorSpaceOperations::PaletteForWindow(int64_t shell) {
  IxoSpaceManager* m = Manager(c_);
  // Copies the palette out of the manager, so the caller holds no pointer that a later theme
  // change could alter. Without a manager the palette of the preferences stands in, and a window
  // can be painted early.
  return m ? *m->PaletteForWindow(shell) : c_.preferences().Palette();
}

IxoPalette IxoCoordinatorSpaceOperations::PaletteForSpace(const std::string& space_id) {
  IxoSpaceManager* m = Manager(c_);
  // Uses the same fallback as PaletteForWindow but is keyed by Space, which also serves a Space
  // that no window shows.
  return m ? *m->PaletteForSpace(space_id) : c_.preferences().Palette();
}

std::string IxoCoordinatorSpaceOperations::SpaceColor(const std::string& space_id) {
  IxoSpaceManager* m = Manager(c_);
  // The Space is looked up first, so an unknown id gives an empty string and not whatever theme
  // the manager would name for it. No manager gives the same empty string.
  return m && m->FindSpace(space_id) ? m->SpaceThemeId(space_id) : std::string();
}

void IxoCoordinatorSpaceOperations::SetSpaceColor(const std::string& space_id,
                                                  const std::string& color) {
  // Without a manager the color is dropped; nothing is queued for the time when one exists.
  if (IxoSpaceManager* m = Manager(c_)) m->SetSpaceThemeId(space_id, color);
}

int IxoCoordinatorSpaceOperations::SpaceSaturation(const std::string& space_id) {
  IxoSpaceManager* m = Manager(c_);
  // -1 lies outside the percentages, so callers can tell "no manager" from a real saturation of 0.
  return m ? m->SaturationPercent(space_id) : -1;
}

void IxoCoordinatorSpaceOperations::SetSpaceSaturation(const std::string& space_id, int percent) {
  if (IxoSpaceManager* m = Manager(c_)) m->SetSpaceSaturation(space_id, percent);
}

std::optional<SpaceTheme> IxoCoordinatorSpaceOperations::SpaceCustomPalette(
    const std::string& space_id) {
  IxoSpaceManager* m = Manager(c_);
  // An empty optional comes back without a manager as well, so it does not prove that the Space
  // has no palette of its own.
  return m ? m->SpaceThemeOf(space_id) : std::nullopt;
}

void IxoCoordinatorSpaceOperations::SetSpaceCustomPalette(const std::string& space_id,
                                                          const SpaceTheme& parameters) {
  if (IxoSpaceManager* m = Manager(c_)) m->SetSpaceTheme(space_id, parameters);
}

void IxoCoordinatorSpaceOperations::PreviewSpaceTheme(const std::string& space_id,
                                                      const SpaceTheme& parameters) {
  // Uses a separate manager call from SetSpaceCustomPalette, so trying out a theme and setting it
  // stay distinct. Callers that want to set the theme must use the other method.
  if (IxoSpaceManager* m = Manager(c_)) m->PreviewSpaceTheme(space_id, parameters);
}

std::vector<SpaceTheme> IxoCoordinatorSpaceOperations::SavedThemePalettes() {
  IxoSpaceManager* m = Manager(c_);
  return m ? m->SavedThemePalettes() : std::vector<SpaceTheme>();
}

void IxoCoordinatorSpaceOperations::SetSavedThemePalettes(const std::vector<SpaceTheme>& list) {
  if (IxoSpaceManager* m = Manager(c_)) m->SetSavedThemePalettes(list);
}

bool IxoCoordinatorSpaceOperations::RenameSpace(const std::string& space_id,
                                                const std::string& name) {
  IxoSpaceManager* m = Manager(c_);
  // The null test comes first and stops the expression, so a missing manager reads as a failed
  // rename.
  return m && m->RenameSpace(space_id, name);
}

bool IxoCoordinatorSpaceOperations::DeleteSpace(const std::string& space_id) {
  // Goes through the undo controller and not the manager, so that the deletion can be taken back.
  // Do not shorten this route to a direct manager call.
  return c_.space_undo().DeleteSpace(space_id);
}

std::string IxoCoordinatorSpaceOperations::DefaultSpaceId() {
  return c_.services().space_manager().DefaultSpaceId();
}

bool IxoCoordinatorSpaceOperations::CanDeleteSpace(const std::string& space_id) {
  return c_.services().space_manager().CanDeleteSpace(space_id);
}

bool IxoCoordinatorSpaceOperations::RebindSpaceToProfile(const std::string& space_id,
                                                         const std::string& profile_id) {
  return c_.spaces().RebindSpaceToProfile(space_id, profile_id);
}

bool IxoCoordinatorSpaceOperations::DeleteProfile(const std::string& profile_id) {
  return c_.profiles_host().DeleteProfile(profile_id);
}

void IxoCoordinatorSpaceOperations::OpenSettingsAtSection(const std::string& section) {
  c_.windows().OpenSettingsAtSection(section);
}

void IxoCoordinatorSpaceOperations::SetSpaceIcon(const std::string& space_id,
                                                 const std::string& icon) {
  if (IxoSpaceManager* m = Manager(c_)) m->SetSpaceIcon(space_id, icon);
}

std::vector<std::string> IxoCoordinatorSpaceOperations::ProfileLines() {
  return c_.services().profiles().ProfileLines();
}

void IxoCoordinatorSpaceOperations::CreateProfileForWindow(int64_t shell,
                                                           const std::string& name) {
  c_.windows().CreateProfileForWindow(shell, name);
}

std::string IxoCoordinatorSpaceOperations::CreateSpaceAndSwitch(int64_t shell,
                                                                const NewSpaceFields& fields,
                                                                const char* surface) {
  return c_.windows().CreateSpaceAndSwitch(shell, fields, surface);
}

std::string IxoCoordinatorSpaceOperations::CreateSpaceInBackground(int64_t shell,
                                                                   const NewSpaceFields& fields,
                                                                   const char* surface) {
  return c_.windows().CreateSpaceInBackground(shell, fields, surface);
}

// --- Shell commands --------------------------------------------------------------

void IxoCoordinatorShellCommands::NewWindowFromSlot(int64_t shell) {
  c_.windows().NewWindowFromSlot(shell);
}

void IxoCoordinatorShellCommands::RevealEngineWindow(WindowId window) {
  c_.windows().RevealEngineWindow(window);
}

IxoKeyboardHookAccess* IxoCoordinatorShellCommands::CancelLoneAlt() { return c_.CancelLoneAlt(); }

void IxoCoordinatorShellCommands::NoteSpaceSwitched() {
  // The Spaces of the strip; those the sync hides are not counted.
  c_.TrackDict("spaces", "space_switched",
               AnalyticsTotalSpacesProps(
                   static_cast<int>(c_.services().space_manager().SpaceIds().size())));
}

void IxoCoordinatorShellCommands::OpenImportWindow(HWND) {
  // The owner window is ignored, so the import window opens without regard to the window that
  // asked for it.
  c_.import_controller().import().OpenImportWindow();
}

void IxoCoordinatorShellCommands::OpenBrowserMigration(HWND) {
  // A migration object may not be attached, and then the command does nothing.
  // CanStartArcMigration tests the same pointer, so menus can ask it before offering the command.
  if (IxoCoordinatorArcMigration* migration = c_.import_controller().attached_migration()) {
    migration->OpenArcMigration();
  }
}

bool IxoCoordinatorShellCommands::IsArcMigrationRunning() {
  // Asks migration() and not attached_migration(), so no null test is needed and an answer exists
  // even when nothing is attached.
  return c_.import_controller().migration().IsRunning();
}

bool IxoCoordinatorShellCommands::CanStartArcMigration() {
  IxoCoordinatorArcMigration* migration = c_.import_controller().attached_migration();
  return migration && migration->CanOfferArcMigration();
}

bool IxoCoordinatorShellCommands::CanClearTabs(WindowId window) {
  return c_.tab_clearing().CanClearTabs(window);
}

void IxoCoordinatorShellCommands::ClearAllTabs(WindowId window) {
  // The false marks this as a new action by the user and not the replay of an undo step. Passing
  // true from here would misreport where the edit came from.
  c_.tab_clearing().ClearAllTabs(window, /*from_undo_redo=*/false);
}

bool IxoCoordinatorShellCommands::CanUndo(int64_t shell) {
  // The undo controller is asked by engine window while the shell knows its own id, so the id is
  // translated first. The other undo and redo methods here do the same, and the translation is
  // made on each call because it is not stored.
  return c_.space_undo().CanUndo(c_.windows().EngineWindowOfShell(shell));
}

bool IxoCoordinatorShellCommands::CanRedo(int64_t shell) {
  return c_.space_undo().CanRedo(c_.windows().EngineWindowOfShell(shell));
}

void IxoCoordinatorShellCommands::Undo(int64_t shell) {
  c_.space_undo().Undo(c_.windows().EngineWindowOfShell(shell));
}

void IxoCoordinatorShellCommands::Redo(int64_t shell) {
  c_.space_undo().Redo(c_.windows().EngineWindowOfShell(shell));
}

void IxoCoordinatorShellCommands::CloseTabs(WindowId window, const std::vector<TabId>& tabs) {
  // As with ClearAllTabs, false says that the close comes from the user and not from the undo
  // history.
  c_.tab_clearing().CloseTabs(window, tabs, /*from_undo_redo=*/false);
}

bool IxoCoordinatorShellCommands::OpenTabInSpaceWithUndo(WindowId window, TabId tab) {
  // Despite the name, the call made here is the one that records an opened tab for undo, so it
  // takes the id of an existing tab.
  return c_.space_undo().RecordOpenedTab(window, tab);
}

void IxoCoordinatorShellCommands::ClosedTabReopened(WindowId window,
                                                    const std::vector<TabId>& before) {
  // A close that has been reversed by reopening must not stay on the undo history, or undo would
  // bring the same tab back twice. The caller supplies the tab list from before the reopening.
  c_.tab_clearing().ForgetReopenedTabClose(window, before);
}

bool IxoCoordinatorShellCommands::IsImportRunning() {
  return c_.import_controller().import().IsImportBusy();
}

std::pair<int, int> IxoCoordinatorShellCommands::UndoRedoCounts(int64_t shell) {
  return c_.space_undo().Depths(c_.windows().EngineWindowOfShell(shell));
}

std::wstring IxoCoordinatorShellCommands::UndoRedoMenuLabel(int64_t shell, bool redo) {
  return c_.space_undo().MenuLabel(c_.windows().EngineWindowOfShell(shell), redo);
}

std::vector<std::string> IxoCoordinatorShellCommands::UndoRedoLabels(int64_t shell, bool redo) {
  return c_.space_undo().Labels(c_.windows().EngineWindowOfShell(shell), redo);
}

void IxoCoordinatorShellCommands::TrackDict(const std::string& module, const std::string& event,
                                            base::DictValue properties) {
  c_.TrackDict(module, event, std::move(properties));
}

void IxoCoordinatorShellCommands::OpenSettings() { c_.windows().OpenSettingsWindow(); }

void IxoCoordinatorShellCommands::QuitForExit() { c_.window_lifecycle().QuitForExit(); }

int32_t IxoCoordinatorShellCommands::DisplayIdentity(std::string* name, std::string* email) {
  // The interface wants an integer, so success is 1 and failure is 0.
  return c_.services().account().DisplayIdentity(name, email) ? 1 : 0;
}

// False does not mean signed in: mode 0, which is neither guest nor account, also gives false.
// HasUserAccount is the test that tells 0 from the other two.
bool IxoCoordinatorShellCommands::IsGuestMode() { return c_.access_mode() == 1; }

bool IxoCoordinatorShellCommands::HasFeedbackIdentity() {
  const IxoAccountAccess& account = c_.services().account();
  // A signed-in user settles the question at once. Otherwise the null argument asks only whether a
  // feedback account exists, without fetching it.
  return account.IsSignedIn() || account.FeedbackAccount(nullptr);
}

std::vector<uint8_t> IxoCoordinatorShellCommands::Avatar(int size) {
  return c_.services().account().Avatar(size);
}

void IxoCoordinatorShellCommands::RequestSignIn() { c_.services().account().RequestSignIn(); }

void IxoCoordinatorShellCommands::OpenUrlRules(HWND owner) { c_.OpenUrlRules(owner); }

void IxoCoordinatorShellCommands::RequestAbout(HWND owner) { c_.RequestAbout(owner); }

void IxoCoordinatorShellCommands::OpenFeedbackForWindow(int64_t shell,
                                                        const std::string& prefill) {
  const IxoHostedShell* owner = c_.shell_table().Resolve(shell);
  // A shell id that no longer resolves gives a null owner, so the feedback window still opens,
  // just without a parent.
  c_.services().feedback_window().Open(prefill, owner ? owner->window_handle() : nullptr);
}

int64_t IxoCoordinatorShellCommands::ShellWindowAtPoint(POINT point, int64_t excluded_shell) {
  return c_.windows().ShellWindowAtPoint(point, excluded_shell);
}

bool IxoCoordinatorShellCommands::MoveTabsBetweenWindows(int64_t from_shell, TabId tab,
                                                         TabId second_tab, int64_t to_shell) {
  return c_.windows().MoveTabsBetweenWindows(from_shell, tab, second_tab, to_shell);
}

// The value is kept by the windows part, not in this object, until TakeHandOverValue asks for it.
// That lets one window leave a value and another pick it up.
void IxoCoordinatorShellCommands::StashHandOverValue(int64_t value) {
  c_.windows().StashHandOverValue(value);
}

bool IxoCoordinatorShellCommands::TakeHandOverValue(int64_t* out) {
  return c_.windows().TakeHandOverValue(out);
}

// --- The shell window's services -------------------------------------------------

void IxoCoordinatorShellServices::ListSpaceIds(std::vector<std::string>* out) {
  // Clears first because callers may reuse a vector; without it old ids would stay in front of the
  // new ones. The pointer must not be null.
  out->clear();
  // As the strip shows them: the visible Spaces, then the incognito ones;
  // those the sync hides are not among them.
  for (const SpaceListEntry& space : c_.shell_sources().ListSpaces()) out->push_back(space.id);
}

void IxoCoordinatorShellServices::RequestSpaceSwitch(int64_t slot_id,
                                                     const std::string& space_id) {
  // Switching, saving and noting a Space go through the Space operations object, so requests from
  // the shell window and from its menus follow one path.
  spaces_.SwitchWindowToSpace(slot_id, space_id);
}

void IxoCoordinatorShellServices::SaveSpace(const std::string& space_id) {
  spaces_.NoteActiveSpaceAndCapture(space_id);
}

void IxoCoordinatorShellServices::NoteSpaceBrowser(const std::string& space_id,
                                                   int64_t browser_id) {
  spaces_.NoteSpaceShownInWindow(space_id, browser_id);
}

void IxoCoordinatorShellServices::OpenItemInUserWindow(const std::string& space_id,
                                                       const std::string& item_id,
                                                       const std::string& url) {
  // A dynamic_cast of null gives null, so a Space without a window and a shell of another type
  // both end at the test below.
  auto* shell = dynamic_cast<IxoShellWindow*>(
      c_.shell_table().Find(c_.windows().ShellWindowForSpace(space_id)));
  // A window that is closing or has no handle can't show the item, so the request is dropped and
  // no other window is tried.
  if (!shell || shell->closing() || !shell->window_handle()) return;
  shell->BringToFront();
  SidebarRow item;
  // Only the id and the address are filled in; the other members of the row keep their defaults,
  // so the opening code must not count on a title or icon from here.
  item.id = item_id;
  item.url = url;
  // The editing host is a temporary that lives for this one statement. Its weak_ptr is empty, so
  // it counts as expired from the start and nothing may rely on locking it.
  LibraryShellEditingHost(*shell, std::weak_ptr<int>()).OpenItemInSpace(space_id, item);
}

void IxoCoordinatorShellServices::AgentSummaries(std::vector<AgentSpaceSummary>* out,
                                                 int64_t window_filter) {
  *out = c_.agents().TaskSummaries(window_filter);
}

void IxoCoordinatorShellServices::WatchAgentSpace(const AgentSpaceSummary& summary,
                                                  int64_t slot_id) {
  // The agents part is keyed by task, so the task id is taken from the summary and the Space id is
  // not needed.
  c_.agents().WatchTask(summary.taskId, slot_id);
}

void IxoCoordinatorShellServices::FinishAgentTask(const std::string& task_id) {
  c_.agents().CompleteTask(task_id);
}

void IxoCoordinatorShellServices::TakeAgentControl(const std::string& task_id) {
  c_.agents().TakeControl(task_id);
}

void IxoCoordinatorShellServices::HandBackAgentControl(const std::string& task_id) {
  c_.agents().ReturnControl(task_id);
}

int IxoCoordinatorShellServices::SwitchFromAgentSpace(const std::string& space_id) {
  // Unlike its neighbours this takes a Space id, as the shell knows which Space it leaves but not
  // the task. The 0 is a constant and says nothing about the outcome.
  c_.agents().EndWatch(space_id);
  return 0;
}

void IxoCoordinatorShellServices::HandOverSpaceWindow(const std::string& space_id,
                                                      HWND engine_window) {
  // The shell window names the agent Space; the manager knows its task.
  for (const AgentSpaceSummary& summary : c_.agents().TaskSummaries(0)) {
    // Translates the Space to its task. If the list holds tasks t1 in Space a and t2 in Space b, a
    // call for b releases the window for t2 and stops. With no match nothing is released and the
    // engine window is left to the caller.
    if (summary.spaceId == space_id) {
      c_.agents().ReleaseTaskWindow(summary.taskId, engine_window);
      return;
    }
  }
}

// The account controller's access mode: 1 guest, 2 account.
bool IxoCoordinatorShellServices::HasUserAccount() { return c_.access_mode() != 0; }

void IxoCoordinatorShellServices::TrackSpaceSwitched() { commands_.NoteSpaceSwitched(); }

void IxoCoordinatorShellServices::ShowBrowserSpace(int64_t browser_id) {
  commands_.RevealEngineWindow(browser_id);
}

std::optional<POINT> IxoCoordinatorShellServices::TakeNewWindowAnchor() {
  return c_.windows().TakeNewWindowPoint();
}

void IxoCoordinatorShellServices::NoteAppActivation(bool) {
  // An Alt pressed here and released in another program (Alt+Tab) is no tap.
  c_.CancelLoneAlt();
}

void IxoCoordinatorShellServices::OpenFeedback(int64_t shell_id, const std::string& page) {
  // The page text becomes the prefill of the feedback window, and the shell id is resolved there
  // to find the owner.
  c_.shell_commands_host().OpenFeedbackForWindow(shell_id, page);
}

// --- The hosts of tab clearing, the Space undo and the saved rows ----------------------

namespace {

// Lets the tab clearing controller reach the coordinator without knowing its type. The clock comes
// from the coordinator, so time comparisons made by the controller use one source.
class ClearingHost final : public IxoCoordinatorHostObject<IxoTabClearingHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  uint64_t ClearingTickNow() override { return c_.Now(); }
  int64_t ShellIdOfWindow(ixo_framework::WindowId window) override {
    // The undo controller does this translation, the reverse of EngineWindowOfShell, so clearing
    // and undo agree on which shell a window belongs to.
    return c_.space_undo().ShellIdOfWindow(window);
  }
  // The same history object that SavedRowsHost returns. Cleared tabs and edits of saved rows
  // therefore share one history and are undone in the order they were made; separate histories
  // would lose that order.
  IxoSpaceUndo& SpaceUndo() override { return c_.space_undo().history(); }
};

class SpaceUndoHost final : public IxoCoordinatorHostObject<IxoSpaceUndoControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
  void Track(const std::string& module, const std::string& event,
             const std::string& properties_json) override {
    // The properties arrive here as JSON text, hence Track and not the TrackDict used by the shell
    // commands.
    c_.Track(module, event, properties_json);
  }
};

// Gives the saved rows controller two things: a way to tell the coordinator's listeners of a
// change, and the shared undo history to record it in.
class SavedRowsHost final : public IxoCoordinatorHostObject<IxoSavedRowsControllerHost> {
 public:
  using IxoCoordinatorHostObject::IxoCoordinatorHostObject;

  void NotifyListeners(uint32_t event) override { c_.NotifyListeners(event); }
  IxoSpaceUndo& SpaceUndo() override { return c_.space_undo().history(); }
};

}  // namespace

// The host classes are local to this file, so these three functions are the way to obtain them,
// typed as their interfaces. Each host answers by calling the coordinator, so it may be used only
// while the coordinator lives.
IxoCoordinatorHostPtr<IxoTabClearingHost> MakeClearingHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<ClearingHost>(c);
}

IxoCoordinatorHostPtr<IxoSpaceUndoControllerHost> MakeSpaceUndoHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<SpaceUndoHost>(c);
}

IxoCoordinatorHostPtr<IxoSavedRowsControllerHost> MakeSavedRowsHost(IxoCoordinator& c) {
  return MakeCoordinatorHost<SavedRowsHost>(c);
}

}  // namespace ixo_client
