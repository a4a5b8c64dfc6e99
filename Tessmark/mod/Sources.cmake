# Sources of Tessmark/mod, added to tessmark_core.
target_sources(tessmark_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TextConversion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoredEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PushedEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChangeSignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerGuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerEventCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TessmarkMod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exports.cpp
)
target_sources(tessmark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp)
