# ixo_resources_beside(TARGET NAME...): each resources/NAME, or every file
# under it when it is a directory, copied into resources\ beside TARGET's
# program, where the client looks. The copy is a build step of its own that
# depends on the file, so an edit of the catalogue alone reaches the tests (a
# copy after linking kept the old one until the program linked again).
# Programs of one directory share a copy.
function(ixo_resources_beside target)
  get_target_property(own_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(own_dir)
    message(FATAL_ERROR "ixo_resources_beside: ${target} has its own output directory")
  endif()
  set(files)
  foreach(f ${ARGN})
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/resources/${f})
      file(GLOB_RECURSE under CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/resources
           ${PROJECT_SOURCE_DIR}/resources/${f}/*)
      list(APPEND files ${under})
    else()
      list(APPEND files ${f})
    endif()
  endforeach()
  foreach(f ${files})
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/resources/${f})
    file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${copy})
    string(MAKE_C_IDENTIFIER "ixo_copy_${rel}" step)
    if(NOT TARGET ${step})
      add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/${f} ${copy}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/${f})
      add_custom_target(${step} DEPENDS ${copy})
    endif()
    add_dependencies(${target} ${step})
  endforeach()
endfunction()
