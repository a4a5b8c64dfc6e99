# Sources of Tessmark/extractors, added to tessmark_core.
target_sources(tessmark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LuaFunctions.cpp)
