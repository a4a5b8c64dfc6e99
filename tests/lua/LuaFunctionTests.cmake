# The mod's Lua functions, its start-up, and the whole road from a hooked call to an HTTP client.
set(mod_lua_tests add_police_suspect export_struct_as_text startup_hooks)
foreach(script ${mod_lua_tests})
  tessmark_add_lua_test(${script} ${script}.lua)
endforeach()
tessmark_add_lua_test(end_to_end end_to_end.lua PORT 18437)
list(APPEND mod_lua_tests end_to_end)

# LeakSanitizer of this GCC misreads the dynamic TLS of a dlopen'ed library that runs threads
# (the mod's server) and crashes at exit; not tracking it keeps leak checking on.
if(TESSMARK_SANITIZE STREQUAL "address,undefined")
  set_property(TEST ${mod_lua_tests} APPEND PROPERTY ENVIRONMENT ASAN_OPTIONS=intercept_tls_get_addr=0)
endif()

tessmark_add_gtest(mod_startup_tests StartupTests.cpp)
tessmark_add_gtest(police_suspect_tests PoliceSuspectTests.cpp)
