// The sync setup window's automation: its state as JSON, built afresh from
// the window's fields on every request, and the named actions agents and the
// test rig run on it, each answered with an error code (empty when accepted).
#include "ixo_clipboard_text.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_string_util.h"
#include "ixo_sync_setup_window.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// "<index>:<rest>" with the index inside [0, count); false otherwise.
bool SplitIndexed(const std::string& value, int count, int* index, std::string* rest) {
  // The cut is at the first colon, so later ones stay in the rest: with a count of 3, "2:assign:0"
  // gives index 2 and the rest "assign:0".
  const size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  int32_t parsed = 0;
  if (!StringToInt(std::string_view(value).substr(0, colon), &parsed)) return false;
  // With three entries "3:new" is refused, as is a negative index. The outputs are written only
  // after this last check, so a caller's variables keep their values on failure, and on success
  // the index can be used on the vector without another test.
  if (parsed < 0 || parsed >= count) return false;
  *index = parsed;
  *rest = value.substr(colon + 1);
  return true;
}

}  // namespace

// A key that does not apply is left out instead of being sent empty, so a reader must test for its
// presence: "locals" appears only on the profiles page, "inputError" only while there is such a
// text.
std::string IxoSyncSetupWindow::AutomationStateJson() const {
  base::DictValue state;
  state.Set("page", SyncSetupPageName(page_));
  state.Set("busy", busy_);
  state.Set("canClose", CanClose());
  state.Set("title", WideToUtf8(PageTitle()));
  // Tells only whether there is a code to go back to. The "back" action needs that too, but also
  // answers "wrong_page" while busy_ is set, so "busy" has to be read along with this.
  if (page_ == confirmingRecoveryCode) state.Set("canGoBack", !recoveryCode_.empty());
  if (RemovalSectionShown()) {
    base::DictValue removal;
    // resetOffered_ picks one of the two names, and it is the one RunAutomationAction accepts at
    // that moment; the other gets "wrong_page".
    removal.Set("action", resetOffered_ ? "resetSync" : "removeDevice");
    removal.Set("enabled", RemovalEnabled());
    removal.Set("leaving", leaving_);
    // Taken from the stored layout, so it is the note as of the last Relayout, the same text Paint
    // draws.
    if (!layout_.noteText.empty()) removal.Set("note", WideToUtf8(layout_.noteText));
    state.Set("removal", std::move(removal));
  }
  if (!inputError_.empty()) state.Set("inputError", WideToUtf8(inputError_));
  if (page_ == error) state.Set("error", WideToUtf8(errorText_));
  if (page_ == waitingForApproval) {
    state.Set("verificationCode", WideToUtf8(verificationCode_));
    state.Set("requestId", joinRequestId_);
    // The time left at this request, not a deadline. It is not held at zero: an expiry of 5000
    // read at 6500 gives -1500.
    state.Set("expiresInMs", static_cast<double>(expiresAtMs_ - UnixTimeMs()));
  }
  if (page_ == showingRecoveryCode) state.Set("recoveryCode", WideToUtf8(recoveryCode_));
  if (page_ == profiles) {
    base::ListValue locals;
    for (size_t l = 0; l < pairing_.locals.size(); ++l) {
      base::DictValue local;
      local.Set("profileId", pairing_.locals[l].id);
      local.Set("name", pairing_.locals[l].name);
      // A profile past the end of localMatch counts as -1, which is written as "new". This is the
      // stored choice; the label in the row goes through EffectiveMatch instead.
      const int m = l < pairing_.localMatch.size() ? pairing_.localMatch[l] : -1;
      local.Set("choice", m == -1 ? std::string("new") : std::to_string(m));
      locals.Append(std::move(local));
    }
    state.Set("locals", std::move(locals));
    base::ListValue remotes;
    for (size_t i = 0; i < pairing_.remotes.size(); ++i) {
      const int r = static_cast<int>(i);
      base::DictValue remote;
      remote.Set("uuid", pairing_.remotes[i].uuid);
      remote.Set("name", WideToUtf8(RemoteDisplayName(r)));
      remote.Set("readable", pairing_.Readable(r));
      remote.Set("claimedByLocal", pairing_.Claimed(r));
      const RemoteChoice& c = pairing_.remoteChoice[i];
      // Stands for an assignment that IsAssignChoiceValid refuses as well as for no choice yet,
      // just as ChoiceLabelForRemote falls back to its "choose" text.
      std::string choice = "undecided";
      if (c.choice == RemoteChoiceKind::kCreate) {
        choice = "create";
      } else if (pairing_.IsAssignChoiceValid(r)) {
        choice = "assign:" + std::to_string(c.local);
      }
      remote.Set("choice", choice);
      remotes.Append(std::move(remote));
    }
    state.Set("remotes", std::move(remotes));
    state.Set("canContinue", pairing_.CanContinue());
  }
  std::string json;
  if (!WriteJson(state, &json)) return "{}";
  return json;
}

