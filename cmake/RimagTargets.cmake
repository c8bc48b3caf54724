# The project's targets, each declared in one call that names what it is made of and what it
# needs; every target carries its own usage requirements and nothing is set for a whole folder.
#
#   rimag_library(NAME [INTERFACE | MODULE] ...)     a static library unless said otherwise
#   rimag_executable(NAME [QT] [EXCLUDE_FROM_ALL] ...)
#   rimag_test(NAME [OWN_MAIN] [OFFSCREEN] [UNREGISTERED] [TEST_PROPERTIES ...] ...)
#
# The arguments they share:
#   SOURCES ...          the sources
#   POSIX_SOURCES ...    added on every system but Windows (the *_posix files)
#   WINDOWS_SOURCES ...  added on Windows (the *_windows files)
#   FLOOR folder         the module include folder (cmake/ModuleIncludeFolder.cmake): public
#                        for a library, so that only its users reach `folder/...`
#   DEPS ...             linked privately
#   PUBLIC_DEPS ...      linked publicly (a library's only)
#   DEFINES ... PUBLIC_DEFINES ...     compile definitions
#   INCLUDES ... PUBLIC_INCLUDES ...   include folders
#   COPTS ...            private compile options
#   LINKOPTS ...         private link options
#   CALCULATION          compiled as the calculation is: every operation rounded to a double (or
#                        float) before the next, no fused multiply-add, no fast-math
#
# SOURCES comes last in a call and names its files one a line, so that a file added to a list is
# a change of one line. Every target is C++20 and links the project's warnings (rimag_warnings)
# privately. An INTERFACE library has no sources and no private part: its DEPS, DEFINES and
# INCLUDES are given to its users.

set(RIMAG_TARGET_OPTIONS CALCULATION)
set(RIMAG_TARGET_ONE_VALUE FLOOR)
set(RIMAG_TARGET_LISTS SOURCES POSIX_SOURCES WINDOWS_SOURCES DEPS PUBLIC_DEPS DEFINES
  PUBLIC_DEFINES INCLUDES PUBLIC_INCLUDES COPTS LINKOPTS)

# What every kind of target does with the shared arguments, read from the caller's ARG_ variables.
# `public` is the scope a library's users see (PUBLIC, or INTERFACE for an interface library;
# PRIVATE for a program, which has no users), `private` the target's own (PRIVATE, or INTERFACE).
macro(rimag_target_usage target public private)
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${target}: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if("${public}" STREQUAL "PRIVATE" AND
     (ARG_PUBLIC_DEPS OR ARG_PUBLIC_DEFINES OR ARG_PUBLIC_INCLUDES))
    message(FATAL_ERROR "${target}: a program has no users to give PUBLIC_ arguments to")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${ARG_WINDOWS_SOURCES})
  else()
    target_sources(${target} PRIVATE ${ARG_POSIX_SOURCES})
  endif()
  if(ARG_FLOOR)
    rimag_module_include_folder(${target} ${public} ${ARG_FLOOR})
  endif()
  target_compile_features(${target} ${public} cxx_std_20)
  target_link_libraries(${target} ${public} ${ARG_PUBLIC_DEPS} ${private} ${ARG_DEPS})
  target_compile_definitions(${target} ${public} ${ARG_PUBLIC_DEFINES} ${private} ${ARG_DEFINES})
  target_include_directories(${target} ${public} ${ARG_PUBLIC_INCLUDES} ${private} ${ARG_INCLUDES})
  target_compile_options(${target} ${private} ${ARG_COPTS})
  target_link_options(${target} ${private} ${ARG_LINKOPTS})
  if(NOT "${private}" STREQUAL "INTERFACE")
    target_link_libraries(${target} PRIVATE rimag_warnings)
    if(ARG_CALCULATION)
      target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
    endif()
  endif()
endmacro()

function(rimag_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "INTERFACE;MODULE;${RIMAG_TARGET_OPTIONS}"
    "${RIMAG_TARGET_ONE_VALUE}" "${RIMAG_TARGET_LISTS}")
  if(ARG_INTERFACE)
    if(ARG_SOURCES OR ARG_POSIX_SOURCES OR ARG_WINDOWS_SOURCES OR ARG_PUBLIC_DEPS OR
       ARG_PUBLIC_DEFINES OR ARG_PUBLIC_INCLUDES OR ARG_COPTS OR ARG_LINKOPTS OR ARG_CALCULATION)
      message(FATAL_ERROR
        "${name}: an INTERFACE library takes only FLOOR, DEPS, DEFINES and INCLUDES")
    endif()
    add_library(${name} INTERFACE)
    rimag_target_usage(${name} INTERFACE INTERFACE)
  elseif(ARG_MODULE)
    add_library(${name} MODULE ${ARG_SOURCES})
    rimag_target_usage(${name} PUBLIC PRIVATE)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    rimag_target_usage(${name} PUBLIC PRIVATE)
  endif()
endfunction()

# QT makes the program with qt_add_executable, which a static Qt (the Windows build's) needs to
# link the program's plugins in.
function(rimag_executable name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "QT;EXCLUDE_FROM_ALL;${RIMAG_TARGET_OPTIONS}"
    "${RIMAG_TARGET_ONE_VALUE}" "${RIMAG_TARGET_LISTS}")
  set(exclude "")
  if(ARG_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(ARG_QT)
    qt_add_executable(${name} ${exclude} ${ARG_SOURCES})
  else()
    add_executable(${name} ${exclude} ${ARG_SOURCES})
  endif()
  rimag_target_usage(${name} PRIVATE PRIVATE)
endfunction()

# A GoogleTest program over GoogleTest's main (OWN_MAIN: the program has its own and links
# GoogleTest alone), its cases registered with ctest (rimag_add_gtests) with TEST_PROPERTIES;
# OFFSCREEN: the program draws offscreen (rimag_add_offscreen_gtests); UNREGISTERED: its caller
# registers it, or the program is run by another test.
function(rimag_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "OWN_MAIN;OFFSCREEN;UNREGISTERED;${RIMAG_TARGET_OPTIONS}"
    "${RIMAG_TARGET_ONE_VALUE}" "TEST_PROPERTIES;${RIMAG_TARGET_LISTS}")
  add_executable(${name} ${ARG_SOURCES})
  rimag_target_usage(${name} PRIVATE PRIVATE)
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(ARG_UNREGISTERED)
    return()
  endif()
  if(ARG_OFFSCREEN)
    rimag_add_offscreen_gtests(${name} ${ARG_TEST_PROPERTIES})
  elseif(ARG_TEST_PROPERTIES)
    rimag_add_gtests(${name} PROPERTIES ${ARG_TEST_PROPERTIES})
  else()
    rimag_add_gtests(${name})
  endif()
endfunction()
