# ixo_use_test_server(AREA): gives test area AREA its own local web server.
# ctest starts it before the area's tests and stops it after them; the tests
# find it through IXO_TEST_SERVER_DIR (else <exe dir>/server) and talk to it
# with server/ixo_test_server_client.h.
set(IXO_TEST_SERVER_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(IXO_PYTHON3 python3 REQUIRED)

function(ixo_use_test_server area)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/server)
  set(script ${IXO_TEST_SERVER_SOURCE_DIR}/ixo_test_server.py)
  target_sources(ixo_${area}_tests PRIVATE ${IXO_TEST_SERVER_SOURCE_DIR}/ixo_test_server_client.cc)
  target_include_directories(ixo_${area}_tests PRIVATE ${IXO_TEST_SERVER_SOURCE_DIR}/..)
  target_link_libraries(ixo_${area}_tests PRIVATE ws2_32 crypt32)
  add_test(NAME ${area}_server_start COMMAND ${IXO_PYTHON3} ${script} start --dir ${dir})
  add_test(NAME ${area}_server_stop COMMAND ${IXO_PYTHON3} ${script} stop --dir ${dir})
  set_tests_properties(${area}_server_start PROPERTIES FIXTURES_SETUP ${area}_server)
  set_tests_properties(${area}_server_stop PROPERTIES FIXTURES_CLEANUP ${area}_server)
  set_tests_properties(${area} PROPERTIES FIXTURES_REQUIRED ${area}_server
                       ENVIRONMENT IXO_TEST_SERVER_DIR=${dir})
endfunction()

# ixo_use_chromium(AREA): a headless Chromium of the area's own, started
# before its tests and stopped after them, which shows real pages behind
# the stand-in engine; the tests find it through IXO_TEST_CHROMIUM_DIR.
function(ixo_use_chromium area)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/chromium)
  set(script ${PROJECT_SOURCE_DIR}/tools/ixo_chromium.py)
  add_test(NAME ${area}_chromium_start COMMAND ${IXO_PYTHON3} ${script} start --dir ${dir})
  add_test(NAME ${area}_chromium_stop COMMAND ${IXO_PYTHON3} ${script} stop --dir ${dir})
  set_tests_properties(${area}_chromium_start PROPERTIES FIXTURES_SETUP ${area}_chromium)
  set_tests_properties(${area}_chromium_stop PROPERTIES FIXTURES_CLEANUP ${area}_chromium)
  set_property(TEST ${area} APPEND PROPERTY FIXTURES_REQUIRED ${area}_chromium)
  set_property(TEST ${area} APPEND PROPERTY ENVIRONMENT IXO_TEST_CHROMIUM_DIR=${dir})
endfunction()
