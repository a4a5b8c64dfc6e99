# Sources of Tessmark/extractors, added to tessmark_core.
target_sources(tessmark_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GameValueReaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookedParameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PropertyKinds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CargoExtractors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PickupCargoExtractor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovementExtractors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContractExtractors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PassengerTowExtractors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PoliceExtractors.cpp
)
target_sources(tessmark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LuaFunctions.cpp)
