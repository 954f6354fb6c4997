// The coordinator's service interfaces and part types the shell window's host
// interfaces name; declared here so the hosts compile before those parts land.
#pragma once

namespace ixo_framework {
class IxoFramework;
}

namespace ixo_client {

class EngineWindowCache;
class ShellSurfaceServices;
class ShellSpaceServices;
class ShellPreferencesHost;
class ShellAppServices;
struct AgentSpaceSummary;

}  // namespace ixo_client
