// LocalStore: one account's SQLite database (profiles, Spaces, tab rows,
// URL rules, pinned-tab scope) held wholly in memory, one ordered map per
// table, with a dirty set that Save writes back in one transaction.
// Used from the UI thread only; owned by its opener. A store whose Open
// failed is closed and answers empty lists, null finders and false saves.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_shared_string.h"
#include "ixo_sql.h"

namespace ixo_client {

inline constexpr int kLocalStoreFormatVersion = 13;
inline constexpr char kLocalStoreDatabaseName[] = "LocalStore.sqlite";
inline constexpr char kLocalStoreManifestName[] = "LocalStoreCompatibility.json";
inline constexpr char kDefaultSpaceId[] = "default-space";
// Placeholder that every folder row carries in `url`.
inline constexpr char BookmarkRootFolderUrl[] = "https://folders.ixo.invalid/folder";

enum class PinnedScope : int { kSpace = 0, kProfile = 1, kApp = 2 };

// Kinds of tab rows; stored in the `type` column.
inline constexpr int kItemPinnedTab = 1;
inline constexpr int kItemBookmark = 2;
inline constexpr int kItemFolder = 3;

// Shared result codes of the row operations; stored nowhere, never renumbered.
enum class LocalStoreStatus : int {
  kOk = 0,
  kStoreClosed = 1,
  kNotFound = 2,
  kInvalidInput = 4,
  kAlreadyExists = 5,
  kScopeMismatch = 6,
  kNothingToApply = 7,
  kSaveFailed = 8,
  kFolderNotEmpty = 9,
};

// The texts most rows repeat, each one block shared by all of them.
const SharedString& DefaultItemIconText();  // "default"
const SharedString& BookmarkFolderUrlText();  // BookmarkRootFolderUrl

struct LocalStoreProfile {
  std::string profileId;
  std::string guid;
  std::optional<std::string> displayName;
  std::optional<std::string> bookmarkRootGuid;
  std::optional<std::string> syncId;
  std::optional<int64_t> createdDate;
  bool operator==(const LocalStoreProfile&) const = default;
};

// Texts, then times, then the narrow fields, so that no padding sits between
// them; the stored columns keep their own order.
struct LocalStoreItem {
  SharedString guid;
  SharedString title;
  SharedString url;
  SharedString favicon;
  SharedString secondaryFavicon;
  SharedString icon = DefaultItemIconText();
  OptionalSharedString overrideTitle;
  OptionalSharedString spaceId;
  OptionalSharedString profileId;
  OptionalSharedString secondaryUrl;
  OptionalSharedString secondaryTitle;
  OptionalSharedString splitPartnerGuid;
  OptionalSharedString splitExtraPanes;
  OptionalSharedString layout;
  OptionalSharedString pinLineageId;
  OptionalSharedString syncId;
  OptionalSharedString parentGuid;
  int64_t createdDate = 0;
  int64_t updatedDate = 0;
  std::optional<int64_t> lastSeen;
  std::optional<int64_t> contentUpdatedDate;
  std::optional<int64_t> locationUpdatedDate;
  int32_t type = kItemBookmark;
  int32_t idx = 0;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  int32_t source = 0;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
  bool isOpenned = false;
  bool isCreatedByChromium = false;
  bool needUpdateMetaData = false;
  bool isPinnedTabDormant = false;
  bool operator==(const LocalStoreItem&) const = default;
};

struct LocalStoreSpace {
  std::string spaceId;
  std::string profileId;
  std::string name;
  std::string colorHex;
  std::string iconName;
  int32_t sortOrder = 0;
  int64_t createdDate = 0;
  int64_t updatedDate = 0;
  std::optional<std::string> bookmarkRootGuid;
  bool operator==(const LocalStoreSpace&) const = default;
};

struct LocalStoreUrlRule {
  std::string id;
  std::string spaceId;
  std::string host;
  std::optional<std::string> pathPrefix;
  bool askBeforeRouting = false;
  int32_t sortOrder = 0;
  int64_t createdDate = 0;
  std::optional<std::string> syncId;
  std::optional<int64_t> contentUpdatedDate;
  std::optional<int64_t> targetUpdatedDate;
  std::optional<int64_t> deletedDate;
  bool pendingLocalEdit = false;
  std::optional<std::string> mergePartnerSyncId;
  bool operator==(const LocalStoreUrlRule&) const = default;
};

struct LocalStoreDirtySet {
  std::set<std::string> itemUpserts;
  std::set<std::string> itemDeletes;
  std::set<std::string> spaceUpserts;
  std::set<std::string> spaceDeletes;
  std::set<std::string> urlRuleUpserts;
  std::set<std::string> urlRuleDeletes;
  std::set<std::string> profileUpserts;
  std::set<std::string> profileDeletes;
  bool scopeDirty = false;
  bool empty() const;
};

struct LocalStoreHooks {
  std::function<int64_t()> clock;
  std::function<std::string()> newUuid;
};

// Milliseconds since 1970-01-01 UTC from the precise system time.
int64_t UnixTimeMs();
// Version-4 UUID, 36 upper-case characters, from a per-thread MT19937-64.
// Row ids only: never for secrets.
std::string NewUuidString();
LocalStoreHooks LocalStoreDefaultHooks();
const char* PinnedTabScopeName(PinnedScope scope);
bool ParsePinnedTabScope(const std::string& text, PinnedScope& out);

// Names one pinned list. Absent and present-empty differ for equality.
struct PinnedScopeKey {
  std::optional<std::string> profileId;
  std::optional<std::string> spaceId;
  bool operator==(const PinnedScopeKey&) const = default;
};

PinnedScopeKey MakePinnedScopeKey(PinnedScope scope, const std::string& profileId,
                                  const std::string& spaceId);
PinnedScopeKey PinnedScopeKeyOfItem(const LocalStoreItem& item, PinnedScope scope);
std::string PinnedScopeKeyText(const PinnedScopeKey& key);
// Whether a row has the shape of the given scope's lists.
bool HasPinnedScopeShape(const LocalStoreItem& item, PinnedScope scope);
// List order of pinned rows and folder children: idx, then guid bytes.
bool PinnedRowLess(const LocalStoreItem* a, const LocalStoreItem* b);

struct PinnedEntry {
  LocalStoreItem* primary = nullptr;
  LocalStoreItem* partner = nullptr;
};
std::vector<PinnedEntry> PairPinnedEntries(const std::vector<LocalStoreItem*>& rows);

struct NewPinnedRow {
  std::string guid;
  std::string url;
  std::string title;
  std::string profileId;
  std::string spaceId = kDefaultSpaceId;
  std::optional<int32_t> index;
  std::optional<std::string> pinLineageId;
  std::optional<int64_t> createdDate;
  int32_t source = 0;
  std::optional<int64_t> contentUpdatedDate;
  std::string favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
};

struct BookmarkAddRequest {
  std::string profileId;
  std::string spaceId;
  std::optional<std::string> parentGuid;
  std::optional<int32_t> index;
  std::string guid;
  std::string title;
  std::string url;
  std::optional<std::string> secondaryUrl;
  std::optional<std::string> secondaryTitle;
  std::optional<std::string> layout;
  std::string favicon;
  int32_t faviconWidth = 0;
  int32_t faviconHeight = 0;
  std::string secondaryFavicon;
  int32_t secondaryFaviconWidth = 0;
  int32_t secondaryFaviconHeight = 0;
  std::optional<std::string> splitExtraPanes;
  int32_t source = 0;
};

struct ItemEdit {
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::optional<std::string> secondaryUrl;
  bool setSecondaryUrl = false;
  std::optional<std::string> secondaryTitle;
  bool setSecondaryTitle = false;
  std::optional<std::string> icon;
  bool allowEmptyTitle = false;
};

struct UrlRuleTarget {
  std::string host;
  std::optional<std::string> pathPrefix;
  bool askBeforeRouting = false;
};

struct UrlRuleChange {
  std::string id;
  std::optional<std::string> syncId;
  std::optional<UrlRuleTarget> target;
  std::optional<std::string> spaceId;
  std::optional<int32_t> position;
  std::optional<int64_t> createdDate;
  std::optional<int64_t> contentUpdatedDate;
};

enum class UrlRuleChangeResult : int {
  Ok = 0,
  StoreClosed = 1,
  Conflict = 5,
  IncompleteRule = 7,
  SaveFailed = 8,
};

namespace sync {

struct LocalPinOp {
  enum Kind : int32_t { create = 0, setLineage = 1, setIndex = 2, update = 3, remove = 4 };
  int32_t kind = create;
  std::string guid;
  std::optional<std::string> profileId;
  std::optional<std::string> spaceId;
  std::string lineageId;
  std::string title;
  std::string url;
  int32_t source = 0;
  int64_t createdDate = 0;
  std::optional<int64_t> contentUpdatedDate;
  int32_t idx = 0;
  std::optional<std::string> newTitle;
  std::optional<std::string> newUrl;
  std::optional<std::optional<std::string>> newPartnerLineage;
};

enum class LocalPinOpResult : int {
  ok = 0,
  storeClosed = 1,
  notFound = 2,
  invalidInput = 4,
  alreadyExists = 5,
  scopeMismatch = 6,
  nothingToApply = 7,
  saveFailed = 8,
};

enum class LocalBookmarkOpKind : int32_t {
  bindSyncId = 0,
  create = 1,
  move = 2,
  update = 3,
  remove = 4,
};

struct LocalBookmarkOp {
  LocalBookmarkOpKind kind = LocalBookmarkOpKind::bindSyncId;
  std::string guid;
  std::optional<std::string> syncId;
  std::optional<std::string> parentGuid;
  std::string spaceId;
  int32_t index = 0;
  std::string profileId;
  bool isFolder = false;
  std::string title;
  std::string url;
  std::optional<std::string> secondaryUrl;
  std::optional<std::string> secondaryTitle;
  int32_t source = 0;
  int64_t createdDate = 0;
  std::optional<int64_t> contentUpdatedDate;
  bool locationChanged = false;
  std::optional<std::string> newTitle;
  std::optional<std::string> newUrl;
  std::optional<std::string> newSecondaryUrl;
  bool hasNewSecondaryUrl = false;
  std::optional<std::string> newSecondaryTitle;
  bool hasNewSecondaryTitle = false;
};

enum class LocalBookmarkOpResult : int {
  ok = 0,
  storeClosed = 1,
  notFound = 2,
  alreadyExists = 5,
  saveFailed = 8,
  folderNotEmpty = 9,
};

}  // namespace sync

class LocalStore {
 public:
  // Keyed by each row's own guid block, so a row keeps its guid once;
  // found by a std::string or a view without making a block.
  using ItemMap = std::map<SharedString, LocalStoreItem, std::less<>>;
  // A row filed under its parent: found by its place in items(), which
  // stays while the row is stored, and read as its guid.
  struct ChildRow {
    LocalStoreItem* row = nullptr;
    operator std::string_view() const { return row->guid; }
    friend bool operator<(const ChildRow& a, const ChildRow& b) {
      return std::less<const LocalStoreItem*>()(a.row, b.row);
    }
  };
  using ChildGuids = std::set<ChildRow>;

