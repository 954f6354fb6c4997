// The stand-in engine's media sessions: each page's first audio or video
// element, as the page's watcher reports it, is a session; the client's
// commands (play, pause, seek, volume, mute) are carried out on the element in
// the real page.
#include <cmath>
#include <cstdio>

#include "ixo_stand_in_framework.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// MediaSessionAction compares its raw code argument with these numbers, so they are part of the
// interface with the caller.
enum MediaAction : int32_t { kPlay = 0, kPause = 1, kSeek = 2 };

// The token depends on the tab alone: tab 7 is "media-7" whatever its page plays. RunOnMedia and
// RequestMediaVolume rebuild it to check the one the caller hands back.
std::string Token(TabId tab) { return "media-" + std::to_string(tab); }

const char* Bool(bool b) { return b ? "true" : "false"; }

// Three decimals, in a form both JSON and JavaScript read: 0.5 becomes "0.500". Neither infinity
// nor NaN exists in JSON, so those become "0".
std::string Number(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.3f", v);
  return buf;
}

// The first match in document order, looked up afresh by each command's script, so no handle to an
// element is kept between commands.
constexpr char kElement[] = "document.querySelector('video, audio')";

}  // namespace

// Sessions change with their playing, muted, volume or source; the clock
// alone is no change.
void IxoStandInFramework::NoteMedia(TabModel& t, const ChromiumPageState& state) {
  // The key is compared as text and never parsed, so the stray comma left by the cut does no harm:
  // {"playing":true,"currentTime":12.5,"duration":60} becomes {"playing":true,,"duration":60}.
  // With no comma after the clock, the erase runs to the end of the text.
  std::string key = state.media;
  if (const size_t at = key.find("\"currentTime\":"); at != std::string::npos)
    key.erase(at, key.find(',', at) - at);
  if (key == t.media_key) return;
  t.media_key = key;
  if (delegate_) delegate_->OnMediaSessionsChanged();
}

// The tab's own flag decides first; otherwise the page's last media report does. No page state, an
// empty report or one that does not parse counts as silent.
bool IxoStandInFramework::TabAudible(const TabModel& t) {
  if (t.audible) return true;
  const ChromiumPageState* state = chromium_ ? chromium_->State(t.id) : nullptr;
  if (!state || state->media.empty()) return false;
  auto m = ixo_client::ParseJsonDict(state->media, 0, 8);
  return m && m->FindBool("playing").value_or(false);
}

const char* IxoStandInFramework::GetMediaSessionsJson() {
  // The list is built in the member answer_, so the returned pointer holds only until that string
  // is next changed.
  answer_ = "[";
  const DWORD now = GetTickCount();
  for (const auto& [id, w] : windows_) {
    for (const TabModel& t : w.tabs) {
      const ChromiumPageState* state = chromium_ ? chromium_->State(t.id) : nullptr;
      if (!state || state->media.empty()) continue;
      auto m = ixo_client::ParseJsonDict(state->media, 0, 8);
      if (!m) continue;
      // A key that is missing from the report reads as false, 0 or an empty string, so an
      // incomplete report still yields a whole entry.
      auto flag = [&](const char* key) { return m->FindBool(key).value_or(false); };
      auto num = [&](const char* key) { return m->FindDouble(key).value_or(0); };
      auto text = [&](const char* key) {
        const std::string* s = m->FindString(key);
        return s ? *s : std::string();
      };
      const bool playing = flag("playing");
      const double rate = num("rate");
      const double duration = num("duration");
      // The position moves on while it plays.
      double position = num("currentTime");
      // The report is a snapshot taken at media_at, in milliseconds. One that said 10 s at rate
      // 1.5, read 2000 ms later, gives 13 s; with a duration of 12 s the next line holds it at 12.
      // A duration of 0 sets no upper limit.
      if (playing) position += (now - state->media_at) / 1000.0 * rate;
      if (duration > 0) position = std::min(position, duration);
      const std::string source = text("src").empty() ? "page-" + std::to_string(t.id) : text("src");
      // The opening bracket alone has size 1, so a longer text means an entry is already there and
      // needs a comma.
      if (answer_.size() > 1) answer_ += ",";
      answer_ += "{\"windowId\":" + std::to_string(w.id) + ",\"tabId\":" + std::to_string(t.id) +
                 ",\"token\":" + JsonQuote(Token(t.id)) + ",\"sourceToken\":" + JsonQuote(source) +
                 ",\"title\":" + JsonQuote(text("title")) + ",\"artist\":" +
                 JsonQuote(text("artist")) + ",\"playing\":" + Bool(playing) +
                 ",\"muted\":" + Bool(flag("muted")) +
                 ",\"sourceSilent\":false,\"canSetMute\":true,\"tabMuted\":" + Bool(t.muted) +
                 ",\"canSetVolume\":true,\"volumePending\":false,\"volume\":" + Number(num("volume")) +
                 ",\"currentTime\":" + Number(position) + ",\"duration\":" + Number(duration) +
                 ",\"playbackRate\":" + Number(rate) + ",\"canPlay\":" + Bool(!playing) +
                 ",\"canPause\":" + Bool(playing) + ",\"canSeek\":" + Bool(duration > 0) +
                 // Tracks and picture-in-picture are not modelled: headless
                 // pages have no window of their own to float.
                 ",\"canPreviousTrack\":false,\"canNextTrack\":false,"
                 "\"canEnterPictureInPicture\":false,\"canExitPictureInPicture\":false,"
                 "\"isPictureInPicture\":false}";
    }
  }
  // Appended as it stands, so the entry must be one complete JSON object.
  if (!extra_media_session_.empty()) {
    if (answer_.size() > 1) answer_ += ",";
    answer_ += extra_media_session_;
  }
  answer_ += "]";
  return answer_.c_str();
}

