/*
 * Keeps visits in one SQLite database and answers history queries, deletions and address
 * suggestions from it. Open sets up the schema; until it succeeds, the methods that need the
 * database give empty or failing answers. Writes go to the visits table, and triggers in the
 * schema carry them on to visit_urls, the per-address table that MatchUrls reads. Query turns a
 * JSON request into one SELECT, binds its numbered parameters in the order they were numbered, and
 * builds the JSON answer by hand. Paging of visits rests on a total order by time and then id,
 * which the cursors encode.
 */
#include "ixo_stand_in_visits.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "ixo_json_reader.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// Runs at each opening, so it must tolerate a file that already has its tables; a changed trigger
// or index under an old name does not replace the one in such a file. In visit_urls_add a bare
// column is the stored row and excluded the new one. title_key needs its own UPDATE after title
// because SQL computes right-hand sides from the row as it was. visit_urls_remove first deletes
// the row of an address with no visits left; otherwise MAX(time) would be NULL and break
// last_time's NOT NULL.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS visits(id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL,"
    " title TEXT NOT NULL DEFAULT '', host TEXT NOT NULL DEFAULT '', time REAL NOT NULL,"
    " transition TEXT NOT NULL DEFAULT 'link', favicon_url TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS visits_time ON visits(time, id);"
    "CREATE INDEX IF NOT EXISTS visits_host ON visits(host, time, id);"
    "CREATE INDEX IF NOT EXISTS visits_url ON visits(url, time, id);"
    // One row per address for the address bar, kept by the triggers below:
    // a suggestion reads the addresses in rank order and stops at its limit
    // instead of grouping every visit on each keystroke. The keys are the
    // texts lower-cased as LIKE compares them, so a match is a plain search.
    "CREATE TABLE IF NOT EXISTS visit_urls(url TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '',"
    " visits INTEGER NOT NULL, last_time REAL NOT NULL, url_key TEXT NOT NULL,"
    " title_key TEXT NOT NULL DEFAULT '') WITHOUT ROWID;"
    // Holds every column the suggestion reads: its scan never visits the table.
    "CREATE INDEX IF NOT EXISTS visit_urls_rank"
    " ON visit_urls(visits DESC, last_time DESC, url_key, title_key, title);"
    "CREATE TRIGGER IF NOT EXISTS visit_urls_add AFTER INSERT ON visits BEGIN"
    " INSERT INTO visit_urls(url, title, visits, last_time, url_key, title_key)"
    " VALUES(new.url, new.title, 1, new.time, lower(new.url), lower(new.title))"
    " ON CONFLICT(url) DO UPDATE SET visits = visits + 1,"
    " title = CASE WHEN excluded.last_time >= last_time THEN excluded.title ELSE title END,"
    " title_key = CASE WHEN excluded.last_time >= last_time THEN excluded.title_key"
    " ELSE title_key END,"
    " last_time = max(last_time, excluded.last_time);"
    " END;"
    "CREATE TRIGGER IF NOT EXISTS visit_urls_title AFTER UPDATE OF title ON visits BEGIN"
    " UPDATE visit_urls SET title = (SELECT title FROM visits WHERE url = new.url"
    " ORDER BY time DESC, id DESC LIMIT 1) WHERE url = new.url;"
    " UPDATE visit_urls SET title_key = lower(title) WHERE url = new.url;"
    " END;"
    "CREATE TRIGGER IF NOT EXISTS visit_urls_remove AFTER DELETE ON visits BEGIN"
    " DELETE FROM visit_urls WHERE url = old.url"
    " AND NOT EXISTS (SELECT 1 FROM visits WHERE url = old.url);"
    " UPDATE visit_urls SET visits = visits - 1,"
    " last_time = (SELECT MAX(time) FROM visits WHERE url = old.url),"
    " title = (SELECT title FROM visits WHERE url = old.url ORDER BY time DESC, id DESC LIMIT 1)"
    " WHERE url = old.url;"
    " UPDATE visit_urls SET title_key = lower(title) WHERE url = old.url;"
    " END;"
    // A file from before the table gains its rows once.
    "INSERT INTO visit_urls(url, title, visits, last_time, url_key, title_key)"
    " SELECT url, title, COUNT(*), MAX(time), lower(url), lower(title) FROM visits"
    " WHERE NOT EXISTS (SELECT 1 FROM visit_urls) GROUP BY url;";

