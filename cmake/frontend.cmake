# The desktop page bundle, built from frontend/ by npm and Vite into the build
# tree and embedded into the program.
#
# The sources are copied into ${TELLAM_FRONTEND_WORK} next to its own
# node_modules, so that neither the installed packages nor the bundle ever
# land in the source tree. `npm ci` runs again only when the lock file
# changes; it needs the registry only while npm's cache (outside the tree)
# lacks a package. Install scripts are skipped: no package may fetch anything
# at install time.
find_program(TELLAM_NPM npm REQUIRED)
find_program(TELLAM_NODE node REQUIRED)

set(TELLAM_FRONTEND_SRC ${CMAKE_SOURCE_DIR}/frontend)
set(TELLAM_FRONTEND_WORK ${CMAKE_BINARY_DIR}/frontend)
set(TELLAM_DESKTOP_PAGES_DIR ${CMAKE_BINARY_DIR}/pages/desktop)
set(TELLAM_FRONTEND_SYNC ${CMAKE_CURRENT_LIST_DIR}/frontend_sync.cmake)

set(_ci_stamp ${TELLAM_FRONTEND_WORK}/node_modules/.tellam-npm-ci)
add_custom_command(OUTPUT ${_ci_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TELLAM_FRONTEND_WORK}
  COMMAND ${CMAKE_COMMAND} -E copy ${TELLAM_FRONTEND_SRC}/package.json ${TELLAM_FRONTEND_SRC}/package-lock.json
          ${TELLAM_FRONTEND_WORK}/
  COMMAND ${TELLAM_NPM} ci --ignore-scripts --no-audit --no-fund --prefer-offline --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${_ci_stamp}
  WORKING_DIRECTORY ${TELLAM_FRONTEND_WORK}
  DEPENDS ${TELLAM_FRONTEND_SRC}/package.json ${TELLAM_FRONTEND_SRC}/package-lock.json
  COMMENT "Installing the page packages (npm ci)" VERBATIM)

# The pages' types of the program's answers and requests, written from the
# same record declarations the program encodes them by, beside the work copy
# (the pages import them as "@tellam/api-types"). vue-tsc then refuses a page
# that reads a field the program no longer sends. The file is rewritten only
# when its text changes, so the pages are not rebuilt for nothing.
set(TELLAM_PAGE_TYPES ${TELLAM_FRONTEND_WORK}/generated/api-types.ts)
set(_page_types_stamp ${TELLAM_FRONTEND_WORK}/generated/api-types.stamp)
add_custom_command(OUTPUT ${_page_types_stamp}
  BYPRODUCTS ${TELLAM_PAGE_TYPES}
  COMMAND tellam_page_types_gen ${TELLAM_PAGE_TYPES}
  COMMAND ${CMAKE_COMMAND} -E touch ${_page_types_stamp}
  DEPENDS tellam_page_types_gen
  COMMENT "Writing the pages' types of the program's answers" VERBATIM)
add_custom_target(tellam_page_types DEPENDS ${_page_types_stamp})