  explicit LocalStore(LocalStoreHooks hooks);
  ~LocalStore();
  LocalStore(const LocalStore&) = delete;
  LocalStore& operator=(const LocalStore&) = delete;

  // --- Open, load, save.
  // 0 open and loaded; 1 refused: a newer store format (manifest or
  // database); 2 a step failed (see lastError()).
  [[nodiscard]] int Open(const std::string& directory);
  void Close();
  [[nodiscard]] bool LoadAll();
  // Writes the dirty set in one transaction. On failure the transaction is
  // rolled back. Inside a row operation the operation's own changes are taken
  // back and changes pending before it stay pending, so the operation leaves
  // nothing behind and can be retried. Called on its own, a busy or locked
  // database keeps the changes in memory and dirty for the next save; any
  // other failure reloads the maps.
  [[nodiscard]] bool Save();

  bool is_open() const { return db_.is_open(); }
  const std::string& directory() const { return directory_; }
  const std::string& lastError() const { return lastError_; }
  const ItemMap& items() const { return items_; }
  const std::map<std::string, LocalStoreProfile>& profiles() const { return profiles_; }
  const std::map<std::string, LocalStoreSpace>& spaces() const { return spaces_; }
  const std::map<std::string, LocalStoreUrlRule>& urlRules() const { return urlRules_; }
  PinnedScope pinnedTabScope() const { return pinnedTabScope_; }
  uint64_t pinnedScopeGeneration() const { return pinnedScopeGeneration_; }
  const LocalStoreDirtySet& dirty() const { return dirty_; }
  // Moves on with every save, load and revert, and reads 0 while changes
  // wait unsaved: two equal nonzero reads saw the same rows, Spaces and
  // profiles. No two stores of the process share a value, so a reader that
  // keeps one need not trust the store's address alone.
  uint64_t changeSerial() const { return dirty_.empty() ? changeSerial_ : 0; }
  void SetChangeCallback(std::function<void()> callback) { changeCallback_ = std::move(callback); }
  // Told whenever rows a reader saw may have moved on: with the dirty set as
  // a save of it begins (its rows, Spaces, profiles and scope), and with null
  // at every load, revert and close. A quiet save does not keep it quiet.
  using RowsListener = std::function<void(const LocalStoreDirtySet* changed)>;
  void SetRowsListener(RowsListener listener) { rowsListener_ = std::move(listener); }
  void SetQuietSave(bool quiet) { quietSave_ = quiet; }

