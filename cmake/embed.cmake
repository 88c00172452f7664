# tellam_embed(TARGET <target> NAME <file> SYMBOL <symbol> BASE <dir> FILES <files...>)
#
# Turns files into a C++ byte table linked into <target>: a generated source
# defines `tellam::embedded::<symbol>`, a platform::shell::EmbeddedBundle whose
# entries are named by their path below BASE with a leading "/" ("/index.html").
# The header "embedded/<file>.h" declares it. The table is regenerated when a
# file changes.
set(TELLAM_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_run.cmake)

# The header "embedded/<name>.h" declaring <symbol>.
function(_tellam_embed_header name symbol)
  set(out_dir ${CMAKE_BINARY_DIR}/generated/embedded)
  set(out_h ${out_dir}/${name}.h)
  file(MAKE_DIRECTORY ${out_dir})
  file(WRITE ${out_h}.tmp
    "#pragma once\n#include \"platform/shell/embedded_files.h\"\n"
    "namespace tellam::embedded {\nextern const platform::shell::EmbeddedBundle ${symbol};\n}\n")
  file(COPY_FILE ${out_h}.tmp ${out_h} ONLY_IF_DIFFERENT)
  file(REMOVE ${out_h}.tmp)
endfunction()

function(tellam_embed)
  cmake_parse_arguments(E "" "TARGET;NAME;SYMBOL;BASE" "FILES" ${ARGN})
  _tellam_embed_header(${E_NAME} ${E_SYMBOL})
  set(out_cpp ${CMAKE_BINARY_DIR}/generated/embedded/${E_TARGET}_${E_NAME}.cpp)
  string(REPLACE ";" "|" files_arg "${E_FILES}")
  add_custom_command(OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DNAME=${E_NAME} -DSYMBOL=${E_SYMBOL} -DBASE=${E_BASE}
            "-DFILES=${files_arg}" -P ${TELLAM_EMBED_SCRIPT}
    DEPENDS ${E_FILES} ${TELLAM_EMBED_SCRIPT}
    COMMENT "Embedding ${E_SYMBOL}" VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out_cpp})
  target_include_directories(${E_TARGET} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()

# tellam_embed_dir(TARGET <target> NAME <file> SYMBOL <symbol> DIR <dir> DEPENDS <stamp>)
#
# As tellam_embed, for a folder that a build step fills: every file below DIR
# at build time, regenerated whenever the step's stamp file changes.
function(tellam_embed_dir)
  cmake_parse_arguments(E "" "TARGET;NAME;SYMBOL;DIR;DEPENDS" "" ${ARGN})
  _tellam_embed_header(${E_NAME} ${E_SYMBOL})
  set(out_cpp ${CMAKE_BINARY_DIR}/generated/embedded/${E_TARGET}_${E_NAME}.cpp)
  add_custom_command(OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} -DNAME=${E_NAME} -DSYMBOL=${E_SYMBOL} -DDIR=${E_DIR}
            -P ${TELLAM_EMBED_SCRIPT}
    DEPENDS ${E_DEPENDS} ${TELLAM_EMBED_SCRIPT}
    COMMENT "Embedding ${E_SYMBOL}" VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out_cpp})
  target_include_directories(${E_TARGET} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
