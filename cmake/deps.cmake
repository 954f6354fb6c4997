# Third-party libraries, all linked statically.

# SQLite from the amalgamation that tools/setup.sh placed in the cache.
if(IXO_ARCH STREQUAL "x64")
  if(NOT EXISTS "${IXO_SQLITE_DIR}/sqlite3.c")
    message(FATAL_ERROR "IXO_SQLITE_DIR must name the SQLite amalgamation (run tools/setup.sh)")
  endif()
  add_library(ixo_sqlite3 STATIC ${IXO_SQLITE_DIR}/sqlite3.c)
  target_include_directories(ixo_sqlite3 SYSTEM PUBLIC ${IXO_SQLITE_DIR})
  target_compile_definitions(ixo_sqlite3 PRIVATE
    SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED
    SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_ENABLE_FTS5 SQLITE_WIN32_MALLOC=0)
  target_compile_options(ixo_sqlite3 PRIVATE -w -O2)
endif()

# zlib and libgcrypt from Debian's mingw-w64 packages.
set(IXO_MINGW_LIB /usr/${IXO_TRIPLE}/lib)
add_library(ixo_zlib STATIC IMPORTED GLOBAL)
set_target_properties(ixo_zlib PROPERTIES IMPORTED_LOCATION ${IXO_MINGW_LIB}/libz.a)

add_library(ixo_gpg_error STATIC IMPORTED GLOBAL)
set_target_properties(ixo_gpg_error PROPERTIES
  IMPORTED_LOCATION ${IXO_MINGW_LIB}/libgpg-error.a
  INTERFACE_LINK_LIBRARIES "ws2_32")
add_library(ixo_gcrypt STATIC IMPORTED GLOBAL)
set_target_properties(ixo_gcrypt PROPERTIES
  IMPORTED_LOCATION ${IXO_MINGW_LIB}/libgcrypt.a
  INTERFACE_LINK_LIBRARIES "ixo_gpg_error;ws2_32")

# GoogleTest from Debian's sources, built for the target.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
