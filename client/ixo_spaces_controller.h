// IxoSpacesController: where the user was, and the Space commands no single
// window owns. It follows the Space the shell windows show into the session
// restore and the start-up profile file, moves and rebinds Spaces, changes the
// pinned-tab scope, opens a URL in a profile's window or Space and takes in the
// rows a sync landed. Owned by the coordinator, which answers
// IxoSpacesControllerHost; UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_framework.h"
#include "ixo_json_value.h"

namespace ixo_client {

class IxoCoordinatorReactions;
class IxoImportController;
class IxoSavedRowsController;
class IxoSessionRestore;
class IxoWindowHostingController;
class IxoWindowsController;
struct IxoCoordinatorContext;

// What the Spaces ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator.cc).
class IxoSpacesControllerHost {
 public:
  // 0 none, 1 guest, 2 account.
  virtual int32_t access_mode() const = 0;
  // Null before the ready sequence.
  virtual IxoSessionRestore* session_restore() = 0;
  // A quit runs: the Space the windows show no longer counts as the user's.
  virtual bool QuitInProgress() = 0;
  virtual void MarkStoreDirty(int bit) = 0;
  virtual void SaveStoreNow(int bit) = 0;
  virtual void PublishSpacesAndRules() = 0;
  virtual void NotifyListeners(uint32_t event) = 0;
  virtual void TrackDict(const std::string& module, const std::string& event,
                         base::DictValue properties) = 0;
  virtual void NoteFirstTimeAction(const std::string& action) = 0;

 protected:
  ~IxoSpacesControllerHost() = default;
};

class IxoSpacesController {
 public:
  // The controllers find windows, ask for Space windows, clear row bindings,
  // relay Space changes and say whether a migration runs. Not owned; all
  // outlive this.
  IxoSpacesController(IxoCoordinatorContext& context, IxoSpacesControllerHost& host,
                      IxoWindowsController& windows, IxoWindowHostingController& hosting,
                      IxoSavedRowsController& saved_rows, IxoImportController& imports,
                      IxoCoordinatorReactions& reactions)
      : context_(context),
        host_(host),
        windows_(windows),
        hosting_(hosting),
        saved_rows_(saved_rows),
        imports_(imports),
        reactions_(reactions) {}
  IxoSpacesController(const IxoSpacesController&) = delete;
  IxoSpacesController& operator=(const IxoSpacesController&) = delete;

  IxoCoordinatorContext& context() { return context_; }
  IxoSpacesControllerHost& host() { return host_; }
  IxoWindowsController& windows() { return windows_; }
  IxoWindowHostingController& window_hosting() { return hosting_; }
  IxoCoordinatorReactions& reactions() { return reactions_; }

  // --- Where the user was.
  // A shell window started showing the Space (ignored for agent and
  // incognito Spaces and while quitting).
  void NoteActiveSpace(const std::string& space_id);
  void NoteActiveSpaceAndCapture(const std::string& space_id);
  // A window shows the Space: the session restore records the windows again.
  void NoteSpaceShownInWindow(const std::string& space_id, ixo_framework::WindowId window);
  // Writes the start-up profile file when the profile the next start opens
  // changed.
  void UpdateStartupProfile();
  const std::string& startup_profile() const { return startup_profile_; }

  // --- Space commands.
  void MoveSpace(const std::string& space_id, int index);
  // The Space manager's answer; a change is reported to telemetry.
  bool RebindSpaceToProfile(const std::string& space_id, const std::string& profile_id);
  // The local store's pinned-tab scope (0 Space, 1 profile, 2 app).
  int PinnedScope() const;
  // Re-scopes the pinned rows around the first live window's Space; refused
  // while an Arc migration runs, and for a scope out of range.
  void SetPinnedScope(int scope);
  // A new tab in a window of the profile (the foreground one first), else a
  // new window of one of its Spaces once access is granted.
  void OpenUrlInProfile(const std::string& profile_id, const std::string& url);
  // The sync landed rows in the local store: stale bindings go, every window
  // and listener learns of the rows.
  void OnLocalDataLanded();

 private:
  IxoCoordinatorContext& context_;
  IxoSpacesControllerHost& host_;
  IxoWindowsController& windows_;
  IxoWindowHostingController& hosting_;
  IxoSavedRowsController& saved_rows_;
  IxoImportController& imports_;
  IxoCoordinatorReactions& reactions_;
  // The profile last written to the start-up profile file.
  std::string startup_profile_;
};

}  // namespace ixo_client
