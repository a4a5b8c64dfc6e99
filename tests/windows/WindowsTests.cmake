# What the Windows build runs under wine64, and what it leaves out and why.
#
# Every test of the Linux build runs, but for the entries below. A program under wine64 takes about a
# second to start, so each GoogleTest program runs whole, in one process, except those whose cases
# each need a process of their own (OWN_PROCESS_PER_CASE), which run case by case as on Linux.
# Either way, cases added to a program later run under wine64 with no further work.

# "program|test|reason": a GoogleTest case of a program, or (program "ctest") a whole CTest test.
# No semicolons in the reasons: they would split the entry.
set(TESSMARK_WINDOWS_LEFT_OUT
  "mod_text_conversion_tests|Cases/TextConversionCases.EveryOverloadConvertsOrRejects/UnitBeyondSixteenBits|wchar_t has 16 bits on Windows, so no wide unit beyond 0xFFFF exists"
  "mod_entry_tests|ModLibrary.ExportsOnlyTheTwoEntryPoints|reads ELF symbols with nm -D, where windows_dll_exports checks the DLL's export table"
  "server_http_tests|ServerTest.ClientResettingDuringTheRequestIsNotLogged|wine64 reports a reset in the middle of a request as an orderly close (recv gives 0, not WSAECONNRESET), so the server logs the partial message as it does for a client that closes early"
  "server_http_tests|ServerTest.CurlReadsTheStatusReply|runs curl, which the wine prefix lacks"
  "server_http_tests|ServerTest.SinceSelectsTheEventsAfterTheNumberRead|runs curl, which the wine prefix lacks"
  "ctest|end_to_end|the script runs curl, which the wine prefix lacks (server_http_tests covers the HTTP road under wine64)"
  "ctest|engine_forms|the script runs curl, which the wine prefix lacks (extractors_tests covers the same forms under wine64)"
  "ctest|host_demo|a bash script around the host and curl"
  "ctest|host_lifecycle|a bash script that sends POSIX signals to the host"
)

# The cases of program left out, as a negative --gtest_filter ("" when none are).
function(tessmark_windows_gtest_filter program out)
  set(cases)
  foreach(entry IN LISTS TESSMARK_WINDOWS_LEFT_OUT)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 entry_program)
    list(GET fields 1 entry_test)
    if(entry_program STREQUAL program)
      list(APPEND cases ${entry_test})
    endif()
  endforeach()
  if(cases)
    list(JOIN cases ":" joined)
    set(${out} "-${joined}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
