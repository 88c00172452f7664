# Run by tellam_gtest_suites (cmake/gtest_suites.cmake) after a test program
# is linked: lists its suites and writes the CTest file that runs each.
#   cmake -D BIN=<program> -D OUT=<file> -D PREFIX=<name> -D ENV=<list>
#         -D LABELS=<list> -D DIR=<working folder> -P gtest_suites_list.cmake
execute_process(COMMAND ${BIN} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BIN} --gtest_list_tests failed (${status}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  # A suite is a line that does not start with a space and ends with a dot;
  # a typed or parameterised one carries a comment after it.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
set(content "# Written by cmake/gtest_suites_list.cmake from ${BIN} --gtest_list_tests.\n")
foreach(suite IN LISTS suites)
  set(name "${PREFIX}/${suite}")
  string(APPEND content "add_test([=[${name}]=] [=[${BIN}]=] [=[--gtest_filter=${suite}.*]=])\n")
  string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [=[${DIR}]=]")
  if(ENV)
    string(APPEND content " ENVIRONMENT [=[${ENV}]=]")
  endif()
  if(LABELS)
    string(APPEND content " LABELS [=[${LABELS}]=]")
  endif()
  string(APPEND content ")\n")
endforeach()
file(WRITE ${OUT} "${content}")
