# tellam_gtest_suites(<target> ENVIRONMENT <var=value>... LABELS <label>...)
#
# Registers one CTest test per GoogleTest suite of <target>, each running
# that suite's tests in one process (--gtest_filter=Suite.*).
#
# gtest_discover_tests makes a test of every case, and so a process of
# every case: starting one of the test programs costs about 80 ms of
# processor time before its first case (loading and relocating it), as much
# as an average case itself, and a suite's fixture is set up again for each.
# Run per suite, the unit tests take about half the processor time and the
# suites still run side by side. `ctest -R <Suite>` runs one suite; a single
# case runs with the program's own --gtest_filter.
#
# The suites are listed after each link, like gtest_discover_tests does, so
# a suite added or removed shows up without configuring again.
set(TELLAM_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_list.cmake)

function(tellam_gtest_suites target)
  cmake_parse_arguments(P "" "" "ENVIRONMENT;LABELS" ${ARGN})
  string(REGEX REPLACE "^tellam_" "" prefix ${target})
  string(REGEX REPLACE "_tests$" "" prefix ${prefix})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  string(REPLACE ";" "\\;" env "${P_ENVIRONMENT}")
  string(REPLACE ";" "\\;" labels "${P_LABELS}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "BIN=$<TARGET_FILE:${target}>" -D "OUT=${list_file}" -D "PREFIX=${prefix}"
      -D "ENV=${env}" -D "LABELS=${labels}" -D "DIR=${CMAKE_CURRENT_BINARY_DIR}" -P ${TELLAM_GTEST_SUITES_SCRIPT}
    BYPRODUCTS ${list_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
