# ixo_coordinator_page_area(AREA): a test area of the coordinator's windows
# over real pages, apart from the coordinator area so they run side by side:
# a test desktop, local web server and headless Chromium of its own, the
# coordinator area's helpers, and the string catalogue and application icon
# read from resources\ beside the running program.
include(${CMAKE_CURRENT_LIST_DIR}/../net/server/ixo_test_server.cmake)

function(ixo_coordinator_page_area area)
  ixo_test_area(${area} ixo_client_core ixo_engine_framework)
  # Among the longest areas: started first, so a run does not end waiting on one.
  set_tests_properties(${area} PROPERTIES RESOURCE_GROUPS desktop:1 COST 200)
  set(coordinator ${PROJECT_SOURCE_DIR}/tests/coordinator)
  target_include_directories(ixo_${area}_tests PRIVATE ${coordinator})
  target_sources(ixo_${area}_tests PRIVATE ${coordinator}/ixo_coordinator_test_util.cc
                 ${coordinator}/ixo_sidebar_view_probe.cc)
  add_custom_command(TARGET ixo_${area}_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/resources/strings.json
            $<TARGET_FILE_DIR:ixo_${area}_tests>/resources/strings.json
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${PROJECT_SOURCE_DIR}/resources/ixo.ico
            $<TARGET_FILE_DIR:ixo_${area}_tests>/resources/ixo.ico)
  ixo_use_test_server(${area})
  ixo_use_chromium(${area})
  ixo_use_update_dialog(ixo_${area}_tests)
endfunction()
