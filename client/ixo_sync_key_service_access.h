// The sync key service as the coordinator's reactions reach it: told of synced
// settings, of Space changes and of deleted Spaces. It exists only while an
// account syncs; the services then answer it, else null. UI thread.
#pragma once

#include <string>

namespace ixo_client {

class IxoSyncKeyServiceAccess {
 public:
  virtual ~IxoSyncKeyServiceAccess() = default;
  // A preference the sync carries changed (change ids 1, 3, 5, 6, 23, 32, 33).
  virtual void NoteSyncedSettingChanged(int change_id) = 0;
  // Schedules a sync round for the Spaces.
  virtual void NoteSpacesChanged() = 0;
  // Records the deletion for the sync.
  virtual void NoteSpaceDeleted(const std::string& space_id) = 0;
  // Rows the sync follows were saved: a local round soon, later saves moving
  // it on.
  virtual void NoteLocalRowsChanged() = 0;
  // Deleting the default Space handed its role to `space_id`.
  virtual void NoteDefaultSpaceHandOff(const std::string& space_id) = 0;
};

}  // namespace ixo_client
