// Browser window arrival: every engine window the engine reports is matched to
// the request that asked for it (by token) and given exactly one owner: a shell
// window on a Space, a kiosk, a surface, the agent Space manager, the
// onboarding window, or nobody.
#include "ixo_window_hosting_controller.h"

#include <utility>

#include "ixo_account_controller.h"
#include "ixo_analytics_properties.h"
#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_events.h"
#include "ixo_engine_window_cache.h"
#include "ixo_import_controller.h"
#include "ixo_json_writer.h"
#include "ixo_kiosk_window.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_session_restore.h"
#include "ixo_shapes.h"
#include "ixo_shell_table.h"
#include "ixo_shell_windows_service.h"
#include "ixo_space_kinds.h"
#include "ixo_startup_timeline.h"
#include "ixo_sync_controller.h"
#include "ixo_window_lifecycle_controller.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

constexpr char kCreateFailed[] = R"({"ok":false,"error":"create_failed"})";

void PostClose(HWND handle) {
  if (handle) PostMessageW(handle, WM_CLOSE, 0, 0);
}

std::string Text(const char* text) { return text ? text : ""; }

ShellWindowParams ParamsFor(ixo_framework::WindowId window, HWND handle,
                            ixo_framework::IxoFramework* framework, EngineWindowCache* cache) {
  ShellWindowParams params;
  params.shell_id = window;
  params.first_window = window;
  params.handle = handle;
  params.framework = framework;
  params.cache = cache;
  return params;
}

std::string Quoted(const std::string& text) {
  std::string out;
  EscapeJsonString(text, &out);
  return out;
}

}  // namespace

