# tellam_embed(TARGET <target> NAME <file> SYMBOL <symbol> BASE <dir> FILES <files...>)
#
# Turns files into a C++ byte table linked into <target>: a generated source
# defines `tellam::embedded::<symbol>`, a platform::shell::EmbeddedBundle whose
# entries are named by their path below BASE with a leading "/" ("/index.html").
# The header "embedded/<file>.h" declares it. The table is regenerated when a
# file changes.
set(TELLAM_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_run.cmake)

function(tellam_embed)
  cmake_parse_arguments(E "" "TARGET;NAME;SYMBOL;BASE" "FILES" ${ARGN})
  set(out_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  set(out_cpp ${out_dir}/${E_TARGET}_${E_NAME}.cpp)
  set(out_h ${out_dir}/${E_NAME}.h)
  file(MAKE_DIRECTORY ${out_dir})
  file(WRITE ${out_h}.tmp
    "#pragma once\n#include \"platform/shell/embedded_files.h\"\n"
    "namespace tellam::embedded {\nextern const platform::shell::EmbeddedBundle ${E_SYMBOL};\n}\n")
  file(COPY_FILE ${out_h}.tmp ${out_h} ONLY_IF_DIFFERENT)
  file(REMOVE ${out_h}.tmp)
  string(REPLACE ";" "|" files_arg "${E_FILES}")
  add_custom_command(OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DNAME=${E_NAME} -DSYMBOL=${E_SYMBOL} -DBASE=${E_BASE}
            "-DFILES=${files_arg}" -P ${TELLAM_EMBED_SCRIPT}
    DEPENDS ${E_FILES} ${TELLAM_EMBED_SCRIPT}
    COMMENT "Embedding ${E_SYMBOL}" VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out_cpp})
  target_include_directories(${E_TARGET} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