// ?1 must come lower-cased, as the keys are. The ORDER BY equals the leading columns of
// visit_urls_rank, so SQLite can walk that index and stop at ?2 matches without sorting; change
// the two together.
constexpr char kMatchUrls[] =
    "SELECT url, title, visits, last_time FROM visit_urls"
    " WHERE instr(url_key, ?1) > 0 OR instr(title_key, ?1) > 0"
    " ORDER BY visits DESC, last_time DESC LIMIT ?2";

constexpr double kDay = 86400;

// A prepared statement, finalised on every way out.
class Statement {
 public:
  // A failed prepare leaves stmt_ null: Step and Run then answer false, and a caller that must
  // tell failure from no rows asks ok().
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  // Parameters count from 1, the columns read below from 0. SQLITE_TRANSIENT makes SQLite copy the
  // bytes at once, so a temporary such as HostOf(url) may be gone before the statement runs.
  void Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, double value) { sqlite3_bind_double(stmt_, i, value); }
  // A plain int needs a cast at the call, since it converts equally well to double and int64_t and
  // would be ambiguous.
  void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  bool Step() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  bool Run() { return stmt_ && sqlite3_step(stmt_) == SQLITE_DONE; }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  double Real(int col) { return sqlite3_column_double(stmt_, col); }
  std::string Text(int col) {
    // sqlite3_column_text goes first because it may convert the value to UTF-8;
    // sqlite3_column_bytes then gives the converted length. NULL becomes an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return text ? std::string(text, sqlite3_column_bytes(stmt_, col)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

struct Visit {
  int64_t id = 0;
  std::string url;
  std::string title;
  std::string host;
  double time = 0;
  std::string transition;
  std::string favicon_url;
};

// ReadVisit picks these up by position, so this list, ReadVisit and the field order of Visit must
// change together.
constexpr char kColumns[] = "id, url, title, host, time, transition, favicon_url";

Visit ReadVisit(Statement& s) {
  return {s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Real(4), s.Text(5), s.Text(6)};
}

std::string Number(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[40];
  // 17 significant digits bring a double back exactly, which the cursor's test for equal time and
  // the day in a group id depend on.
  std::snprintf(buf, sizeof(buf), "%.17g", value);
  return buf;
}

std::string VisitJson(const Visit& v) {
  // The id goes out as a string, the form in which anchorVisitId and Delete take it back.
  return "{\"id\":" + JsonQuote(std::to_string(v.id)) + ",\"url\":" + JsonQuote(v.url) +
         ",\"title\":" + JsonQuote(v.title) + ",\"time\":" + Number(v.time) +
         ",\"host\":" + JsonQuote(v.host) + ",\"transition\":" + JsonQuote(v.transition) +
         ",\"faviconUrl\":" + JsonQuote(v.favicon_url) + "}";
}

// For LIKE ... ESCAPE '\': the text matches only itself.
std::string LikeEscaped(const std::string& text) {
  // Example: 50%_a becomes 50\%\_a. The backslash is escaped too, or one in the text would act on
  // the character after it.
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Folds ASCII letters alone, as SQLite's built-in lower() does; MatchUrls needs the two to agree.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A cursor names the last visit answered: "<time>/<id>".
bool ParseCursor(const std::string& cursor, double* time, int64_t* id) {
  // "1700000000.5/42" gives time 1700000000.5 and id 42. Both halves must be numbers to their last
  // character, so 12x/42, /42 and 5/0 are refused.
  const size_t slash = cursor.find('/');
  if (slash == std::string::npos) return false;
  char* end = nullptr;
  const std::string t = cursor.substr(0, slash);
  *time = std::strtod(t.c_str(), &end);
  if (t.empty() || *end || !std::isfinite(*time)) return false;
  const std::string i = cursor.substr(slash + 1);
  *id = std::strtoll(i.c_str(), &end, 10);
  return !i.empty() && !*end && *id > 0;
}

std::string CursorOf(const Visit& v) { return Number(v.time) + "/" + std::to_string(v.id); }

// The day a visit falls in: the last of the day starts at or before it, else
// its UTC day.
double DayOf(double time, const std::vector<double>& day_starts) {
  // The starts need not be sorted, and negative ones do not count. With starts 0 and 82800, time
  // 90000 belongs to 82800; with none, floor(90000 / 86400) * 86400 gives 86400.
  double day = -1;
  for (double start : day_starts)
    if (start <= time && start > day) day = start;
  return day >= 0 ? day : std::floor(time / kDay) * kDay;
}

double NextDay(double day, const std::vector<double>& day_starts) {
  // The exclusive end of a groupVisits range. For day 0, a start at 82800 ends the day there; with
  // no start that close it ends at 86400.
  double next = day + kDay;
  for (double start : day_starts)
    if (start > day && start < next) next = start;
  return next;
}

struct ParsedQuery {
  std::string kind;
  std::string keyword;
  std::string host;
  double begin = 0;
  double end = 0;
  std::vector<double> day_starts;
  std::string group_id;
  std::string anchor;
  bool older = true;
  std::string cursor;
  int limit = 50;
};

// Filters shared by every kind: the WHERE clause and its bound values.
struct Filter {
  // Starts as true so that each filter can be appended with AND, and no filter still leaves a
  // valid WHERE.
  std::string where = "1";
  std::vector<std::string> texts;
  std::vector<double> numbers;

  void Text(const std::string& clause, const std::string& value) {
    where += " AND " + clause;
    texts.push_back(value);
  }
};

}  // namespace

VisitStore::~VisitStore() {
  // sqlite3_close refuses while statements are open; here each Statement is a local of a method
  // and is finalized by then.
  if (db_) sqlite3_close(db_);
}

bool VisitStore::Open(const std::string& path, std::string* error) {
  if (db_) return true;
  const std::string name = path.empty() ? ":memory:" : path;
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    *error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A failed open can still hand back a handle that must be closed, but not before its message
    // is copied out.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Set before the schema runs, so setup too waits up to 2 seconds for another connection's lock.
  sqlite3_busy_timeout(db_, 2000);
  char* message = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    *error = message ? message : "the visit table cannot be made";
    sqlite3_free(message);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

int64_t VisitStore::Add(const std::string& url, const std::string& title, double time,
                        const std::string& transition, const std::string& favicon_url) {
  if (!db_) return 0;
  Statement s(db_, "INSERT INTO visits(url, title, host, time, transition, favicon_url)"
                   " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  s.Bind(1, url);
  s.Bind(2, title);
  // Stored in the same reduced form that NormalizeHost gives a filter, so Query can compare for
  // equality.
  s.Bind(3, HostOf(url));
  s.Bind(4, time);
  s.Bind(5, transition.empty() ? std::string("link") : transition);
  s.Bind(6, favicon_url);
  // The trigger's own insert does not disturb this id: visit_urls is a WITHOUT ROWID table, and
  // those do not set it.
  return s.Run() ? sqlite3_last_insert_rowid(db_) : 0;
}

void VisitStore::SetTitle(int64_t id, const std::string& title) {
  if (!db_) return;
  // Fires visit_urls_title, which takes the title of the address's latest visit, so renaming an
  // older visit leaves the suggestion's title as it was.
  Statement s(db_, "UPDATE visits SET title = ?1 WHERE id = ?2");
  s.Bind(1, title);
  s.Bind(2, id);
  s.Run();
}

void VisitStore::SetFaviconUrl(int64_t id, const std::string& favicon_url) {
  if (!db_) return;
  Statement s(db_, "UPDATE visits SET favicon_url = ?1 WHERE id = ?2");
  s.Bind(1, favicon_url);
  s.Bind(2, id);
  s.Run();
}

int64_t VisitStore::Count() {
  if (!db_) return 0;
  Statement s(db_, "SELECT COUNT(*) FROM visits");
  return s.Step() ? s.Int(0) : 0;
}

std::string VisitStore::HostOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  size_t start = scheme + 3;
  size_t stop = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, stop == std::string::npos ? std::string::npos
                                                                      : stop - start);
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // An IPv6 literal has colons of its own, so it is cut at the bracket before the port search
  // could split it: [::1]:80 becomes [::1].
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    authority = authority.substr(0, close == std::string::npos ? authority.size() : close + 1);
  } else if (size_t colon = authority.find(':'); colon != std::string::npos) {
    authority.erase(colon);
  }
  authority = Lower(authority);
  if (authority.rfind("www.", 0) == 0) authority.erase(0, 4);
  return authority;
}

