# The iCalendar 2.0 / vCalendar 1.0 writer KalExportVCal, a library of its own that needs no
# calendar engine (objects and the value types only). Included by this folder's CMakeLists.
if(WIN32)
  set(_kal_export_platform ${CMAKE_CURRENT_LIST_DIR}/KalExportFile_win32.cpp)
else()
  set(_kal_export_platform ${CMAKE_CURRENT_LIST_DIR}/KalExportFile_posix.cpp)
endif()

add_library(system_calendar_export STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KalExportLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KalExportVCal.cpp
  ${_kal_export_platform}
)
target_include_directories(system_calendar_export PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(system_calendar_export PUBLIC objects system_base)

# The tests read the files back with the import reader and, natively, with Debian's
# python3-icalendar (test-only; scripts/deps.sh installs it) through the system's Python.
find_program(TIDORA_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
tidora_add_test(system_calendar_export_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/KalExportVCalTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/KalExportVCalRoundTripTest.cpp
  LIBS system_calendar_export client_interchange)
if(TARGET system_calendar_export_tests AND TIDORA_SYSTEM_PYTHON AND NOT CMAKE_CROSSCOMPILING)
  target_compile_definitions(system_calendar_export_tests PRIVATE TIDORA_SYSTEM_PYTHON="${TIDORA_SYSTEM_PYTHON}")
endif()
