// A deterministic mutation fuzzer of the request-head reader (with the header
// and request-line helpers over each head), of the WebSocket frame reader, and
// of verb payloads run through the coordinator's own dispatcher over the
// stand-in engine, for every registry record: members missing, extra,
// mistyped, oversized, deeply nested and out of range. Run on demand:
//   ixo_control_fuzz.exe [inputs per target, default 1000000] [heads|frames|verbs|all] [seed]
//                        [guest: the verbs run past the first-run gate, as a guest]
// Inputs live in exactly sized heap buffers so a read past the end faults; a
// verb call that takes longer than the watchdog allows aborts with its input.
// To find what a run's memory goes to: IXO_FUZZ_VERBS keeps or leaves out
// records by name, IXO_FUZZ_PUMP sets how often the messages run,
// IXO_FUZZ_USAGE=N prints memory, windows and tabs every N inputs (with
// IXO_FUZZ_CLASSES the windows' classes, with IXO_FUZZ_HEAPS what each heap
// holds), and IXO_FUZZ_GROWTH what each record's calls left behind.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <windows.h>
#include <psapi.h>

#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_control_http.h"
#include "ixo_control_websocket.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"

namespace {

struct Rng {
  uint64_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state);
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

const char* const kHeadSeeds[] = {
    "GET /json HTTP/1.1\r\nX-Ixo-Token: abc\r\n\r\n",
    "GET /ixo-agent HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: a==\r\n"
    "x-ixo-protocol: 2\r\n\r\n",
    "GET /devtools/page/ABC?x#y HTTP/1.1\r\nupgrade :  WebSocket \r\n\r\n",
    "POST / HTTP/1.1\r\n\r\n",
};

std::string Mutate(Rng& rng, std::string input) {
  const int edits = 1 + static_cast<int>(rng.Below(8));
  for (int i = 0; i < edits; ++i) {
    const uint32_t at = rng.Below(static_cast<uint32_t>(input.size() + 1));
    switch (rng.Below(6)) {
      case 0:
        if (!input.empty() && at < input.size()) input[at] = static_cast<char>(rng.Next());
        break;
      case 1:
        input.insert(at, 1, static_cast<char>(rng.Next()));
        break;
      case 2:
        if (at < input.size()) input.erase(at, 1 + rng.Below(8));
        break;
      case 3: {
        static const char* const kTokens[] = {"\r\n", "\r\n\r\n", ":", " ", "/", "?", "#",
                                              "\x7F", "\xFF", "\x80", "\x7E", "\x00"};
        input.insert(at, kTokens[rng.Below(12)]);
        break;
      }
      case 4:
        if (!input.empty()) input.insert(at, input.substr(rng.Below(input.size()), rng.Below(32)));
        break;
      default:
        if (at < input.size()) input.resize(at);
        break;
    }
  }
  return input;
}

// The bytes copied into a heap block of exactly their size.
std::string_view Exact(const std::string& bytes, std::unique_ptr<char[]>* hold) {
  hold->reset(new char[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), hold->get());
  return std::string_view(hold->get(), bytes.size());
}

uint64_t FuzzHeads(Rng& rng, uint64_t count) {
  uint64_t sink = 0;
  for (uint64_t i = 0; i < count; ++i) {
    std::string buffer = Mutate(rng, kHeadSeeds[rng.Below(4)]);
    std::string head;
    if (ixo_client::TakeRequestHead(&buffer, &head) != ixo_client::HeadScan::kComplete) {
      head = buffer;
    }
    std::unique_ptr<char[]> hold;
    const std::string_view view = Exact(head, &hold);
    sink += ixo_client::RequestMethod(view).size() + ixo_client::RequestTarget(view).size();
    sink += ixo_client::NormalizeRequestPath(ixo_client::RequestTarget(view)).size();
    sink += ixo_client::IsWebSocketUpgrade(view) ? 1 : 0;
    sink += ixo_client::FindHeader(view, "x-ixo-token").value_or("").size();
    std::string reply;
    sink += ixo_client::AcceptWebSocket(view, "", 2, &reply) ? reply.size() : 0;
  }
  return sink;
}

std::string FrameSeed(Rng& rng) {
  std::string bytes;
  const int frames = 1 + static_cast<int>(rng.Below(4));
  for (int f = 0; f < frames; ++f) {
    std::string payload(rng.Below(300), 'p');
    std::string frame = ixo_client::EncodeWebSocketFrame(static_cast<int32_t>(rng.Below(16)),
                                                         payload);
    if (rng.Below(2)) frame[0] = static_cast<char>(frame[0] & 0x7F);  // not final
    if (rng.Below(2)) {
      frame[1] = static_cast<char>(frame[1] | 0x80);
      const size_t len = frame[1] & 0x7F;
      frame.insert(len == 126 ? 4 : len == 127 ? 10 : 2, "\x01\x02\x03\x04");
    }
    bytes += frame;
  }
  return bytes;
}

uint64_t FuzzFrames(Rng& rng, uint64_t count) {
  uint64_t sink = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const std::string input = Mutate(rng, FrameSeed(rng));
    ixo_client::WebSocketFrameParser parser;
    // Fed in pieces, as reads deliver them.
    std::string buffer;
    size_t at = 0;
    bool failed = false;
    int steps = 0;
    while (!failed && at < input.size()) {
      const size_t piece = 1 + rng.Below(64);
      buffer.append(input, at, piece);
      at += piece;
      for (;;) {
        int32_t opcode = 0;
        std::string payload;
        const auto result = parser.Next(&buffer, &opcode, &payload);
        if (++steps > 100000) {
          std::fprintf(stderr, "hang at input %llu\n", static_cast<unsigned long long>(i));
          std::abort();
        }
        if (result == ixo_client::WebSocketFrameParser::kReady) {
          sink += payload.size() + static_cast<uint64_t>(opcode);
          continue;
        }
        failed = result == ixo_client::WebSocketFrameParser::kProtocolError;
        break;
      }
    }
  }
  return sink;
}