std::string VisitStore::NormalizeHost(const std::string& text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  size_t b = text.find_last_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::string t = text.substr(a, b - a + 1);
  // HostOf needs a scheme, so a bare example.com gets one for the parse.
  const std::string host = HostOf(t.find("://") == std::string::npos ? "http://" + t : t);
  // 253 characters is the longest name DNS allows; a dot at either end or two in a row would mean
  // an empty label.
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.' ||
      host.find("..") != std::string::npos)
    return {};
  for (char c : host) {
    // Uppercase is absent because HostOf has already lowered it. Brackets and colons serve IPv6
    // literals; bytes from 0x80 up let UTF-8 names through.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                       c == '[' || c == ']' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
    if (!plain) return {};
  }
  return host;
}

// Early returns leave the empty but well-formed answer set here. The kinds share one SELECT:
// groupVisits adds a host and a day to the filters, context starts from an anchor visit, and
// groups folds the rows afterwards. Parameters are numbered texts first, then time bounds, then
// the cursor pair.
int32_t VisitStore::Query(const std::string& query_json, std::string* answer) {
  *answer = "{\"visits\":[],\"groups\":[],\"nextCursor\":\"\"}";
  if (!db_) return kHistoryUnavailable;
  std::optional<base::DictValue> dict = ixo_client::ParseJsonDict(query_json, 0, 64);
  if (!dict) return kHistoryInvalidQuery;
  ParsedQuery q;
  auto text = [&](const char* key) {
    const std::string* value = dict->FindString(key);
    return value ? *value : std::string();
  };
  q.kind = text("kind").empty() ? "visits" : text("kind");
  q.keyword = text("keyword");
  q.host = text("host");
  q.begin = dict->FindDouble("begin").value_or(0);
  q.end = dict->FindDouble("end").value_or(0);
  if (const base::ListValue* days = dict->FindList("dayStarts"))
    for (const base::Value& d : *days)
      if (std::optional<double> day = d.GetIfDouble()) q.day_starts.push_back(*day);
  q.group_id = text("groupId");
  q.anchor = text("anchorVisitId");
  q.older = dict->FindBool("older").value_or(true);
  q.cursor = text("cursor");
  q.limit = dict->FindInt("limit").value_or(50);
  if (q.limit <= 0) return kHistoryInvalidQuery;
  if (q.limit > kMaxLimit) return kHistoryTooMany;

  Filter f;
  if (!q.keyword.empty()) {
    const std::string like = "%" + LikeEscaped(q.keyword) + "%";
    f.where += " AND (title LIKE ?" + std::to_string(f.texts.size() + 1) +
               " ESCAPE '\\' OR url LIKE ?" + std::to_string(f.texts.size() + 1) +
               " ESCAPE '\\')";
    f.texts.push_back(like);
  }
  if (!q.host.empty()) {
    const std::string host = NormalizeHost(q.host);
    if (host.empty()) return kHistoryInvalidQuery;
    const std::string n = std::to_string(f.texts.size() + 1);
    // Subdomains count too: example.com also finds mail.example.com but not myexample.com, since
    // the pattern demands the dot.
    f.where += " AND (host = ?" + n + " OR host LIKE ?" + std::to_string(f.texts.size() + 2) +
               " ESCAPE '\\')";
    f.texts.push_back(host);
    f.texts.push_back("%." + LikeEscaped(host));
  }
  // -1 stands for no lower bound because 0 is a usable one: a group whose day is 0 must still add
  // its condition.
  double begin = q.begin > 0 ? q.begin : -1;
  double end = q.end > 0 ? q.end : 0;

  if (q.kind == "groupVisits") {
    // The id is host|day, as the groups branch below writes it. The last bar is the right one
    // because Number puts none into the day.
    const size_t bar = q.group_id.rfind('|');
    char* stop = nullptr;
    const std::string day_text = bar == std::string::npos ? "" : q.group_id.substr(bar + 1);
    const double day = std::strtod(day_text.c_str(), &stop);
    if (day_text.empty() || *stop) return kHistoryInvalidQuery;
    f.Text("host = ?" + std::to_string(f.texts.size() + 1), q.group_id.substr(0, bar));
    begin = std::max(begin, day);
    const double next = NextDay(day, q.day_starts);
    end = end > 0 ? std::min(end, next) : next;
  } else if (q.kind != "visits" && q.kind != "groups" && q.kind != "context") {
    return kHistoryInvalidQuery;
  }

  bool ascending = false;
  double anchor_time = 0;
  int64_t anchor_id = 0;
  if (q.kind == "context") {
    char* stop = nullptr;
    // An anchor that is not a number and one whose visit is gone give the same status.
    const int64_t id = std::strtoll(q.anchor.c_str(), &stop, 10);
    if (q.anchor.empty() || *stop) return kHistoryMissingAnchor;
    Statement a(db_, "SELECT time FROM visits WHERE id = ?1");
    a.Bind(1, id);
    if (!a.Step()) return kHistoryMissingAnchor;
    anchor_time = a.Real(0);
    anchor_id = id;
    // Newer visits are read upwards from the anchor, so the nearest come first and LIMIT cuts off
    // the farthest.
    ascending = !q.older;
    begin = -1;  // only the end bounds the context
  }

  double cursor_time = 0;
  int64_t cursor_id = 0;
  size_t group_offset = 0;
  if (!q.cursor.empty()) {
    if (q.kind == "groups") {
      char* stop = nullptr;
      // Groups are formed after the read and have no row to resume from, so their cursor is the
      // number of groups to skip.
      const long long skip = std::strtoll(q.cursor.c_str(), &stop, 10);
      if (*stop || skip <= 0) return kHistoryStaleCursor;
      group_offset = static_cast<size_t>(skip);
    } else if (!ParseCursor(q.cursor, &cursor_time, &cursor_id)) {
      return kHistoryStaleCursor;
    }
  }
  // The first context page uses the anchor as its cursor, and the strict comparison below leaves
  // the anchor itself out.
  if (q.kind == "context" && q.cursor.empty()) {
    cursor_time = anchor_time;
    cursor_id = anchor_id;
  }

  std::string sql = std::string("SELECT ") + kColumns + " FROM visits WHERE " + f.where;
  int n = static_cast<int>(f.texts.size());
  std::vector<double> numbers;
  if (begin >= 0) {
    sql += " AND time >= ?" + std::to_string(++n);
    numbers.push_back(begin);
  }
  if (end > 0) {
    sql += " AND time < ?" + std::to_string(++n);
    numbers.push_back(end);
  }
  const bool paged = q.kind != "groups" && (cursor_id > 0);
  if (paged) {
    const std::string t = std::to_string(++n);
    const std::string i = std::to_string(++n);
    // Ties on time are settled by id, matching the ORDER BY; by time alone, visits sharing the
    // cursor's time would be skipped or repeated. Descending from 100/7, 100/6 comes before 99/50.
    sql += ascending ? " AND (time > ?" + t + " OR (time = ?" + t + " AND id > ?" + i + "))"
                     : " AND (time < ?" + t + " OR (time = ?" + t + " AND id < ?" + i + "))";
  }
  sql += ascending ? " ORDER BY time ASC, id ASC" : " ORDER BY time DESC, id DESC";
  // One row beyond the limit tells whether another page exists. Groups get no LIMIT because a
  // count needs all the matching visits of its group.
  if (q.kind != "groups") sql += " LIMIT " + std::to_string(q.limit + 1);

  Statement s(db_, sql);
  if (!s.ok()) return kHistoryUnavailable;
  int i = 0;
  for (const std::string& t : f.texts) s.Bind(++i, t);
  for (double v : numbers) s.Bind(++i, v);
  if (paged) {
    s.Bind(++i, cursor_time);
    s.Bind(++i, cursor_id);
  }

  std::string visits;
  std::string groups;
  std::string next;
  if (q.kind == "groups") {
    struct Group {
      Visit latest;
      double day = 0;
      int count = 0;
    };
    // Rows arrive newest first, so the first visit seen of a host and day is the group's latest,
    // and order is sorted by it. index holds positions, not pointers, since push_back may move the
    // elements.
    std::vector<Group> order;
    std::map<std::pair<std::string, double>, size_t> index;
    while (s.Step()) {
      Visit v = ReadVisit(s);
      const double day = DayOf(v.time, q.day_starts);
      auto [it, added] = index.emplace(std::make_pair(v.host, day), order.size());
      if (added) order.push_back({std::move(v), day, 0});
      ++order[it->second].count;
    }
    for (size_t g = group_offset; g < order.size() && g < group_offset + q.limit; ++g) {
      const Group& group = order[g];
      if (!groups.empty()) groups += ",";
      groups += "{\"id\":" + JsonQuote(group.latest.host + "|" + Number(group.day)) +
                ",\"host\":" + JsonQuote(group.latest.host) + ",\"dayStart\":" +
                Number(group.day) + ",\"count\":" + std::to_string(group.count) +
                ",\"latest\":" + VisitJson(group.latest) + "}";
    }
    // With 120 groups and a limit of 50, the pages answer 50, then 100, then an empty cursor.
    if (order.size() > group_offset + q.limit) next = std::to_string(group_offset + q.limit);
  } else {
    int count = 0;
    Visit last;
    while (s.Step()) {
      // The extra row proves there is more but is not answered. The cursor names the last answered
      // visit, so the next page begins with this one.
      if (count == q.limit) {
        next = CursorOf(last);
        break;
      }
      last = ReadVisit(s);
      if (!visits.empty()) visits += ",";
      visits += VisitJson(last);
      ++count;
    }
  }
  *answer = "{\"visits\":[" + visits + "],\"groups\":[" + groups + "],\"nextCursor\":" +
            JsonQuote(next) + "}";
  return kHistoryOk;
}

