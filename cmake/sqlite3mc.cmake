# Makes the imported target tellam::sqlite3mc from the cached amalgamation
# (fetched by scripts/fetch-sqlite3mc), building it once into the cache.
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/sqlite3mc-dir
  OUTPUT_VARIABLE SQLITE3MC_CACHE OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set(_src ${SQLITE3MC_CACHE})
# The built library sits in a folder named after its recipe, so that a
# change of compile options builds it afresh instead of reusing an old one.
file(SHA256 ${CMAKE_SOURCE_DIR}/cmake/sqlite3mc/CMakeLists.txt _recipe)
# A changed recipe configures the build again, so that it takes effect.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/sqlite3mc/CMakeLists.txt)
string(SUBSTRING ${_recipe} 0 12 _recipe)
set(_prefix ${SQLITE3MC_CACHE}/install-${_recipe})
set(_lib ${_prefix}/lib/libsqlite3mc.a)

if(NOT EXISTS ${_src}/sqlite3.c)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-sqlite3mc COMMAND_ERROR_IS_FATAL ANY)
endif()

if(NOT EXISTS ${_lib})
  message(STATUS "Building SQLite3 Multiple Ciphers into ${_prefix} (once)")
  set(_build ${SQLITE3MC_CACHE}/build-${_recipe})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/cmake/sqlite3mc -B ${_build} -G Ninja
            -DCMAKE_BUILD_TYPE=Release -DSQLITE3MC_SOURCE_DIR=${_src} -DCMAKE_INSTALL_PREFIX=${_prefix}
    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${_build} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${_build} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
endif()

add_library(tellam_sqlite3mc STATIC IMPORTED GLOBAL)
set_target_properties(tellam_sqlite3mc PROPERTIES
  IMPORTED_LOCATION ${_lib}
  INTERFACE_INCLUDE_DIRECTORIES ${_prefix}/include/sqlite3mc
  INTERFACE_LINK_LIBRARIES "Threads::Threads;${CMAKE_DL_LIBS};m")
add_library(tellam::sqlite3mc ALIAS tellam_sqlite3mc)
