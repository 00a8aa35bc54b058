# Helpers shared by every layer's CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/CompileSettings.cmake)

# kx_library(<name> [DIR <dir>] [EXCLUDE <regex>] LINKS <targets...> [PRIVATE_LINKS <targets...>])
# One static library per layer: every .cpp below DIR (default: the current
# source directory), minus paths that match EXCLUDE. LINKS are what the
# library's headers expose; PRIVATE_LINKS are used by its sources only.
function(kx_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "LINKS;PRIVATE_LINKS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "layer ${name} has no sources")
  endif()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  kx_apply_settings(${name})
  if(KELDRIX_UNITY_BUILD)
    # Most of a unit's compile time goes to Qt and QCoro headers: batching the
    # small sources of a library halves the build.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
  # Ninja reruns moc only for headers it already knew (CMake 3.25): when the set of
  # headers changes, drop the moc timestamp so the next build parses them all again.
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  string(SHA1 headers_hash "${headers}")
  if(NOT headers_hash STREQUAL "${KELDRIX_HEADERS_HASH_${name}}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp")
    set(KELDRIX_HEADERS_HASH_${name} "${headers_hash}" CACHE INTERNAL "")
  endif()
endfunction()

# kx_executable(<name> SOURCES <files...> LINKS <targets...>)
# A program of the project, with the shared compile settings.
function(kx_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  kx_apply_settings(${name})
endfunction()

# kx_test(<name> SOURCES <files...> LINKS <targets...> LABEL unit|integration|netns
#         [TIMEOUT <s>] [ENV <VAR=value...>] [WRAP <command...>] [WEB_ENGINE])
# A GoogleTest executable registered with CTest under one label.
# WRAP runs the test through a command, for example tests/support/with-secret-service.sh.
# WEB_ENGINE marks a test that runs Qt WebEngine in its process: under the
# sanitizers, the engine's mismatched new/delete pairs are not reported there.
# FAST_UNWIND marks a test whose process never enters the keyring's libraries:
# its allocations are recorded with frame-pointer stacks. A full unwind at every
# allocation makes each TLS handshake with the fake web API take most of a second,
# and a few at once then run into the calls' own time-outs on a small machine;
# the suppressed libraries still stand first in such a stack.
function(kx_test name)
  cmake_parse_arguments(ARG "WEB_ENGINE;FAST_UNWIND" "LABEL;TIMEOUT" "SOURCES;LINKS;ENV;WRAP" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(KELDRIX_SANITIZE)
    # The sanitizers slow a test down two to three times.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  kx_apply_settings(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # moc runs only for a test that declares Qt objects of its own (in a source, or
  # a header beside it of the same name). Otherwise its empty moc unit would still
  # compile the forced include below: seconds per test for nothing.
  set(needs_moc OFF)
  foreach(source ${ARG_SOURCES})
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(stem ${path} NAME_WLE)
    get_filename_component(folder ${path} DIRECTORY)
    foreach(file ${path} ${folder}/${stem}.h)
      if(EXISTS ${file})
        file(STRINGS ${file} declarations REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"")
        if(declarations)
          set(needs_moc ON)
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC ${needs_moc})
  # Failure messages print Qt texts as text in every test. GCC takes an unbraced
  # `if (x) EXPECT_...;` for an ambiguous else inside GoogleTest's own macro.
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/QtPrinters.h -Wno-dangling-else)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${ARG_WRAP} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    LABELS ${ARG_LABEL}
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KELDRIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};KELDRIX_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
  if(KELDRIX_SANITIZE)
    set(asan_options ${KELDRIX_ASAN_OPTIONS})
    if(ARG_WEB_ENGINE)
      string(APPEND asan_options ":new_delete_type_mismatch=0")
    endif()
    if(ARG_FAST_UNWIND)
      string(REPLACE "fast_unwind_on_malloc=0" "fast_unwind_on_malloc=1" asan_options "${asan_options}")
    endif()
    # Programs the test starts (the tunnel host, the extension) inherit the same options.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=${asan_options}" "LSAN_OPTIONS=${KELDRIX_LSAN_OPTIONS}" "UBSAN_OPTIONS=${KELDRIX_UBSAN_OPTIONS}")
  endif()
  if(ARG_LABEL STREQUAL "netns")
    # Real tunnels time their handshakes and failures: run them alone, not beside a busy suite.
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# kx_check_settings(<directory>): fails the configure for any executable, static,
# shared, module or object library defined in <directory> or below that does not
# link keldrix_settings itself. Imported, interface and utility targets have no
# compile of their own; targets defined outside the source tree (third-party
# sources pulled into the build) and the toolkit's generated resource objects
# (qt_add_resources: compiled data, no code of ours) are not ours to set.
# A sanitizer build's options for `test`, whose programs load the GL driver or the web engine after
# start (KELDRIX_LATE_LOAD_ASAN_OPTIONS says why), with the libraries kept loaded to the leak check
# (keep-loaded.c), or one unloaded first leaves an unnamed leak behind. The preload goes through
# `variable` (LD_PRELOAD unless named) for a test that hands it on itself.
function(kx_late_loading_test test)
  if(NOT KELDRIX_SANITIZE)
    return()
  endif()
  set(variable LD_PRELOAD)
  if(ARGC GREATER 1)
    set(variable ${ARGV1})
  endif()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "ASAN_OPTIONS=${KELDRIX_LATE_LOAD_ASAN_OPTIONS}" "LSAN_OPTIONS=${KELDRIX_LSAN_OPTIONS}"
    "UBSAN_OPTIONS=${KELDRIX_UBSAN_OPTIONS}" "${variable}=$<TARGET_FILE:kx_keep_loaded>")
  if(TARGET ${test})
    add_dependencies(${test} kx_keep_loaded)
  endif()
endfunction()

function(kx_check_settings directory)
  set(missing "")
  set(folders ${directory})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${folder}" NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(resource ${target} _qt_resource_name)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$" OR resource)
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links OR NOT keldrix_settings IN_LIST links)
        list(APPEND missing "${target} (${folder})")
      endif()
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing "\n  " listed)
    message(FATAL_ERROR "Targets built without keldrix_settings (use kx_library, kx_executable, kx_test "
                        "or kx_apply_settings):\n  ${listed}")
  endif()
endfunction()
