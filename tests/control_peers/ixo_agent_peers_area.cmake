# ixo_agent_peers_area(AREA): a test area whose tests run the coordinator with
# this build's own neighbours over the stand-in engine and drive it as a real
# agent does: through the tests' relay onto the control pipe, with the npm
# `ws` client (control_peers/ixo_control_peers_test_util.h).
set(IXO_AGENT_PEERS_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/../net/server/ixo_test_server.cmake)

function(ixo_agent_peers_area area)
  ixo_test_area(${area} ixo_client_core ixo_engine_framework)
  set(target ixo_${area}_tests)
  # Its windows need a test desktop (display and Wine prefix) of their own.
  set_tests_properties(${area} PROPERTIES RESOURCE_GROUPS desktop:1)
  target_sources(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/coordinator/ixo_coordinator_test_util.cc
    ${IXO_AGENT_PEERS_DIR}/ixo_control_peers_test_util.cc)
  find_program(IXO_NODE node REQUIRED)
  set(cache "$ENV{IXO_CACHE}")
  if(NOT cache)
    set(cache "$ENV{HOME}/.cache/ixo")
  endif()
  file(STRINGS ${cache}/control-clients.path clients LIMIT_COUNT 1)
  target_compile_definitions(${target} PRIVATE
    IXO_NODE="${IXO_NODE}"
    IXO_PEERS_SCRIPT="${IXO_AGENT_PEERS_DIR}/peers/ixo_control_peers.mjs"
    IXO_CONTROL_CLIENTS="${clients}")
  # The relay, the stand-in password bridge and the catalogues beside the tests.
  add_dependencies(${target} ixo_control_relay ixo_password_bridge_stand_in)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ixo_control_relay>
            $<TARGET_FILE_DIR:${target}>/ixo_control_relay.exe
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:ixo_password_bridge_stand_in>
            $<TARGET_FILE_DIR:${target}>/IxoBitwardenHelper.exe
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/strings.json
            $<TARGET_FILE_DIR:${target}>/resources/strings.json
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/emoji-catalog.json
            $<TARGET_FILE_DIR:${target}>/resources/emoji-catalog.json)
  # Real pages from the area's own local web server.
  ixo_use_test_server(${area})
  # ixo_agent_peers_area(AREA CHROMIUM): a headless Chromium of the area's own
  # shows them behind the stand-in engine (downloads, for one).
  if("CHROMIUM" IN_LIST ARGN)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/chromium)
    add_test(NAME ${area}_chromium_start
             COMMAND ${IXO_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/ixo_chromium.py start --dir ${dir})
    add_test(NAME ${area}_chromium_stop
             COMMAND ${IXO_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/ixo_chromium.py stop --dir ${dir})
    set_tests_properties(${area}_chromium_start PROPERTIES FIXTURES_SETUP ${area}_chromium)
    set_tests_properties(${area}_chromium_stop PROPERTIES FIXTURES_CLEANUP ${area}_chromium)
    set_property(TEST ${area} APPEND PROPERTY FIXTURES_REQUIRED ${area}_chromium)
    set_property(TEST ${area} APPEND PROPERTY ENVIRONMENT IXO_TEST_CHROMIUM_DIR=${dir})
  endif()
endfunction()
