// A scripted engine for the media card and a host that records what the card
// asks of its shell window.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "ixo_media_card.h"
#include "menus/ixo_menus_null_engine.h"

namespace ixo_client {

// Calls are recorded before the accept flag is returned, so a refused command shows up in the
// lists too.
struct MediaEngine : IxoNullFramework {
  // The pointer is valid only until json is next changed, so a test sets the text first and then
  // lets the card refresh.
  const char* GetMediaSessionsJson() override { return json.c_str(); }
  bool MediaSessionAction(TabId tab, int32_t code, const char* token, double value) override {
    // A null token is stored as an empty string, because building a std::string from null is
    // undefined.
    actions.emplace_back(tab, code, token ? token : "", value);
    return acceptActions;
  }
  bool RequestMediaVolume(TabId tab, const char*) override {
    volumeRequests.push_back(tab);
    return acceptVolumeRequest;
  }
  bool SetMediaVolume(TabId, double volume, const char*) override {
    volumesSet.push_back(volume);
    return acceptVolume;
  }
  void SetMediaMuted(TabId tab, bool muted, const char*) override {
    mutes.emplace_back(tab, muted);
  }
  std::string json = "[]";
  bool acceptActions = true;
  bool acceptVolumeRequest = true;
  bool acceptVolume = true;
  std::vector<std::tuple<TabId, int32_t, std::string, double>> actions;
  std::vector<TabId> volumeRequests;
  std::vector<double> volumesSet;
  std::vector<std::pair<TabId, bool>> mutes;
};

// Answers the card from plain fields that a test changes between refreshes. There is no framework
// until a test sets one. The hosted window 12 is the one that SessionJson writes, so its sessions
// belong to this shell unless windows is changed.
struct MediaHost : IxoMediaCardHost {
  ixo_framework::IxoFramework* Framework() override { return framework; }
  void HostedBrowserIds(std::vector<int64_t>* out) override { *out = windows; }
  void ShownTabIds(std::vector<int>* out) override { *out = visible; }
  void CurrentBrowserId(int64_t* out) override { *out = presented; }
  void TabTitle(std::wstring* out, int64_t, int tab) override {
    *out = L"Tab " + std::to_wstring(tab);
  }
  int Dpi() override { return dpi; }
  void InvalidateSidebar() override { ++relayouts; }
  void InvalidateCard() override { ++repaints; }
  void ActivateMediaTab(int64_t window, int tab) override { opened.emplace_back(window, tab); }
  void SetCapture(bool capture) override { captures.push_back(capture); }

  ixo_framework::IxoFramework* framework = nullptr;
  std::vector<int64_t> windows{12};
  std::vector<int> visible;
  int64_t presented = 12;
  int dpi = 96;
  int relayouts = 0;
  int repaints = 0;
  std::vector<std::pair<int64_t, int>> opened;
  std::vector<bool> captures;
};

// One session entry of the engine's JSON.
inline std::string SessionJson(int tab, const std::string& source, bool playing,
                               const std::string& extra = "") {
  // The tab number gives the token ("t2" for tab 2) and the title. The extra text is pasted in
  // before the closing brace, so it must begin with a comma, as in ,"muted":true. Nothing is
  // escaped, so source must not contain quotes.
  return "{\"windowId\":12,\"tabId\":" + std::to_string(tab) + ",\"token\":\"t" +
         std::to_string(tab) + "\",\"sourceToken\":\"" + source +
         "\",\"playing\":" + (playing ? "true" : "false") +
         ",\"title\":\"Song " + std::to_string(tab) + "\",\"artist\":\"Band\"" + extra + "}";
}

}  // namespace ixo_client