int32_t VisitStore::Delete(const std::string& ids_json, std::string* answer, int* removed) {
  *answer = "{\"deleted\":[],\"alreadyGone\":[],\"failed\":[]}";
  *removed = 0;
  if (!db_) return kHistoryUnavailable;
  std::optional<base::Value> parsed = ixo_client::ParseJson(ids_json, 0, 16);
  const base::ListValue* ids = parsed ? parsed->GetIfList() : nullptr;
  if (!ids) return kHistoryInvalidQuery;
  std::string deleted, gone, failed;
  auto add = [](std::string& list, const std::string& id) {
    if (!list.empty()) list += ",";
    list += JsonQuote(id);
  };
  // One transaction spares a commit per id; an id that fails does not stop the rest.
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  for (const base::Value& value : *ids) {
    const std::string* text = value.GetIfString();
    char* stop = nullptr;
    const int64_t id = text ? std::strtoll(text->c_str(), &stop, 10) : 0;
    // Refuses 12x, an empty string, 0 and negatives. A value that is not a string is listed as an
    // empty one.
    if (!text || text->empty() || *stop || id <= 0) {
      add(failed, text ? *text : std::string());
      continue;
    }
    // sqlite3_changes below counts the rows this statement deletes itself, not those its trigger
    // touches. An id listed twice is deleted once, then already gone.
    Statement s(db_, "DELETE FROM visits WHERE id = ?1");
    s.Bind(1, id);
    if (!s.Run()) {
      add(failed, *text);
    } else if (sqlite3_changes(db_) > 0) {
      add(deleted, *text);
      ++*removed;
    } else {
      add(gone, *text);
    }
  }
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  *answer = "{\"deleted\":[" + deleted + "],\"alreadyGone\":[" + gone + "],\"failed\":[" +
            failed + "]}";
  return kHistoryOk;
}