// ----- Verb payloads -----

// Strings that name real things now and then, so handlers get past their
// lookups; the rest are junk, empty or huge.
const char* const kStrings[] = {
    "", " ", "Default", "agentspace-1", "fuzz-task", "space-1", "x", "\xF0\x9F\x98\x80",
    "\\u0000", "\\ud800", "..\\\\..\\\\x", "https://example.test/a?b#c", "about:blank",
    "success", "running", "idle", "activity", "claude", "full", "png", "folder", "dark",
    "#12345G", "next", "back", "open", "cancel", "-1", "1e999", "null",
};

const char* const kNumbers[] = {
    "0", "-1", "1", "2.9", "-2.9", "2147483647", "2147483648", "-2147483649",
    "9007199254740993", "1e308", "-1e308", "1e-320", "4294967296", "18446744073709551616",
    "0.0", "-0", "100000", "3600", "7200", "1",
};

// Only a top-level member is oversized, so a long list stays a few megabytes.
std::string RandomString(Rng& rng, int depth) {
  switch (rng.Below(8)) {
    case 0:
      if (depth > 0) return "long";
      return std::string(1 + rng.Below(200000), static_cast<char>('a' + rng.Below(26)));
    case 1: {
      std::string junk;
      const uint32_t n = rng.Below(40);
      for (uint32_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(0x20 + rng.Below(0x5F));
        if (c != '"' && c != '\\') junk += c;
      }
      return junk;
    }
    default:
      return kStrings[rng.Below(std::size(kStrings))];
  }
}

std::string RandomValue(Rng& rng, int kind, int depth);

std::string Nested(Rng& rng, int depth) {
  // Up to past the reader's nesting limit.
  const uint32_t levels = 1 + rng.Below(260);
  std::string open, close;
  for (uint32_t i = 0; i < levels; ++i) {
    if (rng.Below(2)) {
      open += "[";
      close = "]" + close;
    } else {
      open += "{\"k\":";
      close = "}" + close;
    }
  }
  return open + RandomValue(rng, static_cast<int>(rng.Below(7)), depth + 1) + close;
}