  // Holds back the saves of every operation until the outermost batch ends,
  // so thousands of rows cost one transaction and one change notice. A batch
  // whose save fails has lost every change it held, in memory and file alike
  // (unless the file was only busy: then they stay pending, as after any
  // busy save).
  class Batch {
   public:
    explicit Batch(LocalStore& store);
    // Ends the batch when End was not called.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // False when the batch's save failed.
    [[nodiscard]] bool End();

   private:
    LocalStore& store_;  // Not owned; outlives this.
    bool ended_ = false;
  };
  void SetBusyTimeoutForTesting(int milliseconds) { db_.SetBusyTimeout(milliseconds); }
  // Waits for the copy of the log a landing's commit started; its code.
  int WaitForCheckpointForTesting() {
    checkpointer_.Wait();
    return checkpointer_.last_code();
  }

  // --- Row access.
  LocalStoreItem* FindItem(const std::string& guid);
  LocalStoreProfile* FindProfile(const std::string& profileId);
  LocalStoreSpace* FindSpace(const std::string& spaceId);
  void PutItem(const LocalStoreItem& item);
  // The same for a row the caller gives away: it is stored without a copy.
  void PutItem(LocalStoreItem&& item);
  void PutSpace(const LocalStoreSpace& space);
  void PutUrlRule(const LocalStoreUrlRule& rule);
  void PutProfile(const LocalStoreProfile& profile);
  LocalStoreProfile& EnsureProfile(const std::string& profileId);
  void DiscardChanges();
  std::vector<LocalStoreSpace> Spaces() const;
  std::vector<LocalStoreUrlRule> UrlRules(bool includeDeleted) const;
  [[nodiscard]] bool SetProfileDisplayNames(const std::map<std::string, std::string>& names);

