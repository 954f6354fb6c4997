// Stand-in password-manager bridge for tests. Speaks length-prefixed JSON
// frames on standard input and output: a challenge first, then "status" and
// "lookup" answered from a vault file of test items. Environment:
//   IXO_PASSWORD_BRIDGE_VAULT       vault file {"status": ..., "items": [...]}
//   IXO_PASSWORD_BRIDGE_BEHAVIOUR   comma-separated ways to misbehave (below)
//   IXO_PASSWORD_BRIDGE_TRANSCRIPT  file that gets every received frame, one a line
//   IXO_PASSWORD_BRIDGE_STARTS      file that gets one line per start
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"

using base::DictValue;
using base::ListValue;
using base::Value;

namespace {

// A value that does not fit with its terminator in 4096 bytes reads as unset, the same as a
// missing one.
std::string Env(const char* name) {
  char buffer[4096];
  const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

std::set<std::string> Behaviours() {
  std::set<std::string> out;
  std::stringstream text(Env("IXO_PASSWORD_BRIDGE_BEHAVIOUR"));
  std::string word;
  while (std::getline(text, word, ',')) {
    if (!word.empty()) out.insert(word);
  }
  return out;
}

// The file is opened and closed for each line, so earlier lines are already handed over if the
// process is killed later. Binary mode keeps the line end a single '\n'.
void AppendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

HANDLE in_pipe = nullptr;
HANDLE out_pipe = nullptr;
std::set<std::string> behaviours;

bool Has(const std::string& word) { return behaviours.count(word) > 0; }

// A pipe may take fewer bytes than offered, so the rest is sent in further rounds. A write of zero
// bytes counts as failure, otherwise the loop could spin forever.
bool WriteRaw(const void* data, DWORD size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(out_pipe, p, size, &written, nullptr) || written == 0) return false;
    p += written;
    size -= written;
  }
  return true;
}

// Most significant byte first: a length of 258 goes out as 00 00 01 02. It stands apart from
// WriteText so that main can send a header with no body or with a length out of range.
bool WriteLengthHeader(uint32_t length) {
  const unsigned char head[4] = {static_cast<unsigned char>(length >> 24),
                                 static_cast<unsigned char>(length >> 16),
                                 static_cast<unsigned char>(length >> 8),
                                 static_cast<unsigned char>(length)};
  return WriteRaw(head, 4);
}

bool WriteText(const std::string& text) {
  return WriteLengthHeader(static_cast<uint32_t>(text.size())) &&
         WriteRaw(text.data(), static_cast<DWORD>(text.size()));
}

bool WriteValue(const DictValue& value) {
  std::string text;
  ixo_client::WriteJson(value, &text);
  return WriteText(text);
}

// Blocks until `size` bytes have arrived. Input that ends in the middle returns false just like
// input that ends at once, so a cut frame looks like the end.
bool ReadRaw(void* data, DWORD size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    DWORD read = 0;
    if (!ReadFile(in_pipe, p, size, &read, nullptr) || read == 0) return false;
    p += read;
    size -= read;
  }
  return true;
}

// False at the end of the input.
bool ReadText(std::string* text) {
  unsigned char head[4];
  if (!ReadRaw(head, 4)) return false;
  // Each byte is widened to uint32_t before its shift; a plain byte would be promoted to int, and
  // a top bit shifted by 24 would not fit there.
  const uint32_t length = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) |
                          (uint32_t{head[2]} << 8) | head[3];
  // The length is checked before the buffer is allocated. Zero or more than 4194304 bytes ends the
  // conversation, because the position of the next frame would no longer be known.
  if (length == 0 || length > 0x400000) return false;
  text->assign(length, '\0');
  return ReadRaw(text->data(), length);
}

// Changes ASCII letters only, so UTF-8 bytes pass through unchanged and the locale plays no part.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// True for equal hosts and when either one is a subdomain of the other. "login.example.com" (17)
// against "example.com" (11) compares from offset 5, ".example.com", and matches; "badexample.com"
// compares "dexample.com" and does not. Two siblings such as a.example.com and b.example.com do
// not match, and neither does an empty host.
bool SameSite(const std::string& a, const std::string& b) {
  const std::string x = Lower(a), y = Lower(b);
  if (x.empty() || y.empty()) return false;
  if (x == y) return true;
  auto under = [](const std::string& host, const std::string& parent) {
    return host.size() > parent.size() + 1 &&
           host.compare(host.size() - parent.size() - 1, std::string::npos, "." + parent) == 0;
  };
  return under(x, y) || under(y, x);
}

