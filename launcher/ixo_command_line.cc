#include "ixo_command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

namespace ixo_launcher {
namespace {

std::unique_ptr<IxoCommandLine>& CurrentProcessInstance() {
  static std::unique_ptr<IxoCommandLine> instance;
  return instance;
}

std::wstring AsciiLower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

}  // namespace

IxoCommandLine::IxoCommandLine(const std::wstring& command_line) {
  int count = 0;
  // CommandLineToArgvW answers the program's own path for an empty line.
  if (!command_line.empty()) {
    LPWSTR* parsed = CommandLineToArgvW(command_line.c_str(), &count);
    if (parsed) {
      for (int i = 0; i < count; ++i) argv_.emplace_back(parsed[i]);
      LocalFree(parsed);
    }
  }
  if (argv_.empty()) argv_.emplace_back();
  first_argument_ = argv_.size();
  for (size_t i = 1; i < argv_.size(); ++i) {
    std::wstring name, value;
    if (argv_[i] == L"--" || !ParseSwitch(argv_[i], &name, &value)) {
      first_argument_ = i;
      break;
    }
  }
}

void IxoCommandLine::InitForCurrentProcess() {
  CurrentProcessInstance() = std::make_unique<IxoCommandLine>(GetCommandLineW());
}

IxoCommandLine& IxoCommandLine::ForCurrentProcess() {
  if (!CurrentProcessInstance()) InitForCurrentProcess();
  return *CurrentProcessInstance();
}

bool IxoCommandLine::ParseSwitch(const std::wstring& token, std::wstring* name,
                                 std::wstring* value) {
  size_t start = 0;
  if (token.rfind(L"--", 0) == 0) {
    start = 2;
  } else if (token.rfind(L"-", 0) == 0) {
    start = 1;
  } else {
    return false;
  }
  if (token.size() <= start) return false;
  size_t eq = token.find(L'=', start);
  if (eq == start) return false;
  *name = AsciiLower(token.substr(start, eq == std::wstring::npos ? std::wstring::npos : eq - start));
  *value = eq == std::wstring::npos ? std::wstring() : token.substr(eq + 1);
  return true;
}

bool IxoCommandLine::HasSwitch(const std::wstring& name) const {
  const std::wstring wanted = AsciiLower(name);
  for (size_t i = 1; i < first_argument_; ++i) {
    std::wstring n, v;
    if (ParseSwitch(argv_[i], &n, &v) && n == wanted) return true;
  }
  return false;
}

std::wstring IxoCommandLine::GetSwitchValue(const std::wstring& name) const {
  const std::wstring wanted = AsciiLower(name);
  std::wstring result;
  for (size_t i = 1; i < first_argument_; ++i) {
    std::wstring n, v;
    if (ParseSwitch(argv_[i], &n, &v) && n == wanted) result = v;
  }
  return result;
}

void IxoCommandLine::AppendSwitch(const std::wstring& name) {
  argv_.insert(argv_.begin() + static_cast<ptrdiff_t>(first_argument_), L"--" + name);
  ++first_argument_;
}

void IxoCommandLine::AppendSwitchWithValue(const std::wstring& name, const std::wstring& value) {
  argv_.insert(argv_.begin() + static_cast<ptrdiff_t>(first_argument_),
               L"--" + name + L"=" + value);
  ++first_argument_;
}

std::wstring IxoCommandLine::QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  // Backslashes are literal unless they precede a quote: then each one is
  // doubled, and the quote itself is escaped.
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring IxoCommandLine::GetCommandLineString() const {
  std::wstring out;
  for (size_t i = 0; i < argv_.size(); ++i) {
    if (i) out.push_back(L' ');
    out += QuoteArgument(argv_[i]);
  }
  return out;
}

}  // namespace ixo_launcher