  // --- Pinned lists.
  std::vector<LocalStoreItem*> PinnedRowsForKey(const PinnedScopeKey& key);
  std::vector<LocalStoreItem*> PinnedRows(const std::string& profileId, const std::string& spaceId);
  std::vector<PinnedEntry> PinnedEntries(const std::string& profileId, const std::string& spaceId);
  void RenumberRows(const std::vector<LocalStoreItem*>& rows, int64_t now);
  void SetItemScopeKey(LocalStoreItem& item, const PinnedScopeKey& key);

  // --- Pinned rows.
  std::string CreatePinnedRow(const NewPinnedRow& request, LocalStoreStatus* status = nullptr);
  LocalStoreItem* ResolvePinnedRow(const std::string& guid, const std::string& profileId,
                                   const std::string& spaceId);
  bool DeletePinnedRow(const std::string& guid, const std::string& profileId,
                       const std::string& spaceId);
  bool DeletePinnedEntry(const std::string& guid);
  bool UpdatePinnedRow(const std::string& guid, const std::optional<std::string>& url,
                       const std::optional<std::string>& title);
  bool SetPinnedRowIcon(const std::string& guid, const std::string& icon);

  // --- Split pairs.
  bool LinkSplitPair(const std::string& guidA, const std::string& guidB, const std::string& layout);
  bool ClearSplit(const std::string& guid);
  bool SetSplitExtraPanes(const std::string& guid, const std::optional<std::string>& panes);
  bool SetSplitLayout(const std::string& guidA, const std::string& guidB, const std::string& layout);
  bool SwapSplitPair(const std::string& guid);

