#include "ixo_navigation_menus.h"

#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_menu.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;
using ixo_framework::WindowId;

// The target was taken before the menu's nested loop and is used as it was;
// only the engine object is looked up again.
IxoFramework* FrameworkFor(IxoMenuCommands& host, WindowId target) {
  return target > 0 ? host.Framework() : nullptr;
}

void AddFavicon(IxoFramework* framework, WindowId target, const std::string& url,
                IxoMenuItem* item) {
  if (!framework || url.empty()) return;
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* pixels = framework->GetFaviconPixels(target, url.c_str(), &width, &height);
  if (!pixels || width <= 0 || height <= 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  item->imagePixels.assign(bytes, bytes + static_cast<size_t>(width) * height * 4);
  item->imageWidth = width;
  item->imageHeight = height;
}

}  // namespace

std::vector<IxoMenuItem> BuildReloadMenu() {
  std::vector<IxoMenuItem> items;
  items.emplace_back("reload.normal", I18nString("browser.reloadMenu.normalReload"));
  items.emplace_back("reload.hard", I18nString("browser.reloadMenu.hardReload"));
  items.emplace_back("reload.emptyCache", I18nString("browser.reloadMenu.emptyCacheAndHardReload"));
  return items;
}

bool RunReloadCommand(IxoMenuCommands& host, WindowId target, const IxoMenuPick& pick) {
  IxoFramework* framework = FrameworkFor(host, target);
  if (!framework) return false;
  if (pick.id == "reload.normal" || pick.id == "reload.hard") {
    framework->Reload(target, /*bypass_cache=*/pick.id == "reload.hard");
  } else if (pick.id == "reload.emptyCache") {
    framework->ExecuteCommand(target, kEmptyCacheAndHardReloadCommand);
  } else {
    return false;
  }
  return true;
}

std::vector<IxoMenuItem> BuildNavigationHistoryMenu(std::string_view entriesJson,
                                                    IxoFramework* framework, WindowId target,
                                                    bool incognito) {
  std::vector<IxoMenuItem> items;
  std::optional<base::Value> parsed = ParseJson(entriesJson, 0, kJsonDepthLimit);
  const base::ListValue* entries = parsed ? base::GetIfList(&*parsed) : nullptr;
  if (!entries) return items;
  for (const base::Value& element : *entries) {
    const base::DictValue* entry = base::GetIfDict(&element);
    if (!entry) continue;
    const std::optional<int> id = entry->FindInt("id");
    if (!id) continue;
    const std::string* title = entry->FindString("title");
    const std::string* url = entry->FindString("url");
    std::string text;
    if (title && !title->empty()) {
      text = *title;
    } else if (url) {
      text = *url;
    }
    IxoMenuItem item("nav.historyEntry",
                     EscapeMenuText(CutMenuLabel(Utf8ToWide(text), kHistoryLabelMaxUnits)));
    item.value = std::to_string(*id);
    if (url) {
      item.value2 = *url;
      AddFavicon(framework, target, *url, &item);
    }
    items.push_back(std::move(item));
  }
  if (items.empty()) return items;
  items.push_back(IxoMenuItem::InitSeparator());
  IxoMenuItem full("nav.showFullHistory",
                   I18nString("browser.navigationHistoryMenu.showFullHistory"));
  full.enabled = !incognito;
  items.push_back(std::move(full));
  return items;
}

int32_t HistoryEntryDisposition(bool secondary, bool ctrl, bool shift) {
  if (secondary || !ctrl) return 0;
  return shift ? 2 : 1;
}

bool RunHistoryEntryCommand(IxoMenuCommands& host, WindowId target, int32_t disposition,
                            const IxoMenuPick& pick) {
  if (pick.id != "nav.historyEntry") return false;
  int32_t entry = 0;
  if (!StringToInt(pick.value, &entry)) return false;
  IxoFramework* framework = FrameworkFor(host, target);
  if (!framework) return false;
  framework->GoToNavigationEntry(target, entry, disposition);
  return true;
}

}  // namespace ixo_client
