// The file layer the connections of IxoSqlDatabase open with: the system's
// own, except that a write-ahead log's frames of a transaction still open
// are gathered and written in large pieces.
#include "ixo_sql.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace ixo_client {

namespace {

// A frame is a 24-byte header, then the page. The header's second word is
// the database's size in pages on a transaction's last frame, zero on the
// others.
constexpr int kFrameHeaderSize = 24;
constexpr size_t kGathered = 256 * 1024;

sqlite3_vfs* g_system = nullptr;  // the layer below; set once at registration
std::atomic<uint64_t> g_frames{0};
std::atomic<uint64_t> g_writes{0};

// A log file: the system's file, and the frames gathered for it since the
// last write. Only frames of a transaction that did not commit yet are
// held: a transaction's last frame writes what is held before itself, so a
// commit is in the file as soon as the system would have it there, and a
// kill loses only frames no reader may take.
struct LogFile {
  sqlite3_file base;
  sqlite3_file* system;  // follows this record in the same block
  unsigned char* held;   // kGathered bytes, from sqlite3_malloc
  sqlite3_int64 start;   // the file offset of held[0]
  size_t size;           // bytes held
  bool page_next;        // the last bytes held are a frame's header
};

LogFile* AsLog(sqlite3_file* file) { return reinterpret_cast<LogFile*>(file); }

int SystemWrite(LogFile* log, const void* data, int amount, sqlite3_int64 offset) {
  ++g_writes;
  return log->system->pMethods->xWrite(log->system, data, amount, offset);
}

int WriteHeld(LogFile* log) {
  if (log->size == 0) return SQLITE_OK;
  const int rc = SystemWrite(log, log->held, static_cast<int>(log->size), log->start);
  log->size = 0;
  log->page_next = false;
  return rc;
}

bool IsFrameHeader(const void* data, int amount) {
  if (amount != kFrameHeaderSize) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return bytes[4] == 0 && bytes[5] == 0 && bytes[6] == 0 && bytes[7] == 0;
}

int LogClose(sqlite3_file* file) {
  LogFile* log = AsLog(file);
  (void)WriteHeld(log);
  sqlite3_free(log->held);
  log->held = nullptr;
  return log->system->pMethods->xClose(log->system);
}

int LogRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  LogFile* log = AsLog(file);
  const sqlite3_int64 end = log->start + static_cast<sqlite3_int64>(log->size);
  if (log->size > 0 && offset >= log->start && offset + amount <= end) {
    std::memcpy(out, log->held + (offset - log->start), static_cast<size_t>(amount));
    return SQLITE_OK;
  }
  if (log->size > 0 && offset < end && offset + amount > log->start) {
    const int rc = WriteHeld(log);
    if (rc != SQLITE_OK) return rc;
  }
  return log->system->pMethods->xRead(log->system, out, amount, offset);
}

int LogWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  LogFile* log = AsLog(file);
  const sqlite3_int64 end = log->start + static_cast<sqlite3_int64>(log->size);
  // Held: a header of a frame that does not end its transaction, where the
  // held bytes end (or as the first), and the page right after it. Any
  // other write (the log's own header, a transaction's last frame, a frame
  // written again in place) goes after what is held, as it was asked.
  if (amount == kFrameHeaderSize) ++g_frames;
  const bool header = IsFrameHeader(data, amount) && (log->size == 0 || offset == end);
  const bool page = log->page_next && offset == end;
  if ((header || page) && log->size + static_cast<size_t>(amount) > kGathered) {
    const int rc = WriteHeld(log);
    if (rc != SQLITE_OK) return rc;
    if (page) return SystemWrite(log, data, amount, offset);
  }
  if ((header || page) && !log->held) {
    log->held = static_cast<unsigned char*>(sqlite3_malloc64(kGathered));
  }
  if ((header || page) && log->held) {
    if (log->size == 0) log->start = offset;
    std::memcpy(log->held + log->size, data, static_cast<size_t>(amount));
    log->size += static_cast<size_t>(amount);
    log->page_next = header;
    return SQLITE_OK;
  }
  const int rc = WriteHeld(log);
  if (rc != SQLITE_OK) return rc;
  return SystemWrite(log, data, amount, offset);
}

int LogTruncate(sqlite3_file* file, sqlite3_int64 size) {
  LogFile* log = AsLog(file);
  const int rc = WriteHeld(log);
  if (rc != SQLITE_OK) return rc;
  return log->system->pMethods->xTruncate(log->system, size);
}

int LogSync(sqlite3_file* file, int flags) {
  LogFile* log = AsLog(file);
  const int rc = WriteHeld(log);
  if (rc != SQLITE_OK) return rc;
  return log->system->pMethods->xSync(log->system, flags);
}

int LogFileSize(sqlite3_file* file, sqlite3_int64* size) {
  LogFile* log = AsLog(file);
  const int rc = WriteHeld(log);
  if (rc != SQLITE_OK) return rc;
  return log->system->pMethods->xFileSize(log->system, size);
}

