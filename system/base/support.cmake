# Framework services beside the value types: the per-thread error slot and the paths of
# FileManager, MemVerwalt, the ini-file classes. Included from this folder's CMakeLists.
if(WIN32)
  set(_support_platform DynamicLibrary_win32.cpp)
else()
  set(_support_platform DynamicLibrary_posix.cpp)
endif()

add_library(system_support STATIC
  FileManagerError.cpp
  FileManager.cpp
  MemVerwalt.cpp
  inifile.cpp
  inisectinfo.cpp
  ${_support_platform}
)
target_include_directories(system_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(system_support PUBLIC system_base)

tidora_add_test(system_support_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/IniFileTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/FileManagerTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ThreadSlotTest.cpp
  LIBS system_support)
