# Finds a headers-only library: its CMake package where the build's own system has it, or, in a
# cross build, the host's copy of its headers, of which only the library's own folder is copied
# into the build tree (nothing else of the host's include folder is seen). Gives the imported
# target `target` in both cases.
#   rimag_headers_only_package(PACKAGE target HEADER folder/file.h [SUFFIX sub/folder])
function(rimag_headers_only_package package target header)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "SUFFIX" "")
  find_package(${package} CONFIG QUIET)
  if(${package}_FOUND)
    return()
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(${package} CONFIG REQUIRED)
    return()
  endif()
  find_path(RIMAG_${package}_HEADERS ${header} PATHS /usr/include PATH_SUFFIXES ${ARG_SUFFIX}
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  cmake_path(GET header PARENT_PATH folder)
  set(copy ${CMAKE_BINARY_DIR}/host-headers/${package})
  file(COPY ${RIMAG_${package}_HEADERS}/${folder} DESTINATION ${copy})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${copy})
endfunction()
