# tellam_layer(NAME <lib> DIRS <folders...> [EXCLUDE <folders...>] [DEPS <targets...>])
#
# Tests that need the CUPS server (*_cupstest.cpp) are left out here; they
# form a program of their own, run under scripts/with-cups (CMakeLists.txt).
# So are the tests that freeze or stop a MariaDB server (*_mariadbtest.cpp),
# run under a server of their own (CMakeLists.txt).
#
# One static library per layer, made of every .cpp below the folders except the
# tests and anything in a testdata folder. Tests (*_test.cpp) of the layer form
# one GoogleTest program, <lib>_tests. Tests that need a display (*_xtest.cpp)
# form <lib>_xtests, run under xvfb by the test script. Files are globbed so
# that adding a source file needs no edit here. Folders under EXCLUDE belong
# to a target of their own.
function(tellam_layer)
  cmake_parse_arguments(L "" "NAME" "DIRS;EXCLUDE;DEPS" ${ARGN})
  set(srcs)
  set(tests)
  set(xtests)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(ex IN LISTS L_EXCLUDE)
      list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
    endforeach()
    foreach(f IN LISTS found)
      if(f MATCHES "_xtest\\.cpp$")
        list(APPEND xtests ${f})
      elseif(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      elseif(f MATCHES "_cupstest\\.cpp$" OR f MATCHES "_mariadbtest\\.cpp$")
        # Tests against a real CUPS or MariaDB server: programs of their own.
      elseif(f MATCHES "_bench\\.cpp$")
      elseif(f MATCHES "/testdata/")
      else()
        list(APPEND srcs ${f})
      endif()
    endforeach()
  endforeach()
  if(srcs)
    add_library(${L_NAME} STATIC ${srcs})
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} tellam_warnings)
    target_include_directories(${L_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    # The lowest layer makes the program's precompiled header (compile_flags.cmake).
    if(L_NAME STREQUAL "tellam_base")
      tellam_program_pch(${L_NAME})
    else()
      tellam_program_pch(${L_NAME} FROM tellam_base)
    endif()
  else()
    add_library(${L_NAME} INTERFACE)
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS})
    target_include_directories(${L_NAME} INTERFACE ${CMAKE_SOURCE_DIR}/src)
  endif()
  if(tests)
    add_executable(${L_NAME}_tests ${tests})
    target_link_libraries(${L_NAME}_tests PRIVATE ${L_NAME} tellam_testing GTest::gmock_main tellam_warnings)
    tellam_test_code(${L_NAME}_tests FROM tellam_testing)
    gtest_discover_tests(${L_NAME}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TZ=Asia/Shanghai" LABELS unit)
  endif()
  if(xtests)
    add_executable(${L_NAME}_xtests ${xtests})
    target_link_libraries(${L_NAME}_xtests PRIVATE ${L_NAME} tellam_testing GTest::gmock_main tellam_warnings)
    tellam_test_code(${L_NAME}_xtests FROM tellam_testing)
    # Display tests run as one program under one X server, started by the test script.
    add_test(NAME ${L_NAME}_xtests COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:${L_NAME}_xtests>)
    set_tests_properties(${L_NAME}_xtests PROPERTIES ENVIRONMENT "TZ=Asia/Shanghai" LABELS display)
  endif()
endfunction()

# Every layer exports all of src/, so an include against the link order would
# still compile; this test keeps the include graph as one-way as the links.
# It tries itself on small trees first, so a check that no longer catches an
# upward include fails too.
add_test(NAME tellam_include_direction_self_test COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers --self-test)
add_test(NAME tellam_include_direction COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(tellam_include_direction_self_test tellam_include_direction PROPERTIES LABELS unit)

# One sentinel per fact: callers and the phone API tell failures apart by
# identity, so a text declared as two sentinels is refused (the script's
# allow-list names the texts that are deliberately two facts).
add_test(NAME tellam_sentinel_texts_self_test COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-sentinels --self-test)
add_test(NAME tellam_sentinel_texts COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-sentinels ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(tellam_sentinel_texts_self_test tellam_sentinel_texts PROPERTIES LABELS unit)