// A missing key and a value that is not a string both read as empty.
std::string Str(const DictValue& d, const char* key) {
  const std::string* s = d.FindString(key);
  return s ? *s : std::string();
}

// Uses one criterion by precedence: the domain, else the id, else the search text. The username
// narrows a domain query only. A query with none of them matches nothing and gets "found": false.
DictValue Lookup(const DictValue& vault, const DictValue& query) {
  const ListValue* items = vault.FindList("items");
  const std::string domain = Str(query, "domain"), username = Str(query, "username");
  const std::string id = Str(query, "id"), search = Lower(Str(query, "search"));
  ListValue found;
  if (items) {
    for (const Value& entry : *items) {
      const DictValue* item = entry.GetIfDict();
      if (!item) continue;
      bool match = false;
      if (!domain.empty()) {
        // Hosts are compared without regard to ASCII case, but the username has to match exactly;
        // an empty username accepts every item of the site.
        match = SameSite(Str(*item, "domain"), domain) &&
                (username.empty() || Str(*item, "username") == username);
      } else if (!id.empty()) {
        match = Str(*item, "id") == id;
      } else if (!search.empty()) {
        match = Lower(Str(*item, "name")).find(search) != std::string::npos;
      }
      // The vault is const and serves later requests too, so matches are copied rather than moved
      // out.
      if (match) found.Append(item->Clone());
    }
  }
  DictValue result;
  if (found.size() == 1) {
    result.Set("found", true);
    result.Set("item", found.front().GetDict().Clone());
  } else if (found.size() > 1) {
    // With several matches no whole item is returned, only the fields that tell them apart. The
    // credentialId is the item's own "id", so a second lookup by id can fetch the one wanted.
    result.Set("found", false);
    result.Set("ambiguous", true);
    result.Set("matches", static_cast<int>(found.size()));
    ListValue candidates;
    for (const Value& entry : found) {
      DictValue c;
      c.Set("credentialId", Str(entry.GetDict(), "id"));
      c.Set("name", Str(entry.GetDict(), "name"));
      c.Set("username", Str(entry.GetDict(), "username"));
      c.Set("uri", Str(entry.GetDict(), "uri"));
      candidates.Append(std::move(c));
    }
    result.Set("candidates", std::move(candidates));
  } else {
    result.Set("found", false);
  }
  return result;
}

// Reads the vault file whole. With no path, a file that cannot be opened or text that does not
// parse, the result is a dictionary holding just the status "notConfigured", and each lookup then
// finds nothing.
DictValue LoadVault() {
  const std::string path = Env("IXO_PASSWORD_BRIDGE_VAULT");
  DictValue vault;
  if (!path.empty()) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::string text;
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
      std::fclose(f);
      if (auto parsed = ixo_client::ParseJsonDict(text, 0, 200)) vault = std::move(*parsed);
    }
  }
  // Also covers a vault whose "status" is not a string, so the status reply has text to send.
  if (!vault.FindString("status")) vault.Set("status", "notConfigured");
  return vault;
}

// Waits for the end of the input (the client closed it), or forever.
int DrainAndExit(int code) {
  std::string ignored;
  while (ReadText(&ignored)) {
  }
  if (Has("ignore-eof")) Sleep(INFINITE);
  return code;
}

}  // namespace

