// JSON reader and writer throughput, run on demand, timed as a caller pays:
// a parse together with the release of the whole tree, and a write together
// with the release of its output. Documents: sync-like entities and long
// strings as Ixo writes them, and as other programs write them a sync page
// with \u escapes, every escape, numbers of every form, deep nesting and one
// wide object. For each it prints MB/s (best of several runs), the heap a
// parsed document holds relative to its text, and the same work by RapidJSON
// and nlohmann/json (documents freed, output left in each one's own buffer)
// with Ixo's rates as ratios of theirs. Exits with 1 when a text is refused or
// a round trip does not reproduce the value.
// Run: wine out/x64/bench/ixo_json_bench.exe [document] [runs] [read|write]
// With read or write only Ixo's side of that is run, for a profiler.
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <malloc.h>
#define IXO_BENCH_BLOCK_SIZE(p) _msize(p)
#else
#include <malloc.h>
#define IXO_BENCH_BLOCK_SIZE(p) malloc_usable_size(p)
#endif

// Heap accounting through the global operator new/delete of this executable
// only. Counting is switched on around one parse; the timed runs pay only a
// flag test.
namespace {

bool g_counting = false;
int64_t g_live_bytes = 0;
int64_t g_live_blocks = 0;

void* CountedAlloc(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (g_counting) {
    g_live_bytes += static_cast<int64_t>(IXO_BENCH_BLOCK_SIZE(p));
    ++g_live_blocks;
  }
  return p;
}

void CountedFree(void* p) {
  if (!p) return;
  if (g_counting) {
    g_live_bytes -= static_cast<int64_t>(IXO_BENCH_BLOCK_SIZE(p));
    --g_live_blocks;
  }
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

using base::DictValue;
using base::ListValue;
using base::Value;
using Clock = std::chrono::steady_clock;

// Deterministic so every run measures the same documents.
class Rng {
 public:
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

const char* const kWords[] = {
    "news",   "Résumé", "straße", "東京",    "café",  "recipes", "Привет", "über",
    "naïve",  "travel", "😀",      "blog",    "Zürich", "日本語", "garden", "música",
    "señor",  "wiki",   "Ελλάδα", "docs",    "forum", "crème",   "北京",   "shop"};
const char* const kHosts[] = {"www.example.com", "news.example.org", "docs.example.net",
                              "shop.example.co.uk", "wiki.example.de", "blog.example.fr"};
const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Token(Rng& rng, size_t length) {
  std::string s;
  s.reserve(length);
  for (size_t i = 0; i < length; ++i) s.push_back(kAlphabet[rng.Below(64)]);
  return s;
}

std::string Title(Rng& rng, size_t words) {
  std::string s;
  for (size_t i = 0; i < words; ++i) {
    if (i) s.push_back(' ');
    s += kWords[rng.Below(std::size(kWords))];
  }
  return s;
}

std::string Url(Rng& rng) {
  std::string s = "https://";
  s += kHosts[rng.Below(std::size(kHosts))];
  s += "/post/";
  s += std::to_string(rng.Below(1000000));
  s += "/";
  s += Token(rng, 8);
  s += "?lang=";
  s += rng.Below(2) ? "en" : "fr";
  return s;
}

// Versions and times are 64-bit, so they are stored as doubles.
double Micros(Rng& rng) { return 1.7e15 + static_cast<double>(rng.Below(100000000000ull)); }

Value Entity(Rng& rng, size_t index) {
  DictValue e;
  e.Set("id", Token(rng, 16));
  e.Set("version", Micros(rng));
  e.Set("mtime", Micros(rng));
  e.Set("position", static_cast<int>(index));
  e.Set("deleted", rng.Below(20) == 0);
  e.Set("folder", rng.Below(8) == 0);
  e.Set("name", Title(rng, 2));
  DictValue bookmark;
  bookmark.Set("url", Url(rng));
  bookmark.Set("title", Title(rng, 2 + rng.Below(3)));
  ListValue meta;
  for (size_t i = 0, n = rng.Below(2); i < n; ++i) {
    DictValue entry;
    entry.Set("key", i ? "icon" : "source");
    entry.Set("value", Token(rng, 6));
    meta.Append(std::move(entry));
  }
  bookmark.Set("meta_info", std::move(meta));
  DictValue specifics;
  specifics.Set("bookmark", std::move(bookmark));
  e.Set("specifics", std::move(specifics));
  ListValue tags;
  for (size_t i = 0, n = 1 + rng.Below(2); i < n; ++i) tags.Append(kWords[rng.Below(8)]);
  e.Set("tags", std::move(tags));
  ListValue weights;
  weights.Append(static_cast<int>(rng.Below(100)));
  weights.Append(static_cast<double>(rng.Below(1000)) / 8.0);
  e.Set("weights", std::move(weights));
  return Value(std::move(e));
}

Value EntityDocument() {
  Rng rng;
  ListValue entities;
  entities.reserve(60000);
  for (size_t i = 0; i < 60000; ++i) entities.Append(Entity(rng, i));
  DictValue root;
  root.Set("entities", std::move(entities));
  root.Set("schema", 3);
  root.Set("store_birthday", Token(rng, 32));
  return Value(std::move(root));
}

// Long texts: mostly plain runs, non-ASCII words, and the odd character that
// must be escaped.
Value StringDocument() {
  Rng rng;
  DictValue strings;
  const char* const kSpecial[] = {"\n", "\"", "\\", "\t", "<b>", "/"};
  for (size_t i = 0; strings.size() < 4000; ++i) {
    std::string text;
    while (text.size() < 1200) {
      text += Title(rng, 1 + rng.Below(3));
      text += " lorem ipsum dolor sit amet, consectetur adipiscing elit ";
      if (rng.Below(6) == 0) text += kSpecial[rng.Below(std::size(kSpecial))];
    }
    strings.Set(std::string("message.").append(std::to_string(i)), std::move(text));
  }
  DictValue root;
  root.Set("strings", std::move(strings));
  return Value(std::move(root));
}

// ---- Documents written as text, the way other programs write them ----

// Appends `utf8` as a JSON string with everything outside printable ASCII
// escaped, as servers that write ASCII-only JSON do.
void AppendAsciiJsonString(std::string_view utf8, std::string* out) {
  static const char kHexDigits[] = "0123456789abcdef";
  auto unit = [out](uint32_t u) {
    const char e[] = {'\\', 'u', kHexDigits[u >> 12], kHexDigits[(u >> 8) & 15],
                      kHexDigits[(u >> 4) & 15], kHexDigits[u & 15]};
    out->append(e, sizeof(e));
  };
  out->push_back('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* end = p + utf8.size();
  while (p < end) {
    uint32_t c = *p;
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    }
    ++p;
    for (int i = 0; i < extra && p < end; ++i) c = (c << 6) | (*p++ & 0x3F);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out->append("\\n");
    } else if (c < 0x20 || c >= 0x7F) {
      if (c >= 0x10000) {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        unit(c);
      }
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  out->push_back('"');
}

// A sync server's page of entities: non-ASCII text as \u escapes, 64-bit
// integers (versions, times), doubles, nulls, booleans and short lists.
std::string SyncDocument() {
  Rng rng;
  std::string t;
  t.reserve(22 << 20);
  t += "{\"changes_remaining\":0,\"entries\":[";
  for (size_t i = 0; i < 33000; ++i) {
    if (i) t += ',';
    t += "{\"id_string\":";
    AppendAsciiJsonString(Token(rng, 22), &t);
    t += ",\"parent_id_string\":";
    AppendAsciiJsonString(Token(rng, 22), &t);
    t += ",\"version\":" + std::to_string(1700000000000000ull + rng.Below(1000000000000ull));
    t += ",\"mtime\":" + std::to_string(1700000000000ull + rng.Below(100000000000ull));
    t += ",\"ctime\":" + std::to_string(1600000000000ull + rng.Below(100000000000ull));
    t += ",\"name\":";
    AppendAsciiJsonString(Title(rng, 3), &t);
    t += ",\"non_unique_name\":";
    AppendAsciiJsonString(Title(rng, 2), &t);
    t += ",\"server_defined_unique_tag\":null,\"position_in_parent\":";
    t += std::to_string(static_cast<int64_t>(rng.Next() >> 1) - (int64_t{1} << 61));
    t += ",\"deleted\":";
    t += rng.Below(20) ? "false" : "true";
    t += ",\"folder\":";
    t += rng.Below(8) ? "false" : "true";
    t += ",\"score\":" + std::to_string(static_cast<double>(rng.Below(1000000)) / 977.0);
    t += ",\"specifics\":{\"bookmark\":{\"url\":";
    AppendAsciiJsonString(Url(rng) + "&q=" + Title(rng, 1), &t);
    t += ",\"title\":";
    AppendAsciiJsonString(Title(rng, 2 + rng.Below(4)), &t);
    t += ",\"creation_time_us\":" + std::to_string(13300000000000000ull + rng.Below(1ull << 40));
    t += ",\"favicon\":null,\"meta_info\":[";
    for (size_t m = 0, n = rng.Below(3); m < n; ++m) {
      if (m) t += ',';
      t += "{\"key\":\"k" + std::to_string(m) + "\",\"value\":";
      AppendAsciiJsonString(Title(rng, 1), &t);
      t += '}';
    }
    t += "]}},\"unique_position\":[" + std::to_string(rng.Below(256)) + ',' +
         std::to_string(rng.Below(256)) + ',' + std::to_string(rng.Below(256)) + "]}";
  }
  t += "],\"new_timestamp\":" + std::to_string(1700000000000000ull) + '}';
  return t;
}

// Every escape the grammar has, in keys and values: the short ones, BMP
// \u escapes in both cases of hex digit, surrogate pairs and escaped controls.
std::string EscapeDocument() {
  Rng rng;
  const char* const kPieces[] = {"\\n",      "\\t",      "\\\"",     "\\\\",      "\\/",
                                 "\\b",      "\\f",      "\\r",      "\\u00e9",   "\\u00E9",
                                 "\\u4e1c",  "\\u0000",  "\\u001F",  "\\uD83D\\uDE00",
                                 "\\ud834\\udd1e",       "\\u2028",  "\\u003C",   "abc",
                                 "plain text ",          "caf\xC3\xA9 "};
  std::string t = "{";
  for (size_t i = 0; i < 60000; ++i) {
    if (i) t += ',';
    t += "\"k\\u00" + std::string(1, "0123456789abcdef"[(i >> 4) & 15]) +
         "0123456789abcdef"[i & 15] + std::to_string(i) + "\":[\"";
    for (size_t n = 4 + rng.Below(24); n > 0; --n) t += kPieces[rng.Below(std::size(kPieces))];
    t += "\",\"";
    for (size_t n = 1 + rng.Below(6); n > 0; --n) t += kPieces[rng.Below(std::size(kPieces))];
    t += "\"]";
  }
  t += '}';
  return t;
}

// Numbers of every form: small and negative integers, the 32-bit edges,
// 64-bit integers and longer ones, fractions, exponents of both signs and
// cases, subnormals, zeros and long mantissas.
std::string NumberDocument() {
  Rng rng;
  const char* const kFixed[] = {"0",         "-0",          "2147483647",    "-2147483648",
                                "2147483648", "-2147483649", "9223372036854775807",
                                "18446744073709551616",      "0.0",          "-0.0",
                                "1e-310",    "4.9e-324",    "1.7976931348623157e308",
                                "1E+2",      "2.5e-3",      "0e-400",        "-1e-400",
                                "123456789012345678901234567890", "0.1",     "3.141592653589793"};
  std::string t = "[";
  for (size_t i = 0; i < 400000; ++i) {
    if (i) t += ',';
    switch (rng.Below(8)) {
      case 0:
        t += std::to_string(rng.Below(100));
        break;
      case 1:
        t += std::to_string(-static_cast<int64_t>(rng.Below(1000000)));
        break;
      case 2:
        t += std::to_string(static_cast<int64_t>(rng.Next() >> 2));
        break;
      case 3: {
        char b[40];
        std::snprintf(b, sizeof(b), "%.17g", static_cast<double>(rng.Next()) / 3.0e9);
        t += b;
        break;
      }
      case 4: {
        char b[40];
        std::snprintf(b, sizeof(b), "%.6e", static_cast<double>(rng.Below(1000000)) * 1e-9);
        t += b;
        break;
      }
      case 5: {
        char b[40];
        std::snprintf(b, sizeof(b), "%.3f", static_cast<double>(rng.Below(10000000)) / 7.0);
        t += b;
        break;
      }
      case 6: {
        char b[40];
        std::snprintf(b, sizeof(b), "%dE%d", static_cast<int>(rng.Below(1000)),
                      static_cast<int>(rng.Below(40)) - 20);
        t += b;
        break;
      }
      default:
        t += kFixed[rng.Below(std::size(kFixed))];
        break;
    }
  }
  t += ']';
  return t;
}

// Objects and arrays nested 150 deep, many times over, each level with a
// scalar beside the next.
std::string DeepDocument() {
  std::string t = "[";
  for (size_t i = 0; i < 6000; ++i) {
    if (i) t += ',';
    for (int d = 0; d < 150; ++d) t += (d & 1) ? "[true," : "{\"n\":1,\"next\":";
    t += "null";
    for (int d = 149; d >= 0; --d) t += (d & 1) ? ']' : '}';
  }
  t += ']';
  return t;
}

// One object of 300,000 members in no particular order, short values.
std::string WideDocument() {
  Rng rng;
  std::string t = "{";
  for (size_t i = 0; i < 300000; ++i) {
    if (i) t += ',';
    t += '"';
    t += Token(rng, 4 + rng.Below(12));
    t += std::to_string(i);
    t += "\":";
    switch (i % 4) {
      case 0: t += std::to_string(rng.Below(1000)); break;
      case 1: t += "\"" + Token(rng, 6) + "\""; break;
      case 2: t += "[1,2]"; break;
      default: t += "{}"; break;
    }
  }
  t += '}';
  return t;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int g_runs = 7;
// "read" or "write": only Ixo's runs of that, nothing else timed or printed.
std::string g_profile;

// The best run: the machine is shared, and slower runs measure the neighbours.
double Best(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

struct Rates {
  double read = 0;
  double write = 0;
};

// Every timed run is what a caller pays: the parse with the release of the
// whole tree, and the write with the release of its output. Each library's
// output stays in its own buffer (no copy into another string).

// The same text through RapidJSON's DOM (its default parse flags and pooled
// allocator) and its compact writer into its own buffer.
bool MeasureRapidJson(const std::string& text, Rates* rates) {
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::vector<double> read_rates;
  std::vector<double> write_rates;
  for (int i = 0; i < g_runs; ++i) {
    const Clock::time_point start = Clock::now();
    {
      rapidjson::Document doc;
      doc.Parse(text.data(), text.size());
      if (doc.HasParseError()) return false;
    }
    read_rates.push_back(mb / Seconds(Clock::now() - start));
  }
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  for (int i = 0; i < g_runs; ++i) {
    const Clock::time_point start = Clock::now();
    size_t size = 0;
    {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      doc.Accept(writer);
      size = buffer.GetSize();
    }
    write_rates.push_back(mb / Seconds(Clock::now() - start));
    if (size < text.size() / 4) return false;
  }
  rates->read = Best(read_rates);
  rates->write = Best(write_rates);
  return true;
}

bool MeasureNlohmann(const std::string& text, Rates* rates) {
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::vector<double> read_rates;
  std::vector<double> write_rates;
  for (int i = 0; i < g_runs; ++i) {
    const Clock::time_point start = Clock::now();
    {
      nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
      if (doc.is_discarded()) return false;
    }
    read_rates.push_back(mb / Seconds(Clock::now() - start));
  }
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  for (int i = 0; i < g_runs; ++i) {
    const Clock::time_point start = Clock::now();
    size_t size = 0;
    {
      const std::string out = doc.dump();
      size = out.size();
    }
    write_rates.push_back(mb / Seconds(Clock::now() - start));
    if (size < text.size() / 4) return false;
  }
  rates->read = Best(read_rates);
  rates->write = Best(write_rates);
  return true;
}

// Rates are MB of the document's text per second, for reading and writing alike.
bool MeasureIxo(const char* name, const std::string& text, const Value& document, Rates* rates) {
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::vector<double> read_rates;
  for (int i = 0; i < g_runs; ++i) {
    const Clock::time_point start = Clock::now();
    {
      std::optional<Value> parsed = ixo_client::ParseJson(text, 0, ixo_client::kJsonDepthLimit);
      if (!parsed) {
        std::printf("%s: FAILED to read\n", name);
        return false;
      }
    }
    read_rates.push_back(mb / Seconds(Clock::now() - start));
  }
  std::string first;
  if (!ixo_client::WriteJson(document, &first)) {
    std::printf("%s: FAILED to write\n", name);
    return false;
  }
  std::vector<double> write_rates;
  for (int i = 0; i < g_runs; ++i) {
    bool same = false;
    const Clock::time_point start = Clock::now();
    {
      std::string out;
      const bool ok = ixo_client::WriteJson(document, &out);
      same = ok && out.size() == first.size();
    }
    write_rates.push_back(mb / Seconds(Clock::now() - start));
    if (!same) {
      std::printf("%s: FAILED, the writer is not deterministic\n", name);
      return false;
    }
  }
  rates->read = Best(read_rates);
  rates->write = Best(write_rates);
  return true;
}

bool Profile(const std::string& text) {
  std::optional<Value> document = ixo_client::ParseJson(text, 0, ixo_client::kJsonDepthLimit);
  if (!document) return false;
  for (int i = 0; i < g_runs; ++i) {
    if (g_profile == "read") {
      if (!ixo_client::ParseJson(text, 0, ixo_client::kJsonDepthLimit)) return false;
    } else {
      std::string out;
      if (!ixo_client::WriteJson(*document, &out)) return false;
    }
  }
  return true;
}

bool Measure(const char* name, const std::string& text) {
  if (!g_profile.empty()) return Profile(text);
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::optional<Value> document = ixo_client::ParseJson(text, 0, ixo_client::kJsonDepthLimit);
  if (!document) {
    std::printf("%s: FAILED to read\n", name);
    return false;
  }
  // What was read writes back to text that reads back to the same value.
  std::string written;
  std::optional<Value> reread;
  if (ixo_client::WriteJson(*document, &written)) {
    reread = ixo_client::ParseJson(written, 0, ixo_client::kJsonDepthLimit);
  }
  if (!reread || !(*reread == *document)) {
    std::printf("%s: FAILED, the round trip differs\n", name);
    return false;
  }
  reread.reset();

  Rates ixo;
  if (!MeasureIxo(name, text, *document, &ixo)) return false;

  g_live_bytes = 0;
  g_live_blocks = 0;
  g_counting = true;
  std::optional<Value> held = ixo_client::ParseJson(text, 0, ixo_client::kJsonDepthLimit);
  const int64_t bytes = g_live_bytes;
  const int64_t blocks = g_live_blocks;
  held.reset();
  g_counting = false;
  // The platform heap adds a header of about 16 bytes to every block.
  const double heap = static_cast<double>(bytes + 16 * blocks);

  std::printf("%-9s %7.2f MB  read+free %7.1f MB/s  write %7.1f MB/s  "
              "memory %.2fx text (%.2fx with block headers, %lld blocks)\n",
              name, mb, ixo.read, ixo.write,
              static_cast<double>(bytes) / static_cast<double>(text.size()),
              heap / static_cast<double>(text.size()), static_cast<long long>(blocks));

  Rates rapid;
  Rates nlohmann;
  if (!MeasureRapidJson(text, &rapid) || !MeasureNlohmann(text, &nlohmann)) {
    std::printf("%s: FAILED, a peer refused the text\n", name);
    return false;
  }
  std::printf("%-9s RapidJSON read+free %7.1f MB/s  write %7.1f MB/s  "
              "Ixo/RapidJSON read %.2fx  write %.2fx\n",
              "", rapid.read, rapid.write, ixo.read / rapid.read, ixo.write / rapid.write);
  std::printf("%-9s nlohmann  read+free %7.1f MB/s  write %7.1f MB/s  "
              "Ixo/nlohmann  read %.2fx  write %.2fx\n",
              "", nlohmann.read, nlohmann.write, ixo.read / nlohmann.read,
              ixo.write / nlohmann.write);
  std::fflush(stdout);
  return true;
}

std::string Written(const Value& value) {
  std::string text;
  ixo_client::WriteJson(value, &text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // [document] [runs]: one document only, and fewer or more runs of each.
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2) g_runs = std::max(1, std::atoi(argv[2]));
  if (argc > 3) g_profile = argv[3];
  struct Document {
    const char* name;
    std::string (*make)();
  };
  const Document kDocuments[] = {
      {"entities", [] { return Written(EntityDocument()); }},
      {"strings", [] { return Written(StringDocument()); }},
      {"sync", SyncDocument},
      {"escapes", EscapeDocument},
      {"numbers", NumberDocument},
      {"deep", DeepDocument},
      {"wide", WideDocument},
  };
  bool ok = true;
  for (const Document& d : kDocuments) {
    if (!only.empty() && only != d.name) continue;
    ok = Measure(d.name, d.make()) && ok;
  }
  return ok ? 0 : 1;
}