# One page bundle (frontend/<name>) built by vite into `out`; its stamp goes
# to `stamp_var`. Extra arguments are further inputs of the build.
function(tellam_page_bundle name out stamp_var)
  string(TOUPPER ${name} _upper)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${TELLAM_FRONTEND_SRC}/${name}/*)
  set(_stamp ${CMAKE_BINARY_DIR}/pages/${name}.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -DSRC=${TELLAM_FRONTEND_SRC} -DWORK=${TELLAM_FRONTEND_WORK}
            "-DITEMS=${name}|tsconfig.json" -P ${TELLAM_FRONTEND_SYNC}
    COMMAND ${CMAKE_COMMAND} -E env TELLAM_${_upper}_OUT=${out}
            ${TELLAM_NPM} run --silent build:${name}
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    WORKING_DIRECTORY ${TELLAM_FRONTEND_WORK}
    DEPENDS ${_ci_stamp} ${_sources} ${TELLAM_FRONTEND_SRC}/tsconfig.json ${TELLAM_FRONTEND_SYNC}
            ${TELLAM_PAGE_TYPES} ${ARGN}
    COMMENT "Building the ${name} pages (vite build)" VERBATIM)
  add_custom_target(tellam_${name}_pages DEPENDS ${_stamp})
  add_dependencies(tellam_${name}_pages tellam_page_types)
  set(${stamp_var} ${_stamp} PARENT_SCOPE)
endfunction()

tellam_page_bundle(desktop ${TELLAM_DESKTOP_PAGES_DIR} TELLAM_DESKTOP_PAGES_STAMP)
# The phone page bundle, served by the phone web server.
set(TELLAM_PHONE_PAGES_DIR ${CMAKE_BINARY_DIR}/pages/phone)
tellam_page_bundle(phone ${TELLAM_PHONE_PAGES_DIR} TELLAM_PHONE_PAGES_STAMP ${TELLAM_DESKTOP_PAGES_STAMP})

# The browser scenario runs from the work copy, where its packages are.
file(GLOB_RECURSE TELLAM_E2E_SOURCES CONFIGURE_DEPENDS ${TELLAM_FRONTEND_SRC}/e2e/*)
set(_e2e_stamp ${TELLAM_FRONTEND_WORK}/e2e.stamp)
add_custom_command(OUTPUT ${_e2e_stamp}
  COMMAND ${CMAKE_COMMAND} -DSRC=${TELLAM_FRONTEND_SRC} -DWORK=${TELLAM_FRONTEND_WORK} "-DITEMS=e2e"
          -P ${TELLAM_FRONTEND_SYNC}
  COMMAND ${CMAKE_COMMAND} -E touch ${_e2e_stamp}
  DEPENDS ${_ci_stamp} ${TELLAM_E2E_SOURCES} ${TELLAM_FRONTEND_SYNC}
  COMMENT "Copying the page scenario tests" VERBATIM)
add_custom_target(tellam_frontend_tests ALL DEPENDS ${_e2e_stamp} ${TELLAM_DESKTOP_PAGES_STAMP})

# Unit tests of page logic.
add_test(NAME frontend_unit_tests
  COMMAND ${TELLAM_NPM} run --silent test:unit
  WORKING_DIRECTORY ${TELLAM_FRONTEND_WORK})
set_tests_properties(frontend_unit_tests PROPERTIES LABELS unit)

# The pages in Debian's Chromium against the real program (no display
# needed): one test per screen, e2e_<screen> for frontend/e2e/screens/<screen>.mjs,
# each with its own program, data and runtime folders and browser context,
# so that they run side by side. The time-out only catches a hung run.
file(GLOB TELLAM_E2E_SCREENS CONFIGURE_DEPENDS ${TELLAM_FRONTEND_SRC}/e2e/screens/*.mjs)
# The screens that print get a CUPS server of their own.
set(TELLAM_E2E_PRINTING print receipts)
# Seconds a screen takes, roughly, for those that take longest: CTest starts
# them first, so that the run does not end waiting for one of them.
set(TELLAM_E2E_COST pos=55 members=46 commission=43 times-cards=36 till-staff=35 phone=33 member-picker=31
  timed-services=30 timed-tables=28 bills=27 phone-sales=24 times-card-templates=24 recharge=24)
set(TELLAM_E2E_TESTS)
foreach(screen_file IN LISTS TELLAM_E2E_SCREENS)
  get_filename_component(screen ${screen_file} NAME_WE)
  string(REPLACE "-" "_" test e2e_${screen})
  set(command ${TELLAM_NODE} ${TELLAM_FRONTEND_WORK}/e2e/run.mjs ${screen})
  if(screen IN_LIST TELLAM_E2E_PRINTING)
    list(PREPEND command ${CMAKE_SOURCE_DIR}/scripts/with-cups)
  endif()
  add_test(NAME ${test} COMMAND ${command} WORKING_DIRECTORY ${TELLAM_FRONTEND_WORK})
  list(APPEND TELLAM_E2E_TESTS ${test})
  foreach(cost IN LISTS TELLAM_E2E_COST)
    if(cost MATCHES "^${screen}=([0-9]+)$")
      set_tests_properties(${test} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
# The screens share one Chromium, each in a browser context of its own: a
# browser's start costs seconds of processor time, a context's next to none.
set(TELLAM_E2E_BROWSER_STATE ${CMAKE_BINARY_DIR}/e2e-browser.json)
add_test(NAME e2e_browser_start
  COMMAND ${TELLAM_NODE} ${TELLAM_FRONTEND_WORK}/e2e/browser-server.mjs start ${TELLAM_E2E_BROWSER_STATE}
  WORKING_DIRECTORY ${TELLAM_FRONTEND_WORK})
add_test(NAME e2e_browser_stop
  COMMAND ${TELLAM_NODE} ${TELLAM_FRONTEND_WORK}/e2e/browser-server.mjs stop ${TELLAM_E2E_BROWSER_STATE}
  WORKING_DIRECTORY ${TELLAM_FRONTEND_WORK})
set_tests_properties(e2e_browser_start PROPERTIES FIXTURES_SETUP e2e_browser TIMEOUT 120 LABELS browser)
set_tests_properties(e2e_browser_stop PROPERTIES FIXTURES_CLEANUP e2e_browser TIMEOUT 120 LABELS browser)
set_tests_properties(${TELLAM_E2E_TESTS} PROPERTIES
  ENVIRONMENT "TELLAM_BIN=$<TARGET_FILE:tellam>;TELLAM_INITIAL_ADMIN_PASSWORD=${TELLAM_INITIAL_ADMIN_PASSWORD};TELLAM_E2E_OUT=${CMAKE_BINARY_DIR}/e2e-artefacts;TELLAM_E2E_BROWSER=${TELLAM_E2E_BROWSER_STATE};TZ=Asia/Shanghai"
  FIXTURES_REQUIRED e2e_browser TIMEOUT 300 LABELS browser)
# The WeChat screen expects no client process on the machine.
set_tests_properties(e2e_wechat PROPERTIES RESOURCE_LOCK wechat_client_process)