// A JSON value of the kind (0 string ... 6 object, as the parameters count
// them), now and then oversized, nested or out of range.
std::string RandomValue(Rng& rng, int kind, int depth) {
  if (depth > 2) kind = static_cast<int>(rng.Below(4));
  switch (kind) {
    case 0:
      return "\"" + RandomString(rng, depth) + "\"";
    case 1:
    case 3:
      return kNumbers[rng.Below(std::size(kNumbers))];
    case 2:
      return rng.Below(2) ? "true" : "false";
    case 4:
    case 5: {
      if (rng.Below(16) == 0) return Nested(rng, depth);
      std::string list = "[";
      const uint32_t n = depth == 0 && rng.Below(10) == 0 ? rng.Below(5000) : rng.Below(6);
      for (uint32_t i = 0; i < n; ++i) {
        if (i) list += ",";
        list += RandomValue(rng, kind == 4 && rng.Below(4) ? 0 : static_cast<int>(rng.Below(7)),
                            depth + 1);
      }
      return list + "]";
    }
    default: {
      if (rng.Below(16) == 0) return Nested(rng, depth);
      static const char* const kKeys[] = {"a", "title", "url", "id", "domain", "x", "y", ""};
      std::string object = "{";
      const uint32_t n = rng.Below(5);
      for (uint32_t i = 0; i < n; ++i) {
        if (i) object += ",";
        object += "\"" + std::string(kKeys[rng.Below(std::size(kKeys))]) + "\":" +
                  RandomValue(rng, static_cast<int>(rng.Below(7)), depth + 1);
      }
      return object + "}";
    }
  }
}

// One payload for the record: each declared member present (under its name
// or an alias), missing, of another kind or null; extra members now and then.
std::string VerbPayload(Rng& rng, const ixo_client::IxoVerbSpec& spec, int64_t window) {
  std::string payload = "{";
  bool first = true;
  const auto add = [&](std::string_view key, const std::string& value) {
    if (!first) payload += ",";
    first = false;
    payload += "\"";
    payload.append(key);
    payload += "\":" + value;
  };
  for (size_t i = 0; i < spec.paramCount; ++i) {
    const ixo_client::IxoVerbParam& param = spec.params[i];
    const uint32_t roll = rng.Below(12);
    if (roll == 0) continue;
    std::string_view key = param.name;
    if (!param.alias.empty() && rng.Below(4) == 0) key = param.alias.substr(0, param.alias.find('|'));
    const int kind = static_cast<int>(param.kind);
    if (roll == 1) {
      add(key, "null");
    } else if (roll == 2) {
      add(key, RandomValue(rng, static_cast<int>(rng.Below(7)), 0));
    } else if (param.kind == ixo_client::IxoVerbKind::kInteger && rng.Below(2)) {
      add(key, std::to_string(window));
    } else {
      add(key, RandomValue(rng, kind, 0));
    }
  }
  static const char* const kExtra[] = {"taskId", "windowId", "spaceId", "space", "outPath",
                                       "guid", "targetId", "zz", "developerMode", "ok"};
  const uint32_t extras = rng.Below(4) == 0 ? 1 + rng.Below(3) : 0;
  for (uint32_t i = 0; i < extras; ++i) {
    add(kExtra[rng.Below(std::size(kExtra))], RandomValue(rng, static_cast<int>(rng.Below(7)), 0));
  }
  payload += "}";
  // Sometimes not an object, or cut short.
  switch (rng.Below(32)) {
    case 0:
      return payload.substr(0, rng.Below(static_cast<uint32_t>(payload.size())));
    case 1:
      return "[" + payload + "]";
    case 2:
      return Mutate(rng, payload);
    default:
      return payload;
  }
}

// Windows the verbs opened that stay open between pumps of the messages.
constexpr size_t kKeptWindows = 6;

std::atomic<uint64_t> g_call_started{0};
std::atomic<uint64_t> g_call_index{0};
std::string g_call_text;  // written only before g_call_started is set
bool g_in_call = false;
bool g_guest = false;
uint64_t g_prompts_in_calls = 0;

// A prompt that follows a call is answered as a person would, at once. One
// shown inside a call held the call on that answer: a fault, named with its
// input and then answered, so the run goes on to find more.
void AnswerPrompt(ixo_client::IxoPrompt* prompt, void*) {
  const ixo_client::IxoPromptSpec& spec = prompt->spec();
  if (g_in_call) {
    ++g_prompts_in_calls;
    std::fprintf(stderr, "modal prompt \"%s\" inside verb input %llu: %.600s\n",
                 ixo_client::WideToUtf8(spec.title).c_str(),
                 static_cast<unsigned long long>(g_call_index.load()), g_call_text.c_str());
    std::fflush(stderr);
  }
  prompt->Finish(spec.cancelIndex >= 0 ? spec.cancelIndex : 0);
}

