# Warnings for the project's own targets; dependencies are included as system headers.
add_library(tessmark_warnings INTERFACE)
target_compile_options(tessmark_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion -Wnull-dereference
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(TESSMARK_WERROR)
  target_compile_options(tessmark_warnings INTERFACE -Werror)
endif()
