#include "ixo_verbs_shortcuts.h"

#include <vector>

#include "ixo_emoji.h"
#include "ixo_preferences.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

namespace {

base::DictValue ShortcutRowsAnswer(const IxoPreferences& preferences) {
  base::ListValue rows;
  for (const IxoShortcutRow& row : preferences.ShortcutRows()) {
    base::DictValue item;
    item.Set("group", row.group);
    item.Set("label", row.label);
    item.Set("keys", row.shortcut_text);
    item.Set("name", row.command_name);
    item.Set("customized", row.customised);
    rows.Append(std::move(item));
  }
  base::DictValue answer;
  answer.Set("rows", std::move(rows));
  return answer;
}

IxoVerbResult Rebind(IxoPreferences& preferences, const IxoVerbContext& c) {
  const std::string name = c.args.GetString("name");
  bool known = false;
  for (const IxoShortcutRow& row : preferences.ShortcutRows()) {
    // The fixed quit row has no name and so can never be rebound.
    if (!name.empty() && row.command_name == name) known = true;
  }
  if (!known) return IxoVerbResult::ErrorNamed("invalid_payload");
  if (c.args.GetBool("restore", false)) {
    preferences.ResetCustomShortcut(name);
  } else {
    const int32_t vk = c.args.GetInt("vk", 0);
    if (vk < 0 || vk > 254) return IxoVerbResult::ErrorNamed("invalid_payload");
    if (vk == 0) {
      preferences.SetCustomShortcut(name, 0, false, false, false);
    } else {
      // A chord another row holds is taken from it, as the pane's recorder does.
      preferences.SetCustomShortcut(name, vk, c.args.GetBool("ctrl", false),
                                    c.args.GetBool("shift", false), c.args.GetBool("alt", false));
    }
  }
  return IxoVerbResult::Ok(ShortcutRowsAnswer(preferences));
}

IxoVerbResult EmojiGroups() {
  base::ListValue groups;
  for (const EmojiGroup& group : EmojiCatalog::Get().groups) {
    base::DictValue item;
    item.Set("name", group.name);
    item.Set("count", static_cast<int>(group.items.size()));
    groups.Append(std::move(item));
  }
  base::DictValue answer;
  answer.Set("groups", std::move(groups));
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult EmojiList(const IxoVerbContext& c) {
  const std::string wanted = c.args.GetString("group");
  const int32_t limit = c.args.GetInt("limit", 64);
  base::ListValue list;
  int32_t taken = 0;
  for (const EmojiGroup& group : EmojiCatalog::Get().groups) {
    if (taken >= limit) break;
    if (!wanted.empty() && group.name != wanted) continue;
    for (const EmojiItem& emoji : group.items) {
      if (taken >= limit) break;
      base::DictValue item;
      item.Set("id", emoji.id);
      item.Set("text", emoji.text);
      item.Set("name", emoji.name);
      list.Append(std::move(item));
      ++taken;
    }
  }
  base::DictValue answer;
  answer.Set("emoji", std::move(list));
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

void RegisterShortcutAndEmojiVerbs(IxoControlDispatcher& dispatcher, IxoPreferences& preferences) {
  IxoPreferences* prefs = &preferences;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shortcuts.list",
                             [prefs](const IxoVerbContext&) {
                               return IxoVerbResult::Ok(ShortcutRowsAnswer(*prefs));
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.shortcuts.rebind",
                             [prefs](const IxoVerbContext& c) { return Rebind(*prefs, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.emoji.groups",
                             [](const IxoVerbContext&) { return EmojiGroups(); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.emoji.list", EmojiList);
}

}  // namespace ixo_client