// Windows of this process that are still alive, top-level and child.
BOOL CALLBACK CountWindow(HWND hwnd, LPARAM counts) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) {
    ++reinterpret_cast<int*>(counts)[0];
    if (std::getenv("IXO_FUZZ_CLASSES")) {
      wchar_t cls[64] = {};
      GetClassNameW(hwnd, cls, 64);
      std::fprintf(stderr, " [%ls%s]", cls, IsWindowVisible(hwnd) ? " visible" : "");
    }
    EnumChildWindows(
        hwnd,
        [](HWND, LPARAM children) -> BOOL {
          ++*reinterpret_cast<int*>(children);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(reinterpret_cast<int*>(counts) + 1));
  }
  return TRUE;
}

int ThreadWindowCount() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND, LPARAM counted) -> BOOL {
        ++*reinterpret_cast<int*>(counted);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

int64_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  return static_cast<int64_t>(memory.WorkingSetSize);
}

// One line of the process's state, to see what grows over a run.
void PrintUsage(ixo_client::IxoCoordinator& coordinator, uint64_t inputs, ULONGLONG begun) {
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof(memory);
  K32GetProcessMemoryInfo(GetCurrentProcess(),
                          reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
  int windows[2] = {0, 0};
  EnumWindows(&CountWindow, reinterpret_cast<LPARAM>(windows));
  HWND message_only = nullptr;
  int message_windows = 0;
  while ((message_only = FindWindowExW(HWND_MESSAGE, message_only, nullptr, nullptr))) {
    DWORD pid = 0;
    GetWindowThreadProcessId(message_only, &pid);
    if (pid == GetCurrentProcessId()) ++message_windows;
  }
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  // The engine's windows and the tabs they hold.
  std::string tabs;
  for (const ixo_framework::WindowId id : coordinator.window_cache().WindowIds()) {
    if (const ixo_framework::EngineWindowRecord* record =
            coordinator.framework() ? coordinator.framework()->GetWindowSnapshot(id, true) : nullptr) {
      tabs += " " + std::to_string(id) + ":" + std::to_string(record->tab_count);
    }
  }
  std::fprintf(stderr, "windows and tabs:%s\n", tabs.c_str());
  // IXO_FUZZ_HEAPS: what each heap holds in use, to tell a heap that grows
  // (a container, a leak) from memory outside the heaps (surfaces, mappings).
  if (std::getenv("IXO_FUZZ_HEAPS")) {
    // IXO_FUZZ_HEAPS=2 also shows the start of some large blocks.
    const bool samples = std::getenv("IXO_FUZZ_HEAPS")[0] == '2';
    constexpr size_t kSamples = 48, kSampleChars = 48;
    static char sample_text[kSamples][kSampleChars + 1];
    static DWORD sample_size[kSamples];
    size_t sampled = 0;
    uint64_t large = 0;
    HANDLE heaps[64];
    const DWORD count = std::min<DWORD>(GetProcessHeaps(64, heaps), 64);
    std::fprintf(stderr, "heaps:");
    for (DWORD h = 0; h < count; ++h) {
      PROCESS_HEAP_ENTRY entry = {};
      uint64_t busy = 0, blocks = 0;
      // Bytes in blocks under 1 KB, under 64 KB, under 1 MB and larger.
      uint64_t sized[4] = {};
      if (!HeapLock(heaps[h])) continue;
      while (HeapWalk(heaps[h], &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
          busy += entry.cbData;
          ++blocks;
          sized[entry.cbData < 1024 ? 0 : entry.cbData < 65536 ? 1 : entry.cbData < (1u << 20) ? 2 : 3] +=
              entry.cbData;
          // The start of every fourth large block, to see what they hold;
          // kept in place, as nothing may allocate while the heap is walked.
          if (samples && entry.cbData >= 65536 && ++large % 4 == 0 && sampled < kSamples) {
            const size_t n = std::min<size_t>(entry.cbData, kSampleChars);
            for (size_t c = 0; c < n; ++c) {
              const char ch = static_cast<const char*>(entry.lpData)[c];
              sample_text[sampled][c] = ch < 0x20 || ch > 0x7E ? '.' : ch;
            }
            sample_text[sampled][n] = 0;
            sample_size[sampled++] = entry.cbData;
          }
        }
      }
      HeapUnlock(heaps[h]);
      if (busy >= (1u << 20)) {
        std::fprintf(stderr, " %lu:%llu MB in %llu (%llu/%llu/%llu/%llu MB)", h,
                     static_cast<unsigned long long>(busy >> 20),
                     static_cast<unsigned long long>(blocks),
                     static_cast<unsigned long long>(sized[0] >> 20),
                     static_cast<unsigned long long>(sized[1] >> 20),
                     static_cast<unsigned long long>(sized[2] >> 20),
                     static_cast<unsigned long long>(sized[3] >> 20));
      }
    }
    std::fprintf(stderr, "\n");
    for (size_t k = 0; k < sampled; ++k) {
      std::fprintf(stderr, "  block %lu B: %s\n", static_cast<unsigned long>(sample_size[k]),
                   sample_text[k]);
    }
  }
  std::fprintf(stderr,
               "usage: %llu inputs %llu ms private %llu MB working %llu MB top %d child %d "
               "message %d user %lu gdi %lu handles %lu\n",
               static_cast<unsigned long long>(inputs),
               static_cast<unsigned long long>(GetTickCount64() - begun),
               static_cast<unsigned long long>(memory.PrivateUsage >> 20),
               static_cast<unsigned long long>(memory.WorkingSetSize >> 20), windows[0],
               windows[1], message_windows, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS),
               GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), handles);
  std::fflush(stderr);
}

