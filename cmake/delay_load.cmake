# System libraries a module binds at their first call rather than at load
# time, through the mingw-w64 delay-load helper. Under Wine every library
# loaded with the module costs milliseconds of start-up (its mapping, its
# imports and its attach), and these are not needed before the first window
# shows. Each import library is turned into a delay-import library with
# every export of the original; linked ahead of the ordinary one, it takes
# every call the module makes.
#
# ixo_delay_load(<target> <library>...) links <target> with them; the
# libraries' DLL names are in the target's IXO_DELAY_LOADED_DLLS property.

set(IXO_DELAY_LOAD_DIR ${CMAKE_BINARY_DIR}/delay_load)

function(ixo_delay_import_library lib out_path out_dll)
  find_library(IXO_IMPORT_LIB_${lib} NAMES ${lib} REQUIRED)
  set(import ${IXO_IMPORT_LIB_${lib}})
  execute_process(COMMAND ${CMAKE_DLLTOOL} --identify ${import}
    OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  string(REGEX REPLACE "[\r\n].*" "" dll "${dll}")
  if(failed OR NOT dll)
    message(FATAL_ERROR "cannot tell which DLL ${import} imports from")
  endif()
  set(out ${IXO_DELAY_LOAD_DIR}/lib${lib}_delay.a)
  # One rule per library however many modules use it.
  if(NOT TARGET ixo_delay_import_${lib})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPORT=${import}
              -DDLL=${dll} -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/make_delay_import.cmake
      DEPENDS ${import} ${PROJECT_SOURCE_DIR}/cmake/make_delay_import.cmake
      COMMENT "Delay-import library for ${dll}" VERBATIM)
    add_custom_target(ixo_delay_import_${lib} DEPENDS ${out})
  endif()
  set(${out_path} ${out} PARENT_SCOPE)
  set(${out_dll} ${dll} PARENT_SCOPE)
endfunction()

function(ixo_delay_load target)
  set(archives)
  set(dlls)
  foreach(lib ${ARGN})
    ixo_delay_import_library(${lib} archive dll)
    list(APPEND archives ${archive})
    list(APPEND dlls ${dll})
    add_dependencies(${target} ixo_delay_import_${lib})
  endforeach()
  # Linked after the target's own libraries, before the transitive ones
  # (the ordinary import libraries among them): ld takes each symbol from
  # the first archive after its use. Call this after the target's
  # target_link_libraries.
  target_link_libraries(${target} PRIVATE ${archives})
  set_property(TARGET ${target} PROPERTY IXO_DELAY_LOADED_DLLS ${dlls})
endfunction()
