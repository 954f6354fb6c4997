#include "ixo_verbs_downloads.h"

#include <cstdint>
#include <string>

#include "ixo_coordinator_context.h"
#include "ixo_framework.h"
#include "ixo_json_reader.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

// The engine's list for the window; empty when it is no array.
base::ListValue DownloadsOf(ixo_framework::IxoFramework& framework, int64_t window) {
  const char* text = framework.ListDownloadsJson(window);
  std::optional<base::Value> parsed = ParseJson(text ? text : "", 0, kJsonDepthLimit);
  if (!parsed || !parsed->GetIfList()) return base::ListValue();
  return parsed->GetList().Clone();
}

IxoVerbResult DownloadsOp(IxoCoordinatorContext& shared, const IxoVerbContext& context,
                          const std::string& op) {
  ixo_framework::IxoFramework* framework = shared.framework;
  const int64_t window = context.target.browserId;
  if (!context.target.error.empty() || window <= 0 || !framework) {
    return IxoVerbResult::ErrorNamed(context.target.error.empty() ? "space_not_open"
                                                                  : context.target.error);
  }
  if (op == "list") {
    base::DictValue answer;
    answer.Set("downloads", DownloadsOf(*framework, window));
    return IxoVerbResult::Ok(std::move(answer));
  }
  const std::string guid = context.args.GetString("guid");
  if (op == "get") {
    for (const base::Value& entry : DownloadsOf(*framework, window)) {
      const base::DictValue* download = entry.GetIfDict();
      const std::string* id = download ? download->FindString("guid") : nullptr;
      if (!id || *id != guid) continue;
      base::DictValue answer;
      answer.Set("download", download->Clone());
      return IxoVerbResult::Ok(std::move(answer));
    }
    return IxoVerbResult::ErrorNamed("unknown_download");
  }
  // The engine's own reason for refusing is not passed on.
  if (!framework->ControlDownload(window, guid.c_str(), op.c_str())) {
    return IxoVerbResult::ErrorNamed("unknown_download");
  }
  return IxoVerbResult::Ok();
}

}  // namespace

void RegisterDownloadVerbs(IxoControlDispatcher& dispatcher, IxoCoordinatorContext& context) {
  IxoCoordinatorContext* c = &context;
  for (const char* op : {"list", "get", "pause", "resume", "cancel", "remove"}) {
    (void)RegisterRegistryVerb(dispatcher, std::string("agentSpace.downloads.") + op,
                               [c, op](const IxoVerbContext& context) {
                                 return DownloadsOp(*c, context, op);
                               });
  }
}

}  // namespace ixo_client
