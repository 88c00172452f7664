# Warning flags shared by every target of ours.
add_library(tellam_warnings INTERFACE)
target_compile_options(tellam_warnings INTERFACE -Wall -Wextra)
# Result and Status are [[nodiscard]]: a failure left unused does not build.
# A deliberate drop goes through Ignore(result, "reason") (base/error.h).
target_compile_options(tellam_warnings INTERFACE -Werror=unused-result)

# The check that it does: one file, compiled once per way of dropping a Result.
get_target_property(_tellam_warning_flags tellam_warnings INTERFACE_COMPILE_OPTIONS)
list(JOIN _tellam_warning_flags " " _tellam_warning_flags)
set(_tellam_drop_cases
  # name                      define                         expect  diagnostic
  "status_dropped|TELLAM_DROP_STATUS|fails|ignoring returned value of type .*Result<void>.*nodiscard.*-Werror=unused-result"
  "result_dropped|TELLAM_DROP_RESULT|fails|ignoring returned value of type .*Result<int>.*nodiscard.*-Werror=unused-result"
  "ignore_without_reason|TELLAM_IGNORE_WITHOUT_REASON|fails|a dropped failure needs its reason"
  "ignore_with_reason|TELLAM_IGNORE_WITH_REASON|builds|")
foreach(_case IN LISTS _tellam_drop_cases)
  string(REPLACE "|" ";" _case "${_case}")
  list(GET _case 0 _name)
  list(GET _case 1 _define)
  list(GET _case 2 _expect)
  list(GET _case 3 _match)
  add_test(NAME tellam_build_refuses_dropped_results.${_name}
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DFLAGS=-std=c++23 ${_tellam_warning_flags} -I${CMAKE_SOURCE_DIR}/src -D${_define}"
      -DSOURCE=${CMAKE_SOURCE_DIR}/src/base/testdata/dropped_result.cpp
      -DEXPECT=${_expect} "-DMATCH=${_match}"
      -P ${CMAKE_SOURCE_DIR}/cmake/compile_check.cmake)
  set_tests_properties(tellam_build_refuses_dropped_results.${_name} PROPERTIES LABELS unit)
endforeach()

# A cast to void silences [[nodiscard]] and no compiler flag refuses it, so
# scripts/check-void-casts probes every source file of ours that casts, with
# the build's own flags from compile_commands.json, and refuses a Result or
# Status dropped that way. Its self-test probes the drop file above.
separate_arguments(_tellam_probe_flags UNIX_COMMAND "-std=c++23 ${_tellam_warning_flags}")
add_test(NAME tellam_build_refuses_dropped_results.void_cast_self_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-void-casts --self-test ${CMAKE_CXX_COMPILER} ${_tellam_probe_flags}
    -I${CMAKE_SOURCE_DIR}/src -- ${CMAKE_SOURCE_DIR}/src/base/testdata/dropped_result.cpp)
add_test(NAME tellam_build_refuses_dropped_results.void_casts
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-void-casts ${CMAKE_BINARY_DIR})
set_tests_properties(tellam_build_refuses_dropped_results.void_cast_self_test
  tellam_build_refuses_dropped_results.void_casts PROPERTIES LABELS unit)
# Its probes run two at a time; the suite's longest test, so it starts first.
# More processors than a run has (-j 3, or two processors) would hold it
# back until every other test has ended, and make it the run's tail.
set_tests_properties(tellam_build_refuses_dropped_results.void_casts PROPERTIES PROCESSORS 2 COST 60)
