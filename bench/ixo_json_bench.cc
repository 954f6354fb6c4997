// JSON reader and writer throughput, run on demand: builds a sync-like entity
// document (about 20 MB) and a string-heavy one (about 5 MB), then prints MB/s
// for reading and writing each (best of several runs) and the heap a parsed
// document holds relative to its text, then reads and writes the same text with
// RapidJSON and nlohmann/json and prints Ixo's rates as ratios of theirs. Exits
// with 1 when a round trip does not reproduce the input.
// Run: wine out/x64/bench/ixo_json_bench.exe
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

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kRuns = 7;

// The best run: the machine is shared, and slower runs measure the neighbours.
double Best(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

struct Rates {
  double read = 0;
  double write = 0;
};

// The same text through RapidJSON's DOM (its default parse flags and pooled
// allocator) and its compact writer.
bool MeasureRapidJson(const std::string& text, Rates* rates) {
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::vector<double> read_rates;
  std::vector<double> write_rates;
  for (int i = 0; i < kRuns; ++i) {
    rapidjson::Document doc;
    const Clock::time_point start = Clock::now();
    doc.Parse(text.data(), text.size());
    const double s = Seconds(Clock::now() - start);
    if (doc.HasParseError()) return false;
    read_rates.push_back(mb / s);
    rapidjson::StringBuffer buffer;
    const Clock::time_point write_start = Clock::now();
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    std::string out(buffer.GetString(), buffer.GetSize());
    const double ws = Seconds(Clock::now() - write_start);
    if (out.size() < text.size() / 2) return false;
    write_rates.push_back(mb / ws);
  }
  rates->read = Best(read_rates);
  rates->write = Best(write_rates);
  return true;
}

bool MeasureNlohmann(const std::string& text, Rates* rates) {
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::vector<double> read_rates;
  std::vector<double> write_rates;
  for (int i = 0; i < kRuns; ++i) {
    const Clock::time_point start = Clock::now();
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    const double s = Seconds(Clock::now() - start);
    if (doc.is_discarded()) return false;
    read_rates.push_back(mb / s);
    const Clock::time_point write_start = Clock::now();
    std::string out = doc.dump();
    const double ws = Seconds(Clock::now() - write_start);
    if (out.size() < text.size() / 2) return false;
    write_rates.push_back(mb / ws);
  }
  rates->read = Best(read_rates);
  rates->write = Best(write_rates);
  return true;
}

bool Measure(const char* name, const Value& document) {
  std::string text;
  if (!ixo_client::WriteJson(document, &text)) {
    std::printf("%s: FAILED to write\n", name);
    return false;
  }
  const double mb = static_cast<double>(text.size()) / 1e6;

  std::vector<double> write_rates;
  for (int i = 0; i < kRuns; ++i) {
    std::string out;
    const Clock::time_point start = Clock::now();
    const bool ok = ixo_client::WriteJson(document, &out);
    const double s = Seconds(Clock::now() - start);
    if (!ok || out != text) {
      std::printf("%s: FAILED, the writer is not deterministic\n", name);
      return false;
    }
    write_rates.push_back(mb / s);
  }

  std::vector<double> read_rates;
  for (int i = 0; i < kRuns; ++i) {
    const Clock::time_point start = Clock::now();
    std::optional<Value> parsed = ixo_client::ParseJson(text, 0, ixo_client::kJsonDepthLimit);
    const double s = Seconds(Clock::now() - start);
    if (!parsed || !(*parsed == document)) {
      std::printf("%s: FAILED, the parsed document differs\n", name);
      return false;
    }
    read_rates.push_back(mb / s);
  }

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

  const double read = Best(read_rates);
  const double write = Best(write_rates);
  std::printf("%-9s %7.2f MB  read %7.1f MB/s  write %7.1f MB/s  "
              "memory %.2fx text (%.2fx with block headers, %lld blocks)\n",
              name, mb, read, write,
              static_cast<double>(bytes) / static_cast<double>(text.size()),
              heap / static_cast<double>(text.size()), static_cast<long long>(blocks));

  Rates rapid;
  Rates nlohmann;
  if (!MeasureRapidJson(text, &rapid) || !MeasureNlohmann(text, &nlohmann)) {
    std::printf("%s: FAILED, a peer refused the text\n", name);
    return false;
  }
  std::printf("%-9s RapidJSON read %7.1f MB/s  write %7.1f MB/s  "
              "Ixo/RapidJSON read %.2fx  write %.2fx\n",
              "", rapid.read, rapid.write, read / rapid.read, write / rapid.write);
  std::printf("%-9s nlohmann  read %7.1f MB/s  write %7.1f MB/s  "
              "Ixo/nlohmann  read %.2fx  write %.2fx\n",
              "", nlohmann.read, nlohmann.write, read / nlohmann.read, write / nlohmann.write);
  return true;
}

}  // namespace

int main() {
  bool ok = Measure("entities", EntityDocument());
  ok = Measure("strings", StringDocument()) && ok;
  return ok ? 0 : 1;
}
