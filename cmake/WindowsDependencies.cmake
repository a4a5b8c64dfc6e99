# The libraries for the mingw-w64 build, under the names the Linux build finds them by.
# Debian ships Boost, fmt and GoogleTest as headers or sources that build for Windows as they are;
# Boost.Thread and Lua come from Debian's source packages, which scripts/windows.sh fetches into
# TESSMARK_WINDOWS_DEPS. The C++ runtime stays in its DLLs (libstdc++, libgcc, winpthread), so
# that the stand-in, the mod and the programs share one runtime as the loader and its mods do.
set(TESSMARK_WINDOWS_DEPS "" CACHE PATH "Folder with the Boost (libs/thread/src) and Lua (src) sources for Windows")
if(NOT IS_DIRECTORY "${TESSMARK_WINDOWS_DEPS}/boost/libs/thread/src" OR NOT IS_DIRECTORY "${TESSMARK_WINDOWS_DEPS}/lua/src")
  message(FATAL_ERROR "TESSMARK_WINDOWS_DEPS must name the folder that scripts/windows.sh fills")
endif()

add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN)
find_package(Threads REQUIRED)

# Only these libraries' headers from /usr/include: the rest of it belongs to glibc.
set(linux_headers ${CMAKE_BINARY_DIR}/linux-headers)
foreach(folder boost fmt)
  file(MAKE_DIRECTORY ${linux_headers})
  file(CREATE_LINK /usr/include/${folder} ${linux_headers}/${folder} SYMBOLIC)
endforeach()

add_library(tessmark_boost_headers INTERFACE)
target_include_directories(tessmark_boost_headers SYSTEM INTERFACE ${linux_headers})
target_link_libraries(tessmark_boost_headers INTERFACE ws2_32 mswsock)
add_library(Boost::headers ALIAS tessmark_boost_headers)
add_library(Boost::system ALIAS tessmark_boost_headers)

set(boost_json_source ${CMAKE_BINARY_DIR}/BoostJson.cpp)
file(CONFIGURE OUTPUT ${boost_json_source} CONTENT "#include <boost/json/src.hpp>\n")
add_library(tessmark_boost_json STATIC ${boost_json_source})
target_link_libraries(tessmark_boost_json PUBLIC tessmark_boost_headers)
add_library(Boost::json ALIAS tessmark_boost_json)

set(boost_thread ${TESSMARK_WINDOWS_DEPS}/boost/libs/thread/src)
file(GLOB boost_thread_sources ${boost_thread}/win32/*.cpp)
add_library(tessmark_boost_thread STATIC ${boost_thread_sources} ${boost_thread}/future.cpp)
target_compile_definitions(tessmark_boost_thread PRIVATE BOOST_THREAD_BUILD_LIB INTERFACE BOOST_THREAD_USE_LIB)
target_link_libraries(tessmark_boost_thread PUBLIC tessmark_boost_headers)
add_library(Boost::thread ALIAS tessmark_boost_thread)

add_library(tessmark_fmt INTERFACE)
target_include_directories(tessmark_fmt SYSTEM INTERFACE ${linux_headers})
target_compile_definitions(tessmark_fmt INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS tessmark_fmt)

# Lua as a DLL of its own, as on Linux, so the stand-in, the host and the mods share one copy.
set(lua_source ${TESSMARK_WINDOWS_DEPS}/lua/src)
file(GLOB lua_sources ${lua_source}/*.c)
list(REMOVE_ITEM lua_sources ${lua_source}/lua.c ${lua_source}/luac.c)
add_library(tessmark_lua SHARED ${lua_sources})
target_include_directories(tessmark_lua SYSTEM PUBLIC ${lua_source})
target_compile_definitions(tessmark_lua PUBLIC LUA_BUILD_AS_DLL)
set_target_properties(tessmark_lua PROPERTIES OUTPUT_NAME lua54 PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_library(PkgConfig::LUA ALIAS tessmark_lua)

if(TESSMARK_BUILD_TESTS)
  set(googletest /usr/src/googletest)
  add_library(tessmark_gtest STATIC ${googletest}/googletest/src/gtest-all.cc ${googletest}/googlemock/src/gmock-all.cc)
  target_include_directories(tessmark_gtest
    SYSTEM PUBLIC ${googletest}/googletest/include ${googletest}/googlemock/include
    PRIVATE ${googletest}/googletest ${googletest}/googlemock)
  target_link_libraries(tessmark_gtest PUBLIC Threads::Threads)
  add_library(tessmark_gtest_main STATIC ${googletest}/googletest/src/gtest_main.cc)
  target_link_libraries(tessmark_gtest_main PUBLIC tessmark_gtest)
  add_library(GTest::gtest ALIAS tessmark_gtest)
  add_library(GTest::gmock ALIAS tessmark_gtest)
  add_library(GTest::gtest_main ALIAS tessmark_gtest_main)
endif()

# Every program and DLL goes to the build folder, beside copies of the compiler's runtime DLLs, so
# that Windows (or wine64) finds each program's DLLs in the program's own folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
foreach(runtime_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(COPY ${runtime_path} DESTINATION ${CMAKE_BINARY_DIR})
endforeach()

# Test programs run under wine64 in a prefix of this build's own. The first start fills the prefix;
# doing it here keeps the build's and ctest's parallel starts from racing on it.
find_program(TESSMARK_WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${wine_prefix} WINEDEBUG=-all ${TESSMARK_WINE})
if(NOT EXISTS ${wine_prefix}/system.reg)
  message(STATUS "Filling the wine prefix ${wine_prefix}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wine64 cannot start in ${wine_prefix}")
  endif()
endif()