void IxoWindowHostingController::OnBrowserWindowCreated(
    const ixo_framework::BrowserWindowCreatedInfo& info) {
  MarkStartup("coordinator: engine window created");
  const ixo_framework::WindowId window = info.window_id;
  HWND handle = static_cast<HWND>(info.hwnd);
  LOG(INFO) << "[IxoClient] OnBrowserWindowCreated windowId=" << window
            << " kind=" << static_cast<int>(info.kind) << " token=" << info.token
            << " opener=" << info.opener << " restoredFrom=" << info.restored_from
            << " incognito=" << (info.incognito ? "true" : "false");
  if (window < 1) return;
  if (host_.lifecycle() <= static_cast<int32_t>(Lifecycle::kRestorePlanned)) {
    host_.MoveLifecycle(static_cast<int32_t>(Lifecycle::kRestoring), "window");
  }
  context_.window_cache.Refresh(context_.framework, window);

  uint8_t kind =
      info.kind > ixo_framework::kNotHosted ? static_cast<uint8_t>(ixo_framework::kUser) : info.kind;
  std::optional<WindowRequest> request;
  if (info.token != 0) {
    request = context_.shell_table.TakeRequest(info.token);
    if (request) {
      LOG(INFO) << "[IxoClient] window " << window << " matches request token=" << info.token
                << " kind=" << static_cast<int>(request->kind) << " slot=" << request->slot
                << " space='" << request->space_id << "'";
    }
    if (!request && kind == ixo_framework::kSpaceBrowser) {
      if (std::optional<WindowRequest> late = context_.shell_table.TakeLateRequest(info.token)) {
        HostLateSpaceBrowser(window, handle, info, std::move(*late));
      } else {
        PostClose(handle);
      }
      host_.UpdateHousekeepingTimer();
      return;
    }
    if (!request) {
      LOG(WARNING) << "[IxoClient] window " << window << " carries token " << info.token
                   << " that is not pending; hosting as a user window";
      kind = ixo_framework::kUser;
    }
    host_.UpdateHousekeepingTimer();
  } else if (kind >= ixo_framework::kSpaceBrowser && kind <= ixo_framework::kAgentShadow) {
    LOG(WARNING) << "[IxoClient] window " << window << " announced as requested kind "
                 << static_cast<int>(kind) << " without a token";
    kind = ixo_framework::kUser;
  }

  if (request && request->login_browser) {
    host_.account().AdoptLoginBrowser(window, handle);
    return;
  }

  switch (kind) {
    case ixo_framework::kSpaceBrowser: {
      if (PlaceInRequestedSlot(window, handle, *request)) return;
      std::string profile;
      if (!context_.services.space_manager().FindSpace(request->space_id, &profile)) break;
      HWND front = request->background ? GetForegroundWindow() : nullptr;
      HostInNewShellWindow(window, handle, false, request->space_id);
      if (front) {
        if (IxoHostedShell* shell = context_.shell_table.Find(window)) shell->KeepBehind(front);
      }
      CompleteWindowRequest(window, *request);
      return;
    }
    case ixo_framework::kAgentTask:
    case ixo_framework::kAgentShadow:
      if (request->profile_id.empty()) request->profile_id = Text(info.profile);
      HostAgentWindow(window, handle, info.incognito != 0, kind, *request);
      return;
    case ixo_framework::kKiosk: {
      KioskParams params;
      params.window = window;
      params.handle = handle;
      params.framework = context_.framework;
      params.cache = &context_.window_cache;
      params.incognito = info.incognito != 0;
      params.host = &host_.KioskHost();
      std::unique_ptr<IxoHostedKiosk> kiosk = context_.services.shell_windows().CreateKiosk(params);
      if (!kiosk) {
        LOG(WARNING) << "[IxoClient] kiosk window " << window << " has no kiosk shell";
        return;
      }
      IxoHostedKiosk* placed = context_.shell_table.PutKiosk(window, std::move(kiosk));
      const std::string kiosk_space = host_.window_lifecycle().TakePendingKioskSpace();
      if (!kiosk_space.empty() && placed) placed->SetTargetSpace(kiosk_space);
      host_.Track("kiosk", "kiosk_opened", "{}");
      return;
    }
    case ixo_framework::kPeek:
    case ixo_framework::kReaderPanel:
      if (AttachSurfaceWindow(info)) return;
      break;
    case ixo_framework::kNotHosted:
      return;
    default:
      break;
  }

  // The user-window path.
  const bool incognito = info.incognito != 0;
  if (!incognito && !Text(info.undo_space).empty() && ReturnUndoneWindow(window, handle, info)) {
    return;
  }
  if (info.restored_from > 0 &&
      HostRestoredParkedWindow(window, handle, info.restored_from, Text(info.profile))) {
    return;
  }
  std::string space = incognito ? std::string() : SpaceForUserWindow(Text(info.profile));
  IxoSessionRestore* restore = host_.session_restore();
  if (!request && !incognito && restore && !restore->repair_space_id().empty()) {
    const std::string repair = restore->repair_space_id();
    std::string repair_profile;
    const std::string profile = Text(info.profile);
    if (context_.services.space_manager().FindSpace(repair, &repair_profile) &&
        (profile.empty() || profile == repair_profile) &&
        windows_.EngineWindowForSpace(repair) == 0) {
      restore->clear_repair_space_id();
      LOG(WARNING) << "[IxoClient] cold start repair: startup window " << window << " shows Space "
                   << repair;
      space = repair;
    }
  }
  HostInNewShellWindow(window, handle, incognito, space);
  if (!request && !incognito && host_.control_window()) {
    host_.window_lifecycle().ScheduleStartupTakeover(window);
  }
}