int32_t VisitStore::Clear(int32_t period, double now, std::vector<std::string>* origins,
                          int* removed) {
  *removed = 0;
  // Indexed by period, so the order matters; period 4 has no entry and must be caught before the
  // lookup.
  static constexpr double kSpans[] = {3600, kDay, 7 * kDay, 28 * kDay};
  if (period < 0 || period > 4) return kHistoryInvalidQuery;
  if (!db_) return kHistoryUnavailable;
  const double from = period == 4 ? -1e300 : now - kSpans[period];
  // Read before the DELETE, as the addresses are gone after it.
  Statement urls(db_, "SELECT DISTINCT url FROM visits WHERE time >= ?1");
  urls.Bind(1, from);
  while (urls.Step()) {
    const std::string url = urls.Text(0);
    const size_t scheme = url.find("://");
    // The origin ends at the first /, ? or # after the scheme; with none, npos makes substr take
    // the whole address.
    const size_t path = scheme == std::string::npos ? scheme : url.find_first_of("/?#", scheme + 3);
    if (scheme == std::string::npos) continue;
    const std::string origin = url.substr(0, path);
    if (std::find(origins->begin(), origins->end(), origin) == origins->end())
      origins->push_back(origin);
  }
  Statement s(db_, "DELETE FROM visits WHERE time >= ?1");
  s.Bind(1, from);
  if (!s.Run()) return kHistoryUnavailable;
  *removed = sqlite3_changes(db_);
  return kHistoryOk;
}

