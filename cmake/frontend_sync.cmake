# Script mode of cmake/frontend.cmake: replaces the ITEMS ("|"-separated
# files or folders of SRC) in WORK by fresh copies, so that a file removed
# from the sources also leaves the work copy.
string(REPLACE "|" ";" items "${ITEMS}")
foreach(item IN LISTS items)
  file(REMOVE_RECURSE ${WORK}/${item})
  if(IS_DIRECTORY ${SRC}/${item})
    file(COPY ${SRC}/${item} DESTINATION ${WORK})
  elseif(EXISTS ${SRC}/${item})
    file(COPY ${SRC}/${item} DESTINATION ${WORK})
  endif()
endforeach()
