# What each kind of target is compiled with, chosen by where the compile
# time went (scripts/build-cost prints it from the last build):
#
# - Every unit parsed the same ~150,000 lines of the standard library,
#   nlohmann/json and fmt before a line of its own; these come from one
#   precompiled header per kind of target instead.
# - Full debug information made every unit a quarter slower. The program's
#   code keeps line tables (-g1): a crash report's addresses still resolve
#   to functions, files and lines (addr2line, gdb), only local variables
#   and types are gone.
# - The test programs' own code is compiled without optimisation or debug
#   information: it runs once per test, and most of its compile time went
#   to optimising and describing gtest's expansions. The code under test is
#   the program's, compiled as above.
#
# A Debug build keeps its own flags (-O0 -g) for every target.
#
# Linking goes through lld (scripts/install-deps installs it) when it is
# there: a change in a layer relinks every test program above it, and lld
# links them in about a quarter of the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TELLAM_HAVE_LLD)
if(TELLAM_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g1>")
# The layers that use GTK's and GIO's packages compile with -pthread (their
# pkg-config flags); a precompiled header made without it (without
# _REENTRANT) would not be used there, so every unit compiles with it.
add_compile_options(-pthread)

# The headers nearly every unit includes (the standard library's heavy ones,
# the JSON and formatting libraries), precompiled once per kind of target.
set(TELLAM_PCH_HEADERS
  <algorithm> <any> <array> <atomic> <chrono> <condition_variable> <expected> <filesystem> <functional>
  <map> <memory> <mutex> <optional> <ranges> <set> <sstream> <string> <string_view> <tuple>
  <unordered_map> <variant> <vector>
  <nlohmann/json.hpp> <fmt/format.h>)

# tellam_program_pch(<target> [FROM <producer>]): the target's units use the
# program's precompiled header; the first target makes it, the others reuse
# it (they share its flags: -fPIC targets need one of their own).
function(tellam_program_pch target)
  cmake_parse_arguments(P "" "FROM" "" ${ARGN})
  if(P_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${TELLAM_PCH_HEADERS})
  endif()
endfunction()

set(TELLAM_TEST_COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O0;-g0>")

# tellam_test_code(<target> [FROM <producer>]): a test program or test
# helper library; compiled as the tests are, with the tests' precompiled
# header (the program's headers, gtest and gmock).
function(tellam_test_code target)
  cmake_parse_arguments(P "" "FROM" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${TELLAM_TEST_COMPILE_OPTIONS})
  if(P_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${TELLAM_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  endif()
endfunction()