int LogLock(sqlite3_file* file, int level) {
  sqlite3_file* system = AsLog(file)->system;
  return system->pMethods->xLock(system, level);
}

int LogUnlock(sqlite3_file* file, int level) {
  sqlite3_file* system = AsLog(file)->system;
  return system->pMethods->xUnlock(system, level);
}

int LogCheckReservedLock(sqlite3_file* file, int* out) {
  sqlite3_file* system = AsLog(file)->system;
  return system->pMethods->xCheckReservedLock(system, out);
}

int LogFileControl(sqlite3_file* file, int op, void* arg) {
  sqlite3_file* system = AsLog(file)->system;
  return system->pMethods->xFileControl(system, op, arg);
}

int LogSectorSize(sqlite3_file* file) {
  sqlite3_file* system = AsLog(file)->system;
  return system->pMethods->xSectorSize(system);
}

int LogDeviceCharacteristics(sqlite3_file* file) {
  sqlite3_file* system = AsLog(file)->system;
  return system->pMethods->xDeviceCharacteristics(system);
}

const sqlite3_io_methods kLogMethods = {
    /*iVersion=*/1,   LogClose,      LogRead,           LogWrite,         LogTruncate,
    LogSync,          LogFileSize,   LogLock,           LogUnlock,        LogCheckReservedLock,
    LogFileControl,   LogSectorSize, LogDeviceCharacteristics,
};

int LayerOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
              int* out_flags) {
  (void)vfs;
  // Every other file is the system's own, in the same block.
  if ((flags & SQLITE_OPEN_WAL) == 0) return g_system->xOpen(g_system, name, file, flags, out_flags);
  LogFile* log = AsLog(file);
  log->base.pMethods = nullptr;
  log->system = reinterpret_cast<sqlite3_file*>(log + 1);
  log->held = nullptr;
  log->start = 0;
  log->size = 0;
  log->page_next = false;
  const int rc = g_system->xOpen(g_system, name, log->system, flags, out_flags);
  // A file the system could not open is not closed: no methods, no close.
  if (rc == SQLITE_OK && log->system->pMethods) log->base.pMethods = &kLogMethods;
  return rc;
}

int LayerDelete(sqlite3_vfs*, const char* name, int sync_dir) {
  return g_system->xDelete(g_system, name, sync_dir);
}
int LayerAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_system->xAccess(g_system, name, flags, out);
}
int LayerFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_system->xFullPathname(g_system, name, size, out);
}
void* LayerDlOpen(sqlite3_vfs*, const char* name) { return g_system->xDlOpen(g_system, name); }
void LayerDlError(sqlite3_vfs*, int size, char* out) { g_system->xDlError(g_system, size, out); }
void (*LayerDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_system->xDlSym(g_system, handle, symbol);
}
void LayerDlClose(sqlite3_vfs*, void* handle) { g_system->xDlClose(g_system, handle); }
int LayerRandomness(sqlite3_vfs*, int size, char* out) {
  return g_system->xRandomness(g_system, size, out);
}
int LayerSleep(sqlite3_vfs*, int microseconds) { return g_system->xSleep(g_system, microseconds); }
int LayerCurrentTime(sqlite3_vfs*, double* out) { return g_system->xCurrentTime(g_system, out); }
int LayerGetLastError(sqlite3_vfs*, int size, char* out) {
  return g_system->xGetLastError(g_system, size, out);
}
int LayerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return g_system->xCurrentTimeInt64(g_system, out);
}

sqlite3_vfs g_layer = {};

}  // namespace

const char* IxoSqlFileLayerName() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    // The time in whole milliseconds is the one call of a second version.
    if (!system || system->iVersion < 2 || !system->xCurrentTimeInt64) return;
    g_system = system;
    g_layer.iVersion = 2;
    g_layer.szOsFile = static_cast<int>(sizeof(LogFile)) + system->szOsFile;
    g_layer.mxPathname = system->mxPathname;
    g_layer.zName = "ixo-log-frames";
    g_layer.xOpen = LayerOpen;
    g_layer.xDelete = LayerDelete;
    g_layer.xAccess = LayerAccess;
    g_layer.xFullPathname = LayerFullPathname;
    g_layer.xDlOpen = LayerDlOpen;
    g_layer.xDlError = LayerDlError;
    g_layer.xDlSym = LayerDlSym;
    g_layer.xDlClose = LayerDlClose;
    g_layer.xRandomness = LayerRandomness;
    g_layer.xSleep = LayerSleep;
    g_layer.xCurrentTime = LayerCurrentTime;
    g_layer.xGetLastError = LayerGetLastError;
    g_layer.xCurrentTimeInt64 = LayerCurrentTimeInt64;
    registered = sqlite3_vfs_register(&g_layer, /*makeDflt=*/0) == SQLITE_OK;
  });
  // Without the layer, connections open with the system's own.
  return registered ? g_layer.zName : nullptr;
}

IxoSqlLogWrites IxoSqlLogWritesForTesting() {
  IxoSqlLogWrites out;
  out.frames = g_frames.load();
  out.writes = g_writes.load();
  return out;
}

}  // namespace ixo_client
