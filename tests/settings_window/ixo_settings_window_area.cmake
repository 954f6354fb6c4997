# ixo_settings_window_area(AREA): a test area of the settings window. The
# window tests click and type through xdotool; the cursor, the keyboard
# focus and the foreground are the desktop's, so each area gets a test
# desktop of its own. Its key service talks to the tests' own sync and key
# server (tests/sync/server), started by ctest around the area's tests.
find_program(IXO_NODE node REQUIRED)

function(ixo_settings_window_area area)
  ixo_test_area(${area} ixo_client_core ixo_engine_framework)
  set(target ixo_${area}_tests)
  set(settings ${PROJECT_SOURCE_DIR}/tests/settings_window)
  # Among the longest areas: started first, so a run does not end waiting on one.
  set_tests_properties(${area} PROPERTIES RESOURCE_GROUPS desktop:1 COST 200)
  # The string catalogue, the application icon and the emoji catalogue are
  # read from resources\ beside the running program.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/resources/strings.json
            $<TARGET_FILE_DIR:${target}>/resources/strings.json
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/resources/ixo.ico
            $<TARGET_FILE_DIR:${target}>/resources/ixo.ico
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/resources/emoji-catalog.json
            $<TARGET_FILE_DIR:${target}>/resources/emoji-catalog.json)
  # The coordinator of these tests is the coordinator area's recording one.
  target_sources(${target} PRIVATE
                 ${PROJECT_SOURCE_DIR}/tests/coordinator/ixo_coordinator_test_util.cc
                 ${PROJECT_SOURCE_DIR}/tests/sync/ixo_sync_test_server.cc)
  target_include_directories(${target} PRIVATE ${settings} ${PROJECT_SOURCE_DIR}/tests/coordinator
                             ${PROJECT_SOURCE_DIR}/tests/sync)
  target_link_libraries(${target} PRIVATE crypt32)
  # The about page's update check loads the update library stand-in.
  ixo_use_update_dialog(${target})

  set(cache_dir "$ENV{IXO_CACHE}")
  if(NOT cache_dir)
    set(cache_dir "$ENV{HOME}/.cache/ixo")
  endif()
  file(STRINGS ${cache_dir}/sync-clients.path sync_clients LIMIT_COUNT 1)
  set(server_dir ${CMAKE_CURRENT_BINARY_DIR}/sync-server)
  set(server ${PROJECT_SOURCE_DIR}/tests/sync/server/ixo_sync_server.mjs)
  add_test(NAME ${area}_server_start
           COMMAND ${IXO_NODE} ${server} ${sync_clients} start --dir ${server_dir})
  add_test(NAME ${area}_server_stop
           COMMAND ${IXO_NODE} ${server} ${sync_clients} stop --dir ${server_dir})
  set_tests_properties(${area}_server_start PROPERTIES FIXTURES_SETUP ${area}_server)
  set_tests_properties(${area}_server_stop PROPERTIES FIXTURES_CLEANUP ${area}_server)
  set_tests_properties(${area} PROPERTIES FIXTURES_REQUIRED ${area}_server
                       ENVIRONMENT IXO_SYNC_SERVER_DIR=${server_dir})
  target_compile_definitions(${target} PRIVATE IXO_SYNC_SERVER_DIR_DEFAULT="${server_dir}")
endfunction()
