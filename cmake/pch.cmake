# Precompiled headers: <windows.h>, the common standard headers and (for the
# tests) GoogleTest are parsed once per library instead of once per source
# file, which is most of a clean build's time. Sources still include what they
# use; -DIXO_PRECOMPILED_HEADERS=OFF builds without, to check that.
# With them GCC 12 reports more of its -Warray-bounds/-Wrestrict false positives
# on inlined std::string copies: the mingw-w64 inlines come from the
# precompiled header rather than from a system header
# (cmake/string_false_positives.cmake turns them off where they show).
option(IXO_PRECOMPILED_HEADERS "Precompile the common system headers" ON)

# ccache caches compiles that use a precompiled header only with this
# sloppiness; without it every such compile would miss the cache.
if(IXO_PRECOMPILED_HEADERS AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache"
   AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "SLOPPINESS")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(IXO_PCH_SYSTEM_HEADERS
  <windows.h> <algorithm> <cstdint> <functional> <map> <memory> <optional> <set>
  <string> <string_view> <utility> <vector>)

# ixo_precompile(TARGET header...): the system headers and the given ones,
# for a target of C++ sources only.
function(ixo_precompile target)
  if(IXO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${IXO_PCH_SYSTEM_HEADERS} ${ARGN})
  endif()
endfunction()

# ixo_precompile_like(TARGET OTHER): TARGET reuses OTHER's precompiled header
# (same compiler flags; defines and include paths of its own do not touch it).
function(ixo_precompile_like target other)
  if(IXO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()