// Each branch checks the page or state before it changes anything, so a refused action leaves the
// window as it was. An empty answer means the action was taken on, not that its work is done; the
// outcome has to be read from AutomationStateJson. Only "code", "local" and "remote" read the
// value.
std::string IxoSyncSetupWindow::RunAutomationAction(const std::string& action,
                                                    const std::string& value) {
  const auto on = [this](std::initializer_list<Page> pages) {
    for (Page p : pages) {
      if (page_ == p) return true;
    }
    return false;
  };
  if (action == "continue") {
    if (!on({introduction})) return "wrong_page";
    StartBootstrap();
    return "";
  }
  if (action == "saved") {
    if (!on({showingRecoveryCode})) return "wrong_page";
    SetPage(confirmingRecoveryCode);
    return "";
  }
  if (action == "back") {
    if (!on({confirmingRecoveryCode}) || recoveryCode_.empty() || busy_) return "wrong_page";
    SetPage(showingRecoveryCode);
    return "";
  }
  if (action == "copy") {
    if (!on({showingRecoveryCode})) return "wrong_page";
    // Unlike the button, the label stays as it is.
    CopyPrivateTextToClipboard(Hwnd(), recoveryCode_, 60000);
    return "";
  }
  if (action == "requestApproval") {
    if (!on({chooseJoinMethod})) return "wrong_page";
    StartJoinRequest();
    return "";
  }
  if (action == "useRecovery") {
    if (!on({chooseJoinMethod, waitingForApproval})) return "wrong_page";
    // This action is open to two pages because button 7 stands on both. The cancel comes before
    // the page change, while the window is still on the page that owns the request.
    CancelPendingJoin();
    SetPage(enteringRecoveryCode);
    return "";
  }
  if (action == "cancel") {
    if (!on({waitingForApproval})) return "wrong_page";
    CancelPendingJoin();
    SetPage(chooseJoinMethod);
    return "";
  }
  if (action == "code") {
    if (!on({enteringRecoveryCode, confirmingRecoveryCode})) return "wrong_page";
    // As if typed: the field's change notice clears the error and relays out.
    if (field_) SetWindowTextW(field_, Utf8ToWide(value).c_str());
    return "";
  }
  if (action == "submit") {
    if (!on({enteringRecoveryCode, confirmingRecoveryCode})) return "wrong_page";
    SubmitRecoveryCode();
    return "";
  }
  if (action == "tryAnother") {
    if (!on({joinDenied, joinExpired})) return "wrong_page";
    SetPage(chooseJoinMethod);
    return "";
  }
  if (action == "tryAgain") {
    if (!on({error})) return "wrong_page";
    CancelPendingJoin();
    BeginSetup();
    return "";
  }
  if (action == "local") {
    if (!on({profiles})) return "wrong_page";
    int l = 0;
    std::string target;
    if (!SplitIndexed(value, static_cast<int>(pairing_.locals.size()), &l, &target)) {
      return "invalid_value";
    }
    // The value stays -1 for "new". So "0:new" stores -1 for local 0, and "0:2" stores 2 if there
    // is a remote 2 and it can be read.
    int stored = -1;
    if (target != "new") {
      int32_t r = 0;
      if (!StringToInt(target, &r) || r < 0 || r >= static_cast<int>(pairing_.remotes.size()) ||
          !pairing_.Readable(r)) {
        return "invalid_value";
      }
      stored = r;
    }
    pairing_.localMatch[l] = stored;
    // One match can change more than its own row: AddProfileRows asks Claimed again for every
    // remote, and the continue button asks CanContinue.
    Relayout();
    Invalidate();
    return "";
  }
  if (action == "remote") {
    if (!on({profiles})) return "wrong_page";
    int r = 0;
    std::string choice;
    if (!SplitIndexed(value, static_cast<int>(pairing_.remotes.size()), &r, &choice)) {
      return "invalid_value";
    }
    RemoteChoice stored;
    if (choice == "create") {
      stored = {RemoteChoiceKind::kCreate, -1};
    } else if (choice == "none") {
      stored = {RemoteChoiceKind::kUndecided, -1};
    } else if (choice.rfind("assign:", 0) == 0) {
      int32_t l = 0;
      // The 7 is the length of "assign:". For "1:assign:0", choice is "assign:0" and the number
      // parsed is 0, the local that remote 1 goes to. Text that is no number, or an index outside
      // locals, is refused before anything is stored.
      if (!StringToInt(std::string_view(choice).substr(7), &l) || l < 0 ||
          l >= static_cast<int>(pairing_.locals.size())) {
        return "invalid_value";
      }
      stored = {RemoteChoiceKind::kAssign, l};
    } else {
      return "invalid_value";
    }
    pairing_.remoteChoice[r] = stored;
    Relayout();
    Invalidate();
    return "";
  }
  if (action == "continueProfiles") {
    if (!on({profiles})) return "wrong_page";
    if (!pairing_.CanContinue()) return "undecided";
    ContinueProfiles();
    return "";
  }
  if (action == "finishLater") {
    // Not tied to a page, unlike the actions above; CanClose alone decides. Destroy comes last,
    // and no member is touched after it.
    if (!CanClose()) return "busy";
    CancelPendingJoin();
    Destroy();
    return "";
  }
  if (action == "removeDevice" || action == "resetSync") {
    const bool reset = action == "resetSync";
    if (!RemovalSectionShown() || resetOffered_ != reset) return "wrong_page";
    if (!RemovalEnabled()) return "busy";
    // The confirmation prompt runs after this answer, from the message loop.
    PostMessageW(Hwnd(), kMsgRunAction, reset ? 17000 : 16000, 0);
    return "";
  }
  return "unknown_action";
}

}  // namespace ixo_client
