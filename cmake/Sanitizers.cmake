# One sanitizer set per build tree; applied to every target so the stand-in,
# the mod, the tests and the host agree on the runtime.
if(TESSMARK_SANITIZE STREQUAL "address,undefined")
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(TESSMARK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TESSMARK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TESSMARK_SANITIZE must be empty, address,undefined or thread")
endif()
