// The colours a toast over a shell window takes: the palette the window paints
// with, else that of the Space it shows, else the appearance preferences. UI
// thread only.
#pragma once

#include "ixo_theme.h"

namespace ixo_client {

class IxoHostedShell;
class IxoNeighbourServices;
class IxoPreferences;

IxoPalette ShellToastPalette(IxoNeighbourServices& services, IxoPreferences& preferences,
                             const IxoHostedShell& shell);

}  // namespace ixo_client