uint64_t FuzzVerbs(Rng& rng, uint64_t count) {
  // Files a handler writes to a relative path land in a directory of its own.
  ixo_test::TempDir dir;
  struct CurrentDirectory {
    wchar_t old[MAX_PATH] = {};
    explicit CurrentDirectory(const std::wstring& path) {
      GetCurrentDirectoryW(MAX_PATH, old);
      SetCurrentDirectoryW(path.c_str());
    }
    ~CurrentDirectory() { SetCurrentDirectoryW(old); }
  } in_dir(dir.path());
  ixo_client::BuiltInCoordinator built;
  if (!built.started()) {
    std::fprintf(stderr, "the stand-in engine did not start\n");
    std::abort();
  }
  // Every call logs under Wine's slow console; the faults show without it.
  if (!std::getenv("IXO_FUZZ_LOG")) ixo_client::SetMinLogLevel(ixo_client::kLogError);
  ixo_client::SetPromptObserverForTesting(&AnswerPrompt, nullptr);
  ixo_client::IxoCoordinator& coordinator = built.coordinator();
  // Past the first-run gate, where the Space, import and migration handlers
  // reach further than a client nobody has entered yet.
  if (g_guest) {
    coordinator.account().ContinueAsGuest(false);
    const ULONGLONG until = GetTickCount64() + 10000;
    while (coordinator.access_mode() == 0 && GetTickCount64() < until) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(10);
    }
    if (coordinator.access_mode() == 0) {
      std::fprintf(stderr, "guest mode was not entered\n");
      std::abort();
    }
  }
  auto* dispatcher = static_cast<ixo_client::IxoControlDispatcherHolder&>(
                         coordinator.services().control_dispatcher())
                         .dispatcher();
  const std::span<const ixo_client::IxoVerbSpec> all_records = ixo_client::VerbRegistry();
  // IXO_FUZZ_VERBS="a,b,-c": only the records whose names start with a or b
  // (every record when none is named) and not with c, to find which verbs a
  // fault (or growth) comes from.
  std::vector<ixo_client::IxoVerbSpec> kept;
  if (const char* only = std::getenv("IXO_FUZZ_VERBS")) {
    std::vector<std::string> prefixes, left_out;
    for (std::string_view rest = only; !rest.empty();) {
      const size_t comma = rest.find(',');
      const std::string_view name = rest.substr(0, comma);
      if (!name.empty() && name[0] == '-') {
        left_out.emplace_back(name.substr(1));
      } else if (!name.empty()) {
        prefixes.emplace_back(name);
      }
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    const auto starts = [](std::string_view name, const std::vector<std::string>& list) {
      for (const std::string& prefix : list) {
        if (name.substr(0, prefix.size()) == prefix) return true;
      }
      return false;
    };
    for (const ixo_client::IxoVerbSpec& spec : all_records) {
      if ((prefixes.empty() || starts(spec.name, prefixes)) && !starts(spec.name, left_out)) {
        kept.push_back(spec);
      }
    }
    if (kept.empty()) {
      std::fprintf(stderr, "IXO_FUZZ_VERBS names no record\n");
      std::abort();
    }
  }
  const std::span<const ixo_client::IxoVerbSpec> registry =
      kept.empty() ? all_records : std::span<const ixo_client::IxoVerbSpec>(kept);
  std::atomic<bool> done{false};
  // A call that never comes back is a fault as much as a crash.
  std::thread watchdog([&] {
    while (!done.load()) {
      Sleep(500);
      const uint64_t started = g_call_started.load();
      if (started != 0 && GetTickCount64() - started > 30'000) {
        std::fprintf(stderr, "hang at verb input %llu: %.3100s\n",
                     static_cast<unsigned long long>(g_call_index.load()), g_call_text.c_str());
        std::fflush(stderr);
        std::abort();
      }
    }
  });
  uint64_t sink = 0;
  // Where the time goes, per record, for the summary.
  std::vector<uint64_t> spent(registry.size(), 0);
  uint64_t making = 0, calling = 0;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const auto ms = [&](uint64_t ticks) {
    return static_cast<unsigned long long>(ticks * 1000 / frequency.QuadPart);
  };
  const ULONGLONG begun = GetTickCount64();
  // Each input named before it runs, to find one that ends the process.
  const bool trace = std::getenv("IXO_FUZZ_TRACE") != nullptr;
  // IXO_FUZZ_GROWTH: the memory and windows each record's calls left behind.
  const bool growth = std::getenv("IXO_FUZZ_GROWTH") != nullptr;
  std::vector<int> windows_added(registry.size(), 0);
  std::vector<int64_t> memory_added(registry.size(), 0);
  // IXO_FUZZ_PUMP=N: the messages run every N inputs (512 unless told).
  const char* pump_text = std::getenv("IXO_FUZZ_PUMP");
  const uint64_t pump_every = std::max<uint64_t>(pump_text ? std::strtoull(pump_text, nullptr, 10) : 512, 1);
  // IXO_FUZZ_USAGE=N: the process's memory, windows and handles every N inputs.
  const uint64_t usage_every =
      std::getenv("IXO_FUZZ_USAGE") ? std::strtoull(std::getenv("IXO_FUZZ_USAGE"), nullptr, 10) : 0;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t record = rng.Below(static_cast<uint32_t>(registry.size()));
    const ixo_client::IxoVerbSpec& spec = registry[record];
    const auto& shells = coordinator.shell_table().shells();
    const int64_t window = shells.empty() ? 1 : shells.begin()->first;
    LARGE_INTEGER t0, t1, t2;
    QueryPerformanceCounter(&t0);
    const std::string payload = VerbPayload(rng, spec, window);
    QueryPerformanceCounter(&t1);
    // The head and tail of a long payload: its members sit at both ends.
    g_call_text = std::string(spec.name) + " " +
                  (payload.size() <= 3000 ? payload
                                          : payload.substr(0, 1000) + " ... " +
                                                payload.substr(payload.size() - 2000));
    g_call_index = i;
    if (trace) std::fprintf(stderr, "verbs: input %llu: %.300s\n", static_cast<unsigned long long>(i), g_call_text.c_str());
    g_call_started = GetTickCount64();
    const int windows_before = growth ? ThreadWindowCount() : 0;
    const int64_t memory_before = growth ? WorkingSet() : 0;
    g_in_call = true;
    const std::string reply =
        dispatcher->RunVerbText(std::string(spec.name), payload, 0, 0);
    g_in_call = false;
    if (growth) {
      windows_added[record] += ThreadWindowCount() - windows_before;
      memory_added[record] += WorkingSet() - memory_before;
    }
    QueryPerformanceCounter(&t2);
    making += t1.QuadPart - t0.QuadPart;
    calling += t2.QuadPart - t1.QuadPart;
    spent[record] += t2.QuadPart - t1.QuadPart;
    g_call_started = 0;
    std::optional<base::DictValue> parsed = ixo_client::ParseJsonDict(reply, 0, 200);
    if (!parsed || (!parsed->FindBool("ok") && !parsed->FindInt("pendingReply"))) {
      std::fprintf(stderr, "malformed reply at verb input %llu: %s -> %.500s\n",
                   static_cast<unsigned long long>(i), g_call_text.c_str(), reply.c_str());
      std::abort();
    }
    sink += reply.size();
    // Let the engine's answers (windows, profiles) arrive now and then.
    // What follows the calls (posted prompts among it) must not hang either.
    if (i % pump_every == pump_every - 1) {
      g_call_text = "the message pump after " + g_call_text;
      g_call_started = GetTickCount64();
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // The verbs open windows (agentSpace.newWindow most of all) that
      // nobody closes; a person would not keep hundreds, and each holds its
      // drawing surfaces, so all but the first few are closed as the rig
      // would close them.
      std::vector<int64_t> extra;
      for (const auto& [id, shell] : coordinator.shell_table().shells()) extra.push_back(id);
      if (extra.size() > kKeptWindows) {
        extra.erase(extra.begin(), extra.begin() + kKeptWindows);
        for (const int64_t id : extra) {
          (void)dispatcher->RunVerbText("agentSpace.close",
                                        "{\"windowId\":" + std::to_string(id) + "}", 0, 0);
        }
      }
      g_call_started = 0;
    }
    if (i % 100000 == 99999) {
      std::fprintf(stderr, "verbs: %llu inputs\n", static_cast<unsigned long long>(i + 1));
    }
    if (usage_every != 0 && i % usage_every == usage_every - 1) {
      PrintUsage(coordinator, i + 1, begun);
      if (growth) {
        std::vector<size_t> by(registry.size());
        for (size_t r = 0; r < by.size(); ++r) by[r] = r;
        std::sort(by.begin(), by.end(),
                  [&](size_t a, size_t b) { return memory_added[a] > memory_added[b]; });
        std::fprintf(stderr, "growth:");
        for (size_t r = 0; r < 12 && r < by.size(); ++r) {
          std::fprintf(stderr, " %.*s %lld MB %d windows;",
                       static_cast<int>(registry[by[r]].name.size()), registry[by[r]].name.data(),
                       static_cast<long long>(memory_added[by[r]] >> 20), windows_added[by[r]]);
        }
        std::fprintf(stderr, "\n");
      }
    }
  }
  done = true;
  watchdog.join();
  ixo_client::SetPromptObserverForTesting(nullptr, nullptr);
  if (g_prompts_in_calls != 0) {
    std::fprintf(stderr, "verbs: %llu modal prompt(s) inside calls\n",
                 static_cast<unsigned long long>(g_prompts_in_calls));
    std::fflush(stderr);
    std::exit(1);
  }
  std::vector<size_t> order(registry.size());
  for (size_t r = 0; r < order.size(); ++r) order[r] = r;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spent[a] > spent[b]; });
  std::fprintf(stderr, "verbs: %llu inputs over %zu records in %llu ms, no fault; slowest:",
              static_cast<unsigned long long>(count), registry.size(),
              static_cast<unsigned long long>(GetTickCount64() - begun));
  std::fprintf(stderr, " making %llu ms, calling %llu ms;", ms(making), ms(calling));
  for (size_t r = 0; r < 8 && r < order.size(); ++r) {
    std::fprintf(stderr, " %.*s %llu ms;", static_cast<int>(registry[order[r]].name.size()),
                registry[order[r]].name.data(), ms(spent[order[r]]));
  }
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  return sink;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const std::string which = argc > 2 ? argv[2] : "all";
  // A seed of its own lets runs side by side cover different inputs.
  const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 0;
  g_guest = argc > 4 && std::string(argv[4]) == "guest";
  Rng rng{seed != 0 ? seed : 0x9E3779B97F4A7C15ull};
  uint64_t sink = 0;
  const ULONGLONG start = GetTickCount64();
  if (which == "all" || which == "heads") sink ^= FuzzHeads(rng, count);
  if (which == "all" || which == "frames") sink ^= FuzzFrames(rng, count);
  if (which == "all" || which == "verbs") sink ^= FuzzVerbs(rng, count);
  std::printf("%s: %llu inputs per target in %llu ms, no fault (checksum %llu)\n", which.c_str(),
              static_cast<unsigned long long>(count),
              static_cast<unsigned long long>(GetTickCount64() - start),
              static_cast<unsigned long long>(sink));
  return 0;
}
