# The mod's Lua functions, its start-up, and the whole road from a hooked call to an HTTP client.
foreach(script add_police_suspect changed_layout export_struct_as_text host_limits startup_hooks)
  tessmark_add_lua_test(${script} ${script}.lua)
endforeach()
tessmark_add_lua_test(end_to_end end_to_end.lua PORT 18437)
tessmark_add_lua_test(engine_forms engine_forms.lua PORT 18439)

tessmark_add_gtest(mod_startup_tests StartupTests.cpp)
tessmark_add_gtest(police_suspect_tests PoliceSuspectTests.cpp)
