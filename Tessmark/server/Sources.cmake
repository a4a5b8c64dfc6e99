# Sources of Tessmark/server, added to tessmark_core.
target_sources(tessmark_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortSetting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LastEventId.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientGone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcceptErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventsRoute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamTiming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Webserver.cpp
)