  // --- Pinned moves and scope.
  bool MovePinnedEntry(const std::string& guid, int32_t index);
  std::string MovePinnedEntryToList(const std::string& guid, const std::string& fromProfileId,
                                    const std::string& fromSpaceId, const std::string& toProfileId,
                                    const std::string& toSpaceId, int32_t index);
  bool SetPinnedScope(PinnedScope scope, const std::string& activeProfileId,
                      const std::string& activeSpaceId);
  void RescopePinnedRows(PinnedScope oldScope, PinnedScope newScope,
                         const std::string& activeProfileId, const std::string& activeSpaceId);

  // --- Synced pins.
  sync::LocalPinOpResult ApplyPinOps(const std::vector<sync::LocalPinOp>& ops);
  bool ClearBookmarkSyncIds();

  // --- Bookmark roots.
  std::string BookmarkRootGuidForSpace(const std::string& profileId, const std::string& spaceId) const;
  bool IsBookmarkRoot(const std::string& guid) const;
  std::string EnsureBookmarkRoot(const std::string& profileId, const std::string& spaceId,
                                 bool create);
  std::string CreateBookmarkRoot(const std::string& profileId, const std::string& spaceId);
  std::string ResolveParentFolder(const std::optional<std::string>& parentGuid,
                                  const std::string& profileId, const std::string& spaceId);

  // --- Bookmark order, insertion, moves, deletion.
  std::vector<LocalStoreItem*> ChildrenOf(const std::string& parentGuid);
  // The rows the children index files under `parentGuid`, unordered, with
  // no look-up by guid: those that name the parent. Valid until the next
  // change of a row.
  const ChildGuids& ChildGuidsOf(const std::string& parentGuid);
  void RenumberSiblings(const std::vector<LocalStoreItem*>& rows, int64_t now);
  std::string AddBookmark(const BookmarkAddRequest& request, LocalStoreStatus* status = nullptr);
  std::string AddFolder(const std::string& profileId, const std::string& spaceId,
                        const std::optional<std::string>& parentGuid,
                        const std::optional<int32_t>& index, const std::string& title,
                        const std::string& guid, int32_t source);
  // Whether a folder above `row` is one of `guids`. A chain longer than the
  // walk goes answers false and sets `*cut`, which a move takes as a refusal.
  bool HasAncestorIn(const LocalStoreItem& row, const std::set<std::string>& guids,
                     bool* cut = nullptr) const;
  bool MoveItem(const std::string& guid, const std::string& profileId,
                const std::optional<std::string>& parentGuid, int32_t index);
  bool MoveItems(const std::vector<std::string>& guids, const std::string& fromProfileId,
                 const std::string& profileId, const std::string& spaceId,
                 const std::optional<std::string>& parentGuid, const std::optional<int32_t>& index);
  void SetSubtreeScope(const std::string& guid, const std::string& profileId,
                       const std::string& spaceId, int64_t now);
  void CollectSubtree(const std::string& guid, std::vector<std::string>& out);
  bool DeleteItem(const std::string& guid);