int main() {
  in_pipe = GetStdHandle(STD_INPUT_HANDLE);
  out_pipe = GetStdHandle(STD_OUTPUT_HANDLE);
  // Has() reads this set, so it must be filled before the first behaviour test below.
  behaviours = Behaviours();
  const std::string transcript = Env("IXO_PASSWORD_BRIDGE_TRANSCRIPT");
  // Written before anything can end the run, so silent and refused starts are counted too.
  AppendLine(Env("IXO_PASSWORD_BRIDGE_STARTS"), std::to_string(GetCurrentProcessId()));
  // Loaded once per process; changes to the file show only after a restart.
  const DictValue vault = LoadVault();

  // No challenge is sent, but input is still consumed, so the client's writes do not block on a
  // full pipe.
  if (Has("silent")) return DrainAndExit(0);

  // Quotes, a backslash and a non-ASCII letter: the answer must carry them back
  // byte for byte.
  const std::string challenge = "stand-in/" + std::to_string(GetCurrentProcessId()) + "/" +
                                std::to_string(GetTickCount64()) + "/\"\\/\xC3\xA9";
  // At most one of the challenge variants applies, the first that matches. "challenge-missing"
  // leaves the key out altogether, which differs from sending an empty string.
  DictValue hello;
  if (Has("challenge-empty")) {
    hello.Set("challenge", "");
  } else if (Has("challenge-number")) {
    hello.Set("challenge", 42);
  } else if (!Has("challenge-missing")) {
    hello.Set("challenge", challenge);
  }
  hello.Set("version", "stand-in");
  if (!WriteValue(hello)) return 1;

  std::string text;
  if (!ReadText(&text)) return 0;
  AppendLine(transcript, text);
  auto answer = ixo_client::ParseJsonDict(text, 0, 200);
  const std::string* echoed = answer ? answer->FindString("challenge_response") : nullptr;
  // The answer must equal the real challenge even when a behaviour above sent something else in
  // its place. The received frame is already in the transcript, so the refusal line follows it.
  if (!echoed || *echoed != challenge) {
    AppendLine(transcript, "refused: wrong challenge response");
    return 2;
  }
  if (Has("exit-after-handshake")) return 3;

  // One request at a time, until the input ends. The behaviour tests are ordered and the first
  // that applies wins, so "mute" hides the later ones. Distinct exit codes tell a test what
  // happened: 2 for a wrong response, 3 after the handshake, 4 for a request that does not parse,
  // 5 for "exit-on-".
  while (ReadText(&text)) {
    AppendLine(transcript, text);
    auto request = ixo_client::ParseJsonDict(text, 0, 200);
    if (!request) return 4;
    const std::string id = Str(*request, "request_id");
    const std::string method = Str(*request, "method");
    if (Has("mute")) continue;
    // The method name is part of the word: "exit-on-lookup" still answers status requests and
    // exits at the first lookup.
    if (Has("exit-on-" + method)) return 5;
    if (Has("zero-frame")) {
      WriteLengthHeader(0);
      continue;
    }
    if (Has("oversize-frame")) {
      // One more than the largest length ReadText accepts here. No body follows, so the client has
      // to judge by the header alone.
      WriteLengthHeader(0x400001);
      continue;
    }
    if (Has("garbage-frame")) {
      // The frame itself is well formed and only its content fails to parse, which separates this
      // case from the two bad lengths above.
      WriteText("{not json");
      continue;
    }
    if (Has("other-ids")) {
      // A flood of answers to other requests for five seconds.
      const ULONGLONG until = GetTickCount64() + 5000;
      // The request is never answered under its own id. The loop is bounded by time, not by count,
      // and ends the process early if the client stops reading.
      for (int i = 0; GetTickCount64() < until; ++i) {
        DictValue other;
        other.Set("request_id", "other-" + std::to_string(i));
        other.Set("ok", true);
        if (!WriteValue(other)) return 0;
      }
      continue;
    }
    if (Has("stale-first")) {
      DictValue stale;
      // Takes the id as a decimal number: request "7" first gets a failure labelled "6", then its
      // real answer.
      stale.Set("request_id", std::to_string(std::stoull(id) - 1));
      stale.Set("ok", false);
      DictValue error;
      error.Set("message", "stale answer");
      stale.Set("error", std::move(error));
      WriteValue(stale);
      // The pause gives the client time to take in the stale frame before the real one arrives.
      Sleep(50);
    }
    DictValue reply;
    reply.Set("request_id", id);
    // From here on the reply carries the right id; these variants change only its body and apply
    // to every method.
    if (Has("error-bare")) {
      reply.Set("ok", false);
      reply.Set("error", DictValue());
    } else if (Has("error-message")) {
      reply.Set("ok", false);
      DictValue error;
      error.Set("message", "vault_locked_by_test");
      reply.Set("error", std::move(error));
    } else if (Has("no-result")) {
      // Claims success but leaves out the "result" key.
      reply.Set("ok", true);
    } else if (method == "status") {
      reply.Set("ok", true);
      DictValue result;
      result.Set("status", Str(vault, "status"));
      reply.Set("result", std::move(result));
    } else if (method == "lookup") {
      const DictValue* params = request->FindDict("params");
      const DictValue* query = params ? params->FindDict("query") : nullptr;
      reply.Set("ok", true);
      // Without a query the result is an empty dictionary, which lacks even the "found" key that
      // Lookup sets.
      reply.Set("result", query ? Lookup(vault, *query) : DictValue());
    } else {
      reply.Set("ok", false);
      DictValue error;
      error.Set("message", "unknown_method");
      reply.Set("error", std::move(error));
    }
    if (!WriteValue(reply)) return 0;
  }
  // Reached when the client has closed the pipe; sleeping here plays a bridge that has to be ended
  // from outside.
  if (Has("ignore-eof")) Sleep(INFINITE);
  return 0;
}