void IxoStandInFramework::SetExtraMediaSessionForTesting(const std::string& entry) {
  extra_media_session_ = entry;
  // The delegate is looked up when the deferred call runs, not when it is queued.
  Defer([this] {
    if (delegate_) delegate_->OnMediaSessionsChanged();
  });
}

bool IxoStandInFramework::RunOnMedia(const char* operation, TabId tab, const char* session_token,
                                     const std::string& script) {
  const ChromiumPageState* state = chromium_ ? chromium_->State(tab) : nullptr;
  // The null test comes before the comparison, which would otherwise build a string from a null
  // pointer.
  if (Refusing(operation,
               !state || state->media.empty() || !session_token || Token(tab) != session_token))
    return false;
  // The function wrapper keeps m out of the page's globals, and the test on m covers an element
  // removed since the last report. No callback is passed, so true means the script was sent, not
  // that the element obeyed.
  chromium_->Evaluate(tab, std::string("(() => { const m = ") + kElement + "; if (m) { " + script +
                               " } })()", nullptr);
  return true;
}

bool IxoStandInFramework::MediaSessionAction(TabId tab, int32_t code, const char* session_token,
                                             double value) {
  switch (code) {
    case kPlay: return RunOnMedia("MediaSessionAction", tab, session_token, "m.play();");
    case kPause: return RunOnMedia("MediaSessionAction", tab, session_token, "m.pause();");
    case kSeek:
      // Checked before Number, which would turn NaN into "0" and so seek to the start.
      if (!std::isfinite(value) || value < 0) return Refuse("MediaSessionAction");
      return RunOnMedia("MediaSessionAction", tab, session_token,
                        "m.currentTime = " + Number(value) + ";");
    default: return Refuse("MediaSessionAction");
  }
}

// The volume is always known here; the sessions are offered again at once.
bool IxoStandInFramework::RequestMediaVolume(TabId tab, const char* session_token) {
  const ChromiumPageState* state = chromium_ ? chromium_->State(tab) : nullptr;
  if (!state || state->media.empty() || !session_token || Token(tab) != session_token)
    return Refuse("RequestMediaVolume");
  // Deferred, so the delegate is not called from inside the client's own request.
  Defer([this] {
    if (delegate_) delegate_->OnMediaSessionsChanged();
  });
  return true;
}

bool IxoStandInFramework::SetMediaVolume(TabId tab, double volume, const char* session_token) {
  // An element's volume runs from 0 to 1, and setting it outside that range throws in the page,
  // where nothing here would hear of it.
  if (!std::isfinite(volume) || volume < 0 || volume > 1) return Refuse("SetMediaVolume");
  return RunOnMedia("SetMediaVolume", tab, session_token, "m.volume = " + Number(volume) + ";");
}

void IxoStandInFramework::SetMediaMuted(TabId tab, bool muted, const char* session_token) {
  // The result is dropped: with no return value, the caller is not told here of a stale token.
  RunOnMedia("SetMediaMuted", tab, session_token,
             std::string("m.muted = ") + (muted ? "true" : "false") + ";");
}

}  // namespace ixo_engine
