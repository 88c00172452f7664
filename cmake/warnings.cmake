# Warning flags shared by every target of ours.
add_library(tellam_warnings INTERFACE)
target_compile_options(tellam_warnings INTERFACE -Wall -Wextra)
