// The stand-in engine's history: one SQLite file of visits per profile, fed by
// the real navigations of its pages and answering the history operations'
// queries, deletions and clears. Search text and hosts are always bound
// parameters. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace ixo_engine {

// The statuses the history operations answer with.
enum HistoryStatus : int32_t {
  kHistoryOk = 0,
  kHistoryMissingProfile = 1,
  kHistoryInvalidQuery = 2,
  kHistoryStaleCursor = 3,
  kHistoryMissingAnchor = 4,
  kHistoryTooMany = 5,
  kHistoryUnavailable = 6,
  kHistoryCancelled = 7,
};

class VisitStore {
 public:
  // The most a query may ask for at once.
  static constexpr int kMaxLimit = 1000;

  VisitStore() = default;
  VisitStore(const VisitStore&) = delete;
  VisitStore& operator=(const VisitStore&) = delete;
  ~VisitStore();

  // path: the database file (UTF-8); empty keeps the visits in memory.
  // false with *error when it cannot be opened or set up.
  bool Open(const std::string& path, std::string* error);
  bool is_open() const { return db_ != nullptr; }

  // Records a visit; answers its id, 0 on failure. time: seconds since 1970.
  int64_t Add(const std::string& url, const std::string& title, double time,
              const std::string& transition, const std::string& favicon_url);
  void SetTitle(int64_t id, const std::string& title);
  void SetFaviconUrl(int64_t id, const std::string& favicon_url);

  // Runs a query (the history service's JSON); the status, and the answer
  // {"visits","groups","nextCursor"} in *answer.
  int32_t Query(const std::string& query_json, std::string* answer);
  // Deletes the visits of a JSON array of id strings; answers
  // {"deleted","alreadyGone","failed"}. *removed counts the rows deleted.
  int32_t Delete(const std::string& ids_json, std::string* answer, int* removed);
  // Removes the visits of the period (0 last hour, 1 last day, 2 last week,
  // 3 four weeks, 4 all time) before `now`; the origins whose visits went are
  // added to *origins.
  int32_t Clear(int32_t period, double now, std::vector<std::string>* origins, int* removed);
  int64_t Count();

  // One address of the visits, for the address bar's suggestions.
  struct UrlVisits {
    std::string url;
    std::string title;  // the latest visit's
    int64_t count = 0;
    double last_time = 0;
  };
  // The addresses whose URL or title holds `text` (case-insensitive), most
  // visited first, then the latest.
  std::vector<UrlVisits> MatchUrls(const std::string& text, int limit);
  // SQLite's plan of the query above, one step a line.
  std::string MatchUrlsPlanForTesting();
  // Forgets every visit of the address; answers how many went.
  int DeleteUrl(const std::string& url);

  // The canonical host of a website filter ("HTTPS://www.Example.com/x" ->
  // "example.com"); "" when the text is not a host.
  static std::string NormalizeHost(const std::string& text);
  // The host a visit is filed under: the URL's host, lower case, without "www.".
  static std::string HostOf(const std::string& url);

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace ixo_engine