  // --- Row edits.
  bool EditItem(const std::string& guid, const ItemEdit& edit);
  bool SetItemLayout(const std::string& guid, const std::string& layout);
  bool SwapItemPanes(const std::string& guid);
  bool SetItemFavicon(const std::string& guid, bool secondaryPane, const std::string& favicon,
                      int32_t width, int32_t height);
  bool SetItemLastSeen(const std::string& guid, int64_t time);

  // --- Sync bulk writes.
  // With `hold`, the batch is committed without waiting for the disk: a
  // killed program keeps it. The batches of a landing wait for the disk
  // together: at CommitHeldWrites, at any other save or at Close, so the
  // table that records them is written once they are sure.
  sync::LocalBookmarkOpResult ApplyBookmarkOps(const std::vector<sync::LocalBookmarkOp>& ops,
                                               bool hold = false);
  // False when the landed batches could not be made sure on the disk: the
  // table must not record them.
  [[nodiscard]] bool CommitHeldWrites();
  std::string ResolveOpParent(const std::map<std::string, std::string>& roots,
                              const std::optional<std::string>& parentGuid,
                              const std::string& spaceId);
  LocalStoreStatus ReplaceUrlRules(const std::vector<LocalStoreUrlRule>& rules);

  // --- Space rows.
  bool EnsureDefaultSpace(const std::string& profileId);
  bool AddSpace(const std::string& spaceId, const std::string& profileId, const std::string& name,
                const std::string& colorHex, const std::string& iconName,
                const std::optional<int64_t>& createdDate);
  bool UpdateSpace(const std::string& spaceId, const std::optional<std::string>& name,
                   const std::optional<std::string>& colorHex,
                   const std::optional<std::string>& iconName,
                   const std::optional<int64_t>& createdDate);
  bool RebindSpaceProfile(const std::string& spaceId, const std::string& profileId);
  bool DeleteSpace(const std::string& spaceId, bool tombstoneRules);
  bool ReorderSpaces(const std::vector<std::string>& ids);

  // --- URL rules.
  UrlRuleChangeResult ApplyUrlRuleChanges(const std::vector<UrlRuleChange>& changes,
                                          const std::set<std::string>& removedIds);

 private:
  void RecordOpenError(const char* step, int code);
  void EraseItem(const std::string& guid);
  // Stores `item` under its guid, the key and the row sharing one block,
  // and files it in the children index under its parent.
  ItemMap::iterator StoreItem(LocalStoreItem&& item);
  // Drops a stored row and its place in the children index; not dirty.
  void EraseStoredItem(std::string_view guid);
  // Gives a stored row another parent, the children index first: the index
  // finds a row under the parent the row names. Every write of a stored
  // row's parentGuid goes through PutItem or this.
  void SetItemParent(LocalStoreItem& row, OptionalSharedString parent);
  void FileChild(LocalStoreItem& row, const OptionalSharedString& parent);
  void UnfileChild(LocalStoreItem& row, const OptionalSharedString& parent);
  void EnsureChildrenIndex();
  void EnsurePinnedIndex();
  // Files the dirty pinned rows under their keys; before dirty_ is cleared.
  void FileDirtyPinnedRows();
  void EraseUrlRule(const std::string& id);
  void EraseSpace(const std::string& spaceId);
  bool SaveQuietly();
  // Saves wait for the disk again, and the landed batches are made sure
  // on it; on failure they count as lost.
  int CommitHeldTransaction();

