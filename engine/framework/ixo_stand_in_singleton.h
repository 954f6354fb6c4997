// One browser process per user-data folder, as the engine keeps it: a later
// start on the same folder hands the links of its command line to the running
// one and ends without a client. UI thread of the browser process only; the
// engine's start-up owns it. A claim that cannot reach the running browser
// says so rather than starting a second one on the same folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ixo_engine {

class IxoStandInFramework;

// The plain arguments of a browser command line, the links it was given:
// everything that is not a switch ("--x", or "-x" and "/x"), and every
// argument after a bare "--". UTF-8, in order; empty ones left out.
std::vector<std::string> LinksOnCommandLine(const wchar_t* command_line);

class StandInSingleton {
 public:
  enum class Claim {
    // No browser runs on the folder; this process now is it.
    kFirst,
    // The running browser took the links; this process ends.
    kHandedOver,
    // A browser runs on the folder but did not answer.
    kNotAnswered,
  };

  StandInSingleton() = default;
  StandInSingleton(const StandInSingleton&) = delete;
  StandInSingleton& operator=(const StandInSingleton&) = delete;
  ~StandInSingleton();

  // Held under a named mutex of the folder, so two starts at once never both
  // become the browser. On kFirst the window later starts find is made on the
  // calling thread.
  [[nodiscard]] Claim ClaimOrHandOver(const std::string& user_data_dir,
                                      const std::vector<std::string>& links);
  // Later starts reach the framework (those that came before it, now); null
  // detaches it. Not owned; attached only while it lives.
  void Attach(IxoStandInFramework* framework);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  bool Take(const COPYDATASTRUCT& data);
  void DeliverWaiting();

  HWND window_ = nullptr;
  IxoStandInFramework* framework_ = nullptr;
  // Each later start's links, in arrival order, until delivered.
  std::vector<std::vector<std::string>> waiting_;
};

}  // namespace ixo_engine
