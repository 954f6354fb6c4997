// The shortcut and emoji verbs: "agentSpace.shortcuts.list" and
// ".rebind" over the preferences' shortcut rows (the settings window's
// Shortcuts pane), "agentSpace.emoji.groups" and ".list" over the emoji
// catalogue. UI thread (the dispatcher's).
#pragma once

namespace ixo_client {

class IxoControlDispatcher;
class IxoPreferences;

// `preferences`: not owned; outlives the dispatcher.
void RegisterShortcutAndEmojiVerbs(IxoControlDispatcher& dispatcher, IxoPreferences& preferences);

}  // namespace ixo_client
