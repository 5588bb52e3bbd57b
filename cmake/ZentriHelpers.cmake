# Build helpers shared by every module of the suite.
set(ZENTRI_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The build's scripts need only Python's standard library, so the system's
# Python serves. Every find_package(Python3) runs the interpreter several
# times, and a version manager's shim first on PATH costs seconds a run on a
# busy machine: configuring took minutes for it.
foreach(python_var Python3_EXECUTABLE Python_EXECUTABLE)
  if(NOT DEFINED ${python_var} AND EXISTS /usr/bin/python3)
    set(${python_var} /usr/bin/python3 CACHE FILEPATH "Python for the build's scripts")
  endif()
endforeach()

# zentri_add_dll(<target> OUTPUT_NAME <file name without extension>
#                DEF <exports.def> [SUFFIX <.ext>] SOURCES ... [LIBS ...])
# A DLL whose export names are exactly those of its .def file, undecorated
# on both architectures (checked after every link).
function(zentri_add_dll target)
  cmake_parse_arguments(A "" "OUTPUT_NAME;DEF;SUFFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT A_DEF)
    message(FATAL_ERROR "zentri_add_dll(${target}): DEF is required")
  endif()
  get_filename_component(def "${A_DEF}" ABSOLUTE)
  add_library(${target} SHARED ${A_SOURCES} ${def})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${A_OUTPUT_NAME}")
  if(A_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX "${A_SUFFIX}")
  endif()
  # __stdcall names (Foo@8 on i686) are exported as the .def spells them.
  target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
  if(A_LIBS)
    target_link_libraries(${target} PRIVATE ${A_LIBS})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${target}> -DDEF=${def}
            -DOBJDUMP=${CMAKE_OBJDUMP} -P ${ZENTRI_CMAKE_DIR}/CheckExports.cmake
    VERBATIM)
  # On i686 the linker's import library loses the @n of __stdcall names
  # together with the exports, while callers reference Name@n. A .def that
  # spells the __stdcall exports Name@n gets an import library from
  # dlltool -k: symbols keep @n, the imported names are undecorated.
  file(READ "${def}" def_text)
  get_target_property(out_name ${target} OUTPUT_NAME)
  get_target_property(out_suffix ${target} SUFFIX)
  if(NOT out_suffix)
    set(out_suffix ".dll")
  endif()
  # A LIBRARY line that names the export directory other than the file (a
  # library known inside by an older name) would also name the DLL that
  # callers import from: their import library is written again, naming the
  # file.
  set(export_name "")
  if(def_text MATCHES "(^|\n)[ \t]*LIBRARY[ \t]+\"?([^\" \t\r\n]+)")
    set(export_name "${CMAKE_MATCH_2}")
    if(NOT export_name MATCHES "\\.")
      string(APPEND export_name ".dll")
    endif()
  endif()
  string(TOLOWER "${export_name}" export_lower)
  string(TOLOWER "${out_name}${out_suffix}" file_lower)
  if(ZENTRI_ARCH STREQUAL "i686" AND def_text MATCHES "@[0-9]")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -k -d ${def} -D ${out_name}${out_suffix}
              -l $<TARGET_LINKER_FILE:${target}>
      VERBATIM)
  elseif(export_name AND NOT export_lower STREQUAL file_lower)
    # Without @n: 64-bit callers reference the plain names.
    string(REGEX REPLACE "@[0-9]+" "" import_def_text "${def_text}")
    set(import_def "${CMAKE_CURRENT_BINARY_DIR}/${target}_import.def")
    file(WRITE "${import_def}" "${import_def_text}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -d ${import_def} -D ${out_name}${out_suffix}
              -l $<TARGET_LINKER_FILE:${target}>
      VERBATIM)
  endif()
endfunction()

# zentri_add_resource_library(<target> OUTPUT_NAME <name> SUFFIX <.r|.R>
#                             RC <script.rc> [SOURCES ...] [DEF <exports.def>])
# A language library: resources, and code only where a DEF names exports.
function(zentri_add_resource_library target)
  cmake_parse_arguments(A "" "OUTPUT_NAME;SUFFIX;RC;DEF" "SOURCES;INCLUDES" ${ARGN})
  if(A_DEF)
    zentri_add_dll(${target} OUTPUT_NAME "${A_OUTPUT_NAME}" SUFFIX "${A_SUFFIX}"
                   DEF "${A_DEF}" SOURCES ${A_RC} ${A_SOURCES})
  else()
    add_library(${target} SHARED ${A_RC})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${A_OUTPUT_NAME}"
                          SUFFIX "${A_SUFFIX}" LINKER_LANGUAGE C)
    # Nothing to run: no entry point, no C run time, no imports.
    target_link_options(${target} PRIVATE -nostdlib -Wl,--entry=0 -Wl,--exclude-all-symbols)
  endif()
  if(A_INCLUDES)
    target_include_directories(${target} PRIVATE ${A_INCLUDES})
  endif()
endfunction()

# zentri_add_ocx(<target> OUTPUT_NAME <name> DEF <exports.def> SOURCES ... [LIBS ...])
function(zentri_add_ocx target)
  zentri_add_dll(${target} SUFFIX ".ocx" ${ARGN})
endfunction()