void IxoWindowHostingController::HostInNewShellWindow(ixo_framework::WindowId window, HWND handle,
                                                      bool incognito, const std::string& space_id) {
  ShellWindowParams params = ParamsFor(window, handle, context_.framework, &context_.window_cache);
  params.on_window_gone = [this](int64_t shell_id) { OnShellWindowGone(shell_id); };
  host_.FillShellWindowParams(&params);
  params.incognito = incognito;
  params.login_required = host_.access_mode() == 0;
  params.space_id = space_id;
  std::unique_ptr<IxoHostedShell> created =
      context_.services.shell_windows().CreateShellWindow(params);
  if (!created) {
    LOG(WARNING) << "[IxoClient] engine window " << window << " has no shell window";
    return;
  }
  // The first window is on screen: Direct2D loads before its first paint.
  PreloadDrawingLibraries();
  IxoHostedShell* shell = context_.shell_table.Add(
      window, std::move(created), [](IxoHostedShell* s) { s->InvalidateModel(); },
      /*agent=*/false, incognito);
  context_.shell_table.Link(window, window);
  const IxoPreferencesData& data = context_.preferences.data();
  shell->ApplyMediaPlayerSettings(data.sidebar_media_player_enabled,
                                  data.sidebar_media_presentation_mode);
  shell->InvalidateModel();
  LOG(INFO) << "[IxoClient] engine window " << window << " hosted in a new shell window"
            << (incognito ? " (incognito)" : "") << " on Space '" << space_id << "'";
  if (incognito) return;
  if (IxoSessionRestore* restore = host_.session_restore()) restore->Disarm();
  host_.NoteActiveSpace(shell->CurrentSpaceId());
  host_.PublishSpacesAndRules();
  if (HWND control = host_.control_window()) PostMessageW(control, kMsgRefreshCards, 0, 0);
}

std::string IxoWindowHostingController::SpaceForUserWindow(const std::string& profile_id) {
  IxoSpaceManagerService& spaces = context_.services.space_manager();
  std::string default_profile;
  if (!spaces.FindSpace(spaces.DefaultSpaceId(), &default_profile) || profile_id.empty()) {
    return std::string();
  }
  if (default_profile == profile_id) return std::string();
  std::string candidate;
  std::string profile;
  if (IxoSessionRestore* restore = host_.session_restore()) {
    const std::string startup = restore->LandingSpaceId();
    if (spaces.FindSpace(startup, &profile) && profile == profile_id &&
        !IsIncognitoSpaceId(startup)) {
      candidate = startup;
    }
  }
  if (candidate.empty()) {
    for (const std::string& id : spaces.SpaceIds()) {
      if (spaces.FindSpace(id, &profile) && profile == profile_id) {
        candidate = id;
        break;
      }
    }
  }
  if (candidate.empty()) {
    LOG(WARNING) << "[IxoClient] a user window of profile " << profile_id
                 << " has no Space of its profile; hosted as the default Space (profile "
                 << default_profile << ")";
    return std::string();
  }
  LOG(INFO) << "[IxoClient] user window of profile " << profile_id << " hosted on Space "
            << candidate << ", not the default Space (profile " << default_profile << ")";
  return candidate;
}

bool IxoWindowHostingController::PlaceInRequestedSlot(ixo_framework::WindowId window, HWND handle,
                                                      const WindowRequest& request) {
  std::string profile;
  if (context_.services.space_manager().FindSpace(request.space_id, &profile) &&
      profile == request.profile_id) {
    IxoHostedShell* shell = context_.shell_table.Find(request.slot);
    if (!shell) {
      if (request.slot > 0) {
        LOG(WARNING) << "[IxoClient] Space browser " << window << " arrived for slot "
                     << request.slot << ", which is gone";
      }
      return false;
    }
    shell->AttachSpaceBrowser(request.space_id, window, handle);
    context_.shell_table.Link(window, request.slot);
    EndWatchForArrivedSpace(request.slot, request.space_id);
    shell = context_.shell_table.Find(request.slot);
    if (shell && !context_.shell_table.IsAgent(request.slot)) {
      host_.NoteActiveSpace(shell->CurrentSpaceId());
    }
    host_.PublishSpacesAndRules();
    CompleteWindowRequest(window, request);
    return true;
  }
  PostClose(handle);
  if (request.reply_id != 0) {
    context_.services.control_dispatcher().CompletePendingReply(request.reply_id, kCreateFailed);
  }
  return true;
}