  // Scope of one row operation (every public operation that edits rows and
  // saves). Operations nest; the outermost one holds the baseline.
  class Operation {
   public:
    explicit Operation(LocalStore& store);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

   private:
    LocalStore& store_;  // Not owned; outlives this.
  };

  // What was pending when the outermost operation began: the dirty set, the
  // in-memory value of every dirty key (nullopt: absent) and the scope. Rows
  // that were not dirty equal their stored rows, so they are read back.
  struct OperationBaseline {
    LocalStoreDirtySet dirty;
    std::map<std::string, std::optional<LocalStoreItem>> items;
    std::map<std::string, std::optional<LocalStoreSpace>> spaces;
    std::map<std::string, std::optional<LocalStoreUrlRule>> urlRules;
    std::map<std::string, std::optional<LocalStoreProfile>> profiles;
    PinnedScope pinnedTabScope = PinnedScope::kProfile;
  };
  void TakeOperationBaseline();
  // Takes back every change made since the baseline.
  void RevertOperation();
  // Rows of `items_` with type 1 whose key equals `key`, unordered.
  std::vector<LocalStoreItem*> PinnedRowsOfStoredKey(const LocalStoreItem& row);

  LocalStoreHooks hooks_;
  IxoSqlDatabase db_;
  std::string directory_;
  std::string lastError_;
  ItemMap items_;
  // The rows naming each parent guid, so that a folder's children are found
  // without a scan of every row. Rebuilt from items_ after a load. It holds
  // the rows' places in items_, no copies of their guids, and no record of
  // where each row is filed: the row's parentGuid says, as long as the row
  // leaves its old parent's list before that changes or the row is erased.
  std::map<SharedString, ChildGuids, std::less<>> childrenIndex_;
  bool childrenIndexStale_ = true;
  // The guids of the pinned rows under each profile and Space (key text), so
  // that one list is read without a scan of every row. Every change to a row
  // is dirty until its save, so a save files its dirty pinned rows and a
  // reader looks at the filed and the dirty ones; a row whose key moved on
  // stays filed under the old key until a reader there drops it. Rebuilt
  // from items_ after a load or a revert.
  std::map<std::string, std::set<SharedString>, std::less<>> pinnedIndex_;
  bool pinnedIndexStale_ = true;
  std::map<std::string, LocalStoreProfile> profiles_;
  std::map<std::string, LocalStoreSpace> spaces_;
  std::map<std::string, LocalStoreUrlRule> urlRules_;
  // The Space and profile ids that most rows repeat, one block each.
  SharedStringPool scopeIds_;
  PinnedScope pinnedTabScope_ = PinnedScope::kProfile;
  uint64_t pinnedScopeGeneration_ = 0;
  std::function<void()> changeCallback_;
  RowsListener rowsListener_;
  bool quietSave_ = false;
  LocalStoreDirtySet dirty_;
  // Set by ApplyBookmarkOps around its save: that save holds.
  bool holdingSave_ = false;
  bool heldOpen_ = false;  // landed batches do not wait for the disk
  bool heldLost_ = false;  // landed batches could not be made sure on it
  // Copies the log a landing's commit filled; waited for at Close.
  IxoSqlCheckpointer checkpointer_;
  int operationDepth_ = 0;
  int batchDepth_ = 0;
  uint64_t changeSerial_ = 0;
  // `changed` null: anything may have.
  void NoteRowsChanged(const LocalStoreDirtySet* changed = nullptr);
  OperationBaseline baseline_;
};

}  // namespace ixo_client