std::vector<VisitStore::UrlVisits> VisitStore::MatchUrls(const std::string& text, int limit) {
  std::vector<UrlVisits> out;
  if (!db_ || text.empty() || limit <= 0) return out;
  // Lower-cased as the keys; a plain search, so no character is a wildcard.
  const std::string pattern = Lower(text);
  Statement s(db_, kMatchUrls);
  s.Bind(1, pattern);
  s.Bind(2, static_cast<int64_t>(limit));
  while (s.Step()) out.push_back({s.Text(0), s.Text(1), s.Int(2), s.Real(3)});
  return out;
}

std::string VisitStore::MatchUrlsPlanForTesting() {
  std::string plan;
  if (!db_) return plan;
  // Uses the same text as MatchUrls, so the plan cannot drift from the query. Planning needs no
  // bound values; column 3 of each plan row is the readable step.
  Statement s(db_, std::string("EXPLAIN QUERY PLAN ") + kMatchUrls);
  while (s.Step()) plan += s.Text(3) + "\n";
  return plan;
}

int VisitStore::DeleteUrl(const std::string& url) {
  if (!db_) return 0;
  // Matches the address exactly, case included. visit_urls_remove fires for each row, and the last
  // one takes the visit_urls row with it.
  Statement s(db_, "DELETE FROM visits WHERE url = ?1");
  s.Bind(1, url);
  if (!s.Run()) return 0;
  return sqlite3_changes(db_);
}

}  // namespace ixo_engine