void IxoWindowHostingController::EndWatchForArrivedSpace(int64_t shell_id,
                                                         const std::string& space_id) {
  // Left in place, the window would keep the task's browser and the watch
  // while showing the user's Space.
  const IxoHostedShell* shell = context_.shell_table.Find(shell_id);
  if (!shell || shell->HandedOverTask().empty() || shell->CurrentSpaceId() != space_id) return;
  IxoAgentSpacesAccess& agents = context_.services.agent_spaces();
  if (!agents.WatchHandedOver() || agents.WatchedTaskId() != shell->HandedOverTask()) return;
  agents.EndWatch(/*refocus=*/true, space_id);
}

void IxoWindowHostingController::HostLateSpaceBrowser(
    ixo_framework::WindowId window, HWND handle,
    const ixo_framework::BrowserWindowCreatedInfo& info, WindowRequest request) {
  request.slot = 0;
  request.reply_id = 0;
  request.background = false;
  LOG(WARNING) << "[IxoClient] Space browser " << window
               << " arrived after its request expired; hosting it with " << request.urls.size()
               << " url(s)";
  const std::string profile = Text(info.profile);
  std::string space_profile;
  if (context_.services.space_manager().FindSpace(request.space_id, &space_profile) &&
      (profile.empty() || profile == space_profile)) {
    HostInNewShellWindow(window, handle, false, request.space_id);
  } else if (info.incognito) {
    HostInNewShellWindow(window, handle, true, std::string());
  } else {
    request.space_id = SpaceForUserWindow(profile);
    HostInNewShellWindow(window, handle, false, request.space_id);
  }
  CompleteWindowRequest(window, request);
}

void IxoWindowHostingController::CompleteWindowRequest(ixo_framework::WindowId window,
                                                       const WindowRequest& request) {
  if (context_.framework) {
    for (const std::string& url : request.urls)
      context_.framework->OpenUrlInWindow(window, url.c_str());
  }
  for (const auto& [source, tab] : request.moved_tabs) {
    if (!context_.framework) break;
    context_.framework->CloseTab(source, tab);
  }
  for (ixo_framework::WindowId kiosk_window : request.kiosk_windows_to_close) {
    if (IxoHostedKiosk* kiosk = context_.shell_table.FindKiosk(kiosk_window)) {
      PostClose(kiosk->window_handle());
    }
  }
  if (request.reply_id != 0) {
    context_.services.control_dispatcher().CompletePendingReply(
        request.reply_id, R"({"ok":true,"windowId":)" + std::to_string(window) +
                              R"(,"windowOpened":)" + (request.reused ? "false" : "true") + "}");
  }
  if (request.arc_migration) {
    host_.import_controller().migration().NoteArcMigrationWindow(window, request.space_id);
  }
  if (host_.windowless_restore_waiting() && request.slot <= 0) {
    host_.ArmControlTimer(kTimerWindowlessRestore, 1);
  }
}

bool IxoWindowHostingController::AttachSurfaceWindow(
    const ixo_framework::BrowserWindowCreatedInfo& info) {
  IxoSurfaceCoordinatorService& surfaces = context_.services.surfaces();
  ixo_framework::WindowId opener = info.opener;
  ixo_framework::TabId opener_tab = info.opener_tab;
  if (info.kind == ixo_framework::kPeek) {
    ixo_framework::WindowId outer = 0;
    ixo_framework::TabId outer_tab = 0;
    // A peek over a peek sits over the first peek's own opener.
    if (surfaces.SurfaceOpener(opener, &outer, &outer_tab)) {
      opener = outer;
      opener_tab = outer_tab;
    }
  }
  IxoHostedShell* shell = context_.shell_table.FindByKey(opener);
  if (!shell) {
    LOG(WARNING) << "[IxoClient] surface " << info.window_id << " without an opener window "
                 << opener;
    return false;
  }
  const bool peek = info.kind == ixo_framework::kPeek;
  LOG(INFO) << "[IxoClient] " << (peek ? "peek " : "reader panel ") << info.window_id
            << " over tab " << opener_tab << " in window " << opener;
  if (!surfaces.AttachSurface(info.kind, info.window_id, static_cast<HWND>(info.hwnd), opener,
                              opener_tab, shell->window_handle())) {
    return false;
  }
  if (peek) {
    shell->InvalidateModel();
    host_.Track("peek", "peek_view_opened",
                AnalyticsPeekOpenedProps(info.explicit_request ? "explicit" : "auto",
                                         shell->TabKindName(opener_tab)));
  }
  return true;
}

