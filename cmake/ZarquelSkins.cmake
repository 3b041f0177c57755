# The report skins built into the program: the project's own skins (the
# folders of skins/) packed at build time by zq_pack_skins (a tool over the
# file store and its package form) into a source of the report library.
function(zq_add_builtin_skins target)
  file(GLOB _skins LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/skins/*)
  set(_folders "")
  set(_files "")
  foreach(_skin ${_skins})
    if(IS_DIRECTORY ${_skin} AND EXISTS ${_skin}/Config.xml)
      list(APPEND _folders ${_skin})
      file(GLOB_RECURSE _inside CONFIGURE_DEPENDS ${_skin}/*)
      list(APPEND _files ${_inside})
    endif()
  endforeach()
  add_executable(zq_pack_skins ${PROJECT_SOURCE_DIR}/cmake/PackSkins.cpp)
  target_include_directories(zq_pack_skins PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(zq_pack_skins PRIVATE zq_foundation)
  set(_out ${CMAKE_BINARY_DIR}/generated/report/BuiltInSkins.cpp)
  add_custom_command(OUTPUT ${_out}
    # In a sanitizer build the tool only makes a file; leaks at its exit are
    # no test's concern.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0
            $<TARGET_FILE:zq_pack_skins> ${_out} ${_folders}
    DEPENDS zq_pack_skins ${_files}
    COMMENT "Packing the built-in report skins"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
endfunction()
