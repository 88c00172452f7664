# Unity units: the files of one folder compile a few at a time as one unit.
#
# Most of the compile time of a file went to what every file repeats:
# instantiating the JSON library's, the record codecs' (and in tests gtest's
# and gmock's) templates and generating and optimising their code. A unit of
# a few files of one area pays that once. The files of a unit come from one
# folder, so that adding a file regroups only its own folder; a unit stays
# small, so that no unit takes long and an edited file rebuilds quickly.
#
# The test programs and the layers' own files are built so: the six files
# of service/bill took 64 s of processor time one by one at -O2 and 22 s as
# one unit, about what bill_service.cpp alone took, so an edited file
# rebuilds hardly slower. A folder whose files are each long already (the
# AI connector's, the bill controller) has a smaller batch of its own below,
# so that no unit takes much longer than the others.
#
# Files in a unit share one translation unit: their anonymous namespaces are
# one namespace, so two helpers of the same name and signature in one folder
# clash and one is renamed; and a namespace one file declares is seen by the
# files after it (host and platform/shell have their own `testing`, so a
# test there names the helpers of src/testing as tellam::testing). A file
# that cannot share (it defines macros that others would see, say) gets the
# source property SKIP_UNITY_BUILD_INCLUSION and stays a unit of its own.
#
# The unit includes its files by their path below src/ (which every target
# has on its include path), not by an absolute path, so that ccache, where
# its base_dir is set to a folder above the clones, still finds the same unit
# compiled in another clone (without one, every clone compiles its own).
set(TELLAM_TEST_UNITY_BATCH 6 CACHE STRING "Test files compiled as one unit (1: each file alone)")
set(TELLAM_UNITY_BATCH 6 CACHE STRING "Layer library files compiled as one unit (1: each file alone)")
# Folders (below src/, as C identifiers) with a batch of their own: those
# whose files each take 8 s or more (the controllers' at -O2, the AI
# connector's), so that a unit stays under 25 s; 1 where a file alone is
# near that.
foreach(folder infra_connector service_connector controller controller_member controller_mobile controller_report)
  set(TELLAM_UNITY_BATCH_${folder} 2)
endforeach()
# Folders of many short files (the records' declarations, the SQL
# stand-ins): larger units, each still about 12 s.
foreach(folder model platform_sql)
  set(TELLAM_UNITY_BATCH_${folder} 7)
endforeach()
foreach(folder controller_bill controller_connector controller_recharge controller_timescard)
  set(TELLAM_UNITY_BATCH_${folder} 1)
endforeach()
# The till's services: the rebuild after an edit there stays short. The
# application's files each take longer than most.
set(TELLAM_UNITY_BATCH_service_bill 3)
set(TELLAM_UNITY_BATCH_app 4)
foreach(folder service_connector infra_connector controller_connector controller_report)
  set(TELLAM_TEST_UNITY_BATCH_${folder} 2)
endforeach()
foreach(folder app controller_member host)
  set(TELLAM_TEST_UNITY_BATCH_${folder} 3)
endforeach()
foreach(folder platform_shell model service_bill)
  set(TELLAM_TEST_UNITY_BATCH_${folder} 4)
endforeach()
foreach(folder controller_bill controller_mobile controller_recharge controller_timescard controller_trade)
  set(TELLAM_TEST_UNITY_BATCH_${folder} 1)
