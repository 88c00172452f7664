# cmake -DCOMPILER=... -DFLAGS=... -DSOURCE=... -DEXPECT=builds|fails [-DMATCH=regex] -P compile_check.cmake
#
# Compiles SOURCE (syntax only) with FLAGS and checks the outcome: EXPECT=fails
# passes only when the compiler refuses the file with a diagnostic matching
# MATCH, so that a failure for any other reason (a missing header, a typo)
# does not count as the refusal being checked.
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(
  COMMAND ${COMPILER} ${flags} -fsyntax-only ${SOURCE}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(EXPECT STREQUAL "builds")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "expected ${SOURCE} to build with ${FLAGS}:\n${out}")
  endif()
elseif(EXPECT STREQUAL "fails")
  if(rc EQUAL 0)
    message(FATAL_ERROR "expected ${SOURCE} not to build with ${FLAGS}, but it built:\n${out}")
  endif()
  if(NOT out MATCHES "${MATCH}")
    message(FATAL_ERROR "${SOURCE} did not build, but not with a diagnostic matching \"${MATCH}\":\n${out}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be builds or fails, not \"${EXPECT}\"")
endif()