# googletest, built for the target from Debian's googletest sources.
macro(zentri_add_googletest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  # Every test program marks its start for the test runner (cmake/wine-run),
  # and every test source reuses the header precompiled with this object.
  add_library(zentri_test_start OBJECT ${CMAKE_SOURCE_DIR}/tests/support/start_mark.cpp)
  target_link_libraries(zentri_test_start PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(zentri_test_start PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/tests/support/test_precompiled.h>")
  # ccache takes a compile that uses a precompiled header only when told
  # that the header's macros and time stamps may be left out of its key
  # (the precompiled file itself stays in it).
  set(ZENTRI_TEST_LAUNCHER "")
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(sloppiness "pch_defines,time_macros")
    if(NOT "$ENV{CCACHE_SLOPPINESS}" STREQUAL "")
      string(PREPEND sloppiness "$ENV{CCACHE_SLOPPINESS},")
    endif()
    set(ZENTRI_TEST_LAUNCHER ${CMAKE_COMMAND} -E env "CCACHE_SLOPPINESS=${sloppiness}"
        ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  zentri_use_test_pch(zentri_test_start)
endmacro()

# Sources of test programs: the precompiled test header, and a compiler
# launcher that caches compiles using it.
function(zentri_use_test_pch target)
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  if(NOT pch)
    target_precompile_headers(${target} REUSE_FROM zentri_test_start)
  endif()
  if(ZENTRI_TEST_LAUNCHER)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${ZENTRI_TEST_LAUNCHER}")
  endif()
endfunction()

# The shared Wine environment (prefix, wineserver, Xvfb) as a ctest fixture:
# brought up before the first Windows test and torn down after the last.
macro(zentri_add_wine_fixture)
  if(ZENTRI_RUN_TESTS)
    add_test(NAME wine_env_start COMMAND ${ZENTRI_CMAKE_DIR}/wine-run ${CMAKE_BINARY_DIR} --start)
    add_test(NAME wine_env_stop COMMAND ${ZENTRI_CMAKE_DIR}/wine-run ${CMAKE_BINARY_DIR} --stop)
    set_tests_properties(wine_env_start PROPERTIES FIXTURES_SETUP wine_env TIMEOUT 300)
    set_tests_properties(wine_env_stop PROPERTIES FIXTURES_CLEANUP wine_env)
    # Three environments: the tests that need a whole one (a screen, the
    # settings file) run two at a time, each alone in its own (1 and 2, see
    # zentri_add_test); every other program runs in environment 0, whose
    # windows and message boxes then never reach a screen under judgement.
    file(WRITE ${CMAKE_BINARY_DIR}/wine-env-count "3\n")
  endif()
endmacro()

# zentri_add_test(<target> SOURCES ... [LIBS ...] [TIMEOUT <s>] [FIXTURES ...])
# A Windows test program (googletest); its cases become ctest tests run
# under Wine in the 64-bit build.
function(zentri_add_test target)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;PROPERTIES" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(ZENTRI_RUN_TESTS)
    add_executable(${target} ${A_SOURCES})
    target_link_libraries(${target} PRIVATE zentri_test_start GTest::gtest_main)
  else()
    # A build whose tests do not run (the 32-bit one) compiles every test
    # source and links no test program: each such link takes in the whole
    # run time and test framework, for a program never started.
    add_library(${target} OBJECT ${A_SOURCES})
  endif()
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock ${A_LIBS})
  zentri_use_test_pch(${target})
  # A resource lock is a list too, flattened by discovery like the
  # fixtures (it would then name only its first resource): it is taken out
  # here and set whole once the cases are known.
  set(locks "")
  set(properties "")
  # The lock's resources are the lower-case words after it, up to the next
  # property's name.
  set(take_lock FALSE)
  foreach(item IN LISTS A_PROPERTIES)
    if(take_lock AND NOT item MATCHES "^[A-Z][A-Z0-9_]*$")
      string(REPLACE "\\" "" item "${item}")
      list(APPEND locks ${item})
    elseif(item STREQUAL "RESOURCE_LOCK")
      set(take_lock TRUE)
    else()
      set(take_lock FALSE)
      list(APPEND properties "${item}")
    endif()
  endforeach()
  if(ZENTRI_RUN_TESTS)
    # The runner starts again a program that never began (and only such a
    # program) when it knows the program marks its start. The first listing
    # of a run may bring the Wine environment up: minutes for a new prefix
    # on a busy machine.
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 600
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
      PROPERTIES FIXTURES_REQUIRED wine_env TIMEOUT ${A_TIMEOUT}
                 ENVIRONMENT_MODIFICATION ZENTRI_MARKS_START=set:1 ${properties})
    if(A_FIXTURES)
      # Discovery flattens list-valued properties (a list there would also
      # shift every property after it): the whole fixture list is set once
      # the cases are known.
      set(fixtures_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_fixtures.cmake")
      file(WRITE "${fixtures_file}"
        "if(${target}_TESTS)\n"
        "  set_tests_properties(\${${target}_TESTS} PROPERTIES FIXTURES_REQUIRED \"wine_env;${A_FIXTURES}\")\n"
        "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${fixtures_file}")
    endif()
    if(locks)
      # The screen ("x_display") and the settings file "zentrirc.ini"
      # ("zentrirc") belong to a Wine environment: a test that needs either
      # takes a whole environment of its own from ctest (the resource
      # "wineenv", one slot per environment, cmake/test-resources.json,
      # which the test preset names: ctest without it ignores the resource),
      # which no program without one shares; the other resources are
      # shared by all environments and locked.
      set(groups "")
      if("x_display" IN_LIST locks OR "zentrirc" IN_LIST locks)
        set(groups "RESOURCE_GROUPS wineenv:1")
        list(REMOVE_ITEM locks x_display zentrirc)
      endif()
      set(lock_property "")
      if(locks)
        set(lock_property "RESOURCE_LOCK \"${locks}\"")
      endif()
      set(locks_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_locks.cmake")
      file(WRITE "${locks_file}"
        "if(${target}_TESTS)\n"
        "  set_tests_properties(\${${target}_TESTS} PROPERTIES ${groups} ${lock_property})\n"
        "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${locks_file}")
    endif()
  endif()
endfunction()