endforeach()
# A file that alone takes nearly as long as a unit may: a unit of its own,
# while its folder's other files still share one.
foreach(file service/bill/bill_sequence_test.cpp controller/page_services.cpp controller/mobile/phone_routes.cpp
    service/connector/connector_reader_ledger_test.cpp infra/connector/tool_server_test.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()

# Pools: most folders hold a few files that make one short unit, and every
# unit pays the same fixed cost again (loading the precompiled header, the
# JSON library's parser that each unit instantiates, at -O2 generating and
# optimising their code: about 6 s a unit in the layers, 3.5 s in the tests).
# So the folders of one area (the first folder below src/) that would be a
# single unit each are compiled a few folders to a unit, neighbouring
# folders together. A folder with a batch of its own, or listed below as
# apart (its unit alone already takes 12 s or more), is not pooled; nor is a
# folder that needs several units. Adding a file to a pooled folder changes
# only its pool's unit; adding or removing a folder regroups the area's pool.
set(TELLAM_UNITY_POOL 3 CACHE STRING "Layer library folders pooled into one unit (1: none)")
set(TELLAM_TEST_UNITY_POOL 2 CACHE STRING "Test folders pooled into one unit (1: none)")
set(TELLAM_UNITY_APART controller_admin controller_timed controller_trade infra_printkit)
set(TELLAM_TEST_UNITY_APART controller_admin controller_gift controller_points controller_database controller_wechat controller_print
  repository_recharge service_timescard service_recharge service_report service_wechat repository_bill
  host_windowpool controller_notification platform_shell_headless service_member service_receipt infra_crashlog)

# tellam_unity_sources(<out-var> <target> <batch-variable> <files...>)
#
# <batch-variable> names the batch (TELLAM_UNITY_BATCH, TELLAM_TEST_UNITY_BATCH);
# a folder whose files each take long has its own, <batch-variable>_<folder>
# with the folder below src/ as a C identifier (service_connector), so that
# its units stay as short as the others.
function(tellam_unity_sources out target batchVar)
  set(batch ${${batchVar}})
  set(files ${ARGN})
  if(batch LESS 2)
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  list(SORT files)
  set(result)
  set(groups)
  foreach(f IN LISTS files)
    get_source_file_property(skip ${f} SKIP_UNITY_BUILD_INCLUSION)
    # X11's and GLib's headers define macros (Status, None, Bool, TRUE) that
    # would change the files after them.
    file(STRINGS ${f} macroHeaders REGEX "^#include <(X11|gtk|gdk|glib|gio)[/.]")
    if(macroHeaders)
      set(skip ON)
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${f})
    if(skip OR rel MATCHES "^\\.\\./")
      list(APPEND result ${f})
      continue()
    endif()
    get_filename_component(dir ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${dir}" group)
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(members_${group})
    endif()
    list(APPEND members_${group} ${rel})
  endforeach()
  # The folders that would be one unit each join their area's pool
  # (the pool is a group of its own, batched by folders).
  set(pool ${TELLAM_UNITY_POOL})
  set(apart ${TELLAM_UNITY_APART})
  if(batchVar STREQUAL "TELLAM_TEST_UNITY_BATCH")
    set(pool ${TELLAM_TEST_UNITY_POOL})
    set(apart ${TELLAM_TEST_UNITY_APART})
  endif()
  set(pools)
  if(pool GREATER 1)
    set(kept)
    foreach(group IN LISTS groups)
      list(LENGTH members_${group} n)
      if(DEFINED ${batchVar}_${group} OR group IN_LIST apart OR n GREATER ${${batchVar}})
        list(APPEND kept ${group})
        continue()
      endif()
      list(GET members_${group} 0 first)
      string(REGEX REPLACE "/.*" "" area "${first}")
      set(area "${area}_pool")
      if(NOT area IN_LIST pools)
        list(APPEND pools ${area})
        set(folders_${area})
      endif()
      list(APPEND folders_${area} ${group})
    endforeach()
    set(groups ${kept})
    # Neighbouring folders fill a unit up to `pool` folders or the batch's
    # number of files, whichever comes first.
    foreach(area IN LISTS pools)
      set(which 0)
      set(folderCount 0)
      set(fileCount 0)
      foreach(folder IN LISTS folders_${area})
        list(LENGTH members_${folder} n)
        math(EXPR files "${fileCount} + ${n}")
        if(folderCount GREATER_EQUAL pool OR (folderCount GREATER 0 AND files GREATER ${${batchVar}}))
          math(EXPR which "${which} + 1")
          set(folderCount 0)
          set(fileCount 0)
        endif()
        set(g ${area}_${which})
        if(NOT g IN_LIST groups)
          list(APPEND groups ${g})
          set(members_${g})
          # One unit for the whole share of the pool.
          set(${batchVar}_${g} 1000)
        endif()
        list(APPEND members_${g} ${members_${folder}})
        math(EXPR folderCount "${folderCount} + 1")
        math(EXPR fileCount "${fileCount} + ${n}")
      endforeach()
    endforeach()
  endif()
  foreach(group IN LISTS groups)
    list(LENGTH members_${group} n)
    set(batch ${${batchVar}})
    if(DEFINED ${batchVar}_${group})
      set(batch ${${batchVar}_${group}})
    endif()
    if(batch LESS 1)
      set(batch 1)
    endif()
    # As many units as the batch size needs, neighbouring files together, the
    # units as even as they can be.
    math(EXPR units "(${n} + ${batch} - 1) / ${batch}")
    math(EXPR last "${units} - 1")
    foreach(u RANGE ${last})
      set(content "// Generated by cmake/layers.cmake: these files compile as one unit.\n")
      set(count 0)
      set(only)
      math(EXPR lastFile "${n} - 1")
      foreach(i RANGE ${lastFile})
        math(EXPR which "${i} * ${units} / ${n}")
        if(which EQUAL u)
          list(GET members_${group} ${i} rel)
          string(APPEND content "#include \"${rel}\"\n")
          math(EXPR count "${count} + 1")
          set(only ${CMAKE_SOURCE_DIR}/src/${rel})
        endif()
      endforeach()
      if(count EQUAL 1)
        list(APPEND result ${only})
      else()
        set(unit ${CMAKE_BINARY_DIR}/unity/${target}/${group}_${u}.cpp)
        file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
        list(APPEND result ${unit})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tellam_layer(NAME <lib> DIRS <folders...> [EXCLUDE <folders...>] [DEPS <targets...>]
#              [TEST_MAIN <target>])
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
# to a target of their own. TEST_MAIN gives the test programs a main of
# their own in place of gmock's.
function(tellam_layer)
  cmake_parse_arguments(L "" "NAME;TEST_MAIN" "DIRS;EXCLUDE;DEPS" ${ARGN})
  # The test programs' main: gmock's, or TEST_MAIN's (src/testing/main).
  if(L_TEST_MAIN)
    set(test_main ${L_TEST_MAIN})
  else()
    set(test_main GTest::gmock_main)
  endif()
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
    tellam_unity_sources(srcs ${L_NAME} TELLAM_UNITY_BATCH ${srcs})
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
    tellam_unity_sources(tests ${L_NAME}_tests TELLAM_TEST_UNITY_BATCH ${tests})
    add_executable(${L_NAME}_tests ${tests})
    target_link_libraries(${L_NAME}_tests PRIVATE ${L_NAME} tellam_testing ${test_main} tellam_warnings)
    tellam_test_code(${L_NAME}_tests FROM tellam_testing)
    tellam_gtest_suites(${L_NAME}_tests ENVIRONMENT "TZ=Asia/Shanghai" LABELS unit)
  endif()
  if(xtests)
    add_executable(${L_NAME}_xtests ${xtests})
    target_link_libraries(${L_NAME}_xtests PRIVATE ${L_NAME} tellam_testing ${test_main} tellam_warnings)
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