void IxoWindowHostingController::HostAgentWindow(ixo_framework::WindowId window, HWND handle,
                                                 bool incognito, uint8_t kind,
                                                 const WindowRequest& request) {
  // The window goes back at once and the agent is told why.
  const auto refuse = [&](const char* why, const char* answer) {
    LOG(INFO) << "[IxoClient] " << why << ": " << request.task_id;
    PostClose(handle);
    if (request.reply_id != 0) {
      context_.services.control_dispatcher().CompletePendingReply(request.reply_id, answer);
    }
  };
  const IxoPreferencesData& data = context_.preferences.data();
  if (request.user_space_check &&
      (!data.cdp_agent_access_enabled || !data.agent_user_space_operations_enabled)) {
    refuse("shadow window refused on arrival",
           R"({"ok":false,"error":"user_space_operations_disabled"})");
    return;
  }
  // Exit closed every agent window there was; one arriving after it would
  // keep the process running, out of sight, after the person asked it to end.
  if (host_.window_lifecycle().quit_in_progress()) {
    refuse("agent window refused on arrival while quitting", kCreateFailed);
    return;
  }
  // The task is recorded first: its agent shell hosts the browser under the
  // agent Space's id, which a watching window borrows it by.
  const bool task_window = kind == ixo_framework::kAgentTask;
  std::string reply = R"({"ok":true,"windowId":)" + std::to_string(window);
  IxoAgentSpacesAccess::AgentWindow agent;
  agent.task_window = task_window;
  agent.task_id = request.task_id;
  agent.window = window;
  agent.profile_id = request.profile_id;
  agent.agent_name = request.agent_name;
  agent.persistent = request.persistent;
  agent.incognito = incognito;
  agent.now = host_.HostingTickNow();
  context_.services.agent_spaces().RegisterWindow(agent, &reply);
  ShellWindowParams params = ParamsFor(window, handle, context_.framework, &context_.window_cache);
  params.on_window_gone = [this](int64_t shell_id) { OnShellWindowGone(shell_id); };
  host_.FillShellWindowParams(&params);
  params.agent = true;
  if (task_window) {
    for (const IxoAgentSpacesAccess::AgentSpace& space :
         context_.services.agent_spaces().AgentSpaces()) {
      if (space.task_id == request.task_id) params.space_id = space.space_id;
    }
  }
  if (std::unique_ptr<IxoHostedShell> created =
          context_.services.shell_windows().CreateShellWindow(params)) {
    IxoHostedShell* shell = context_.shell_table.Add(
        window, std::move(created), [](IxoHostedShell* s) { s->InvalidateModel(); },
        /*agent=*/true, incognito);
    context_.shell_table.Link(window, window);
    // Its card is configured like every window's; the shell keeps it silent.
    const IxoPreferencesData& data = context_.preferences.data();
    shell->ApplyMediaPlayerSettings(data.sidebar_media_player_enabled,
                                    data.sidebar_media_presentation_mode);
    shell->InvalidateModel();
  }
  if (request.agent_profile) reply += R"(,"agentProfile":true)";
  reply += "}";
  if (task_window) {
    host_.Track("agent", "agent_task_started",
                std::string(R"({"origin":"ixo_agent","persistent":)") +
                    (request.persistent ? "true" : "false") + R"(,"agent_name":)" +
                    Quoted(request.agent_name) + "}");
    host_.NoteFirstTimeAction("agent_task");
  } else {
    host_.Track("agent", "agent_shadow_window_opened",
                AnalyticsShadowWindowProps("ixo_agent", incognito));
  }
  host_.UpdateHousekeepingTimer();
  if (request.reply_id != 0) {
    context_.services.control_dispatcher().CompletePendingReply(request.reply_id, reply);
  }
}

}  // namespace ixo_client
