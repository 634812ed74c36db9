# The automation component: the class core on Linux against a recording
# stand-in for poscomm, the Linux class against poshost, and the Windows COM
# server under Wine with real scripting clients.

if(NOT CMAKE_CROSSCOMPILING)
  # Same exports as poscomm; records the arguments it receives.
  add_library(posauto_recording_poscomm SHARED ${CMAKE_CURRENT_LIST_DIR}/recording_poscomm.cpp)
  target_include_directories(posauto_recording_poscomm PRIVATE ${PROJECT_SOURCE_DIR})
  poscomm_warnings(posauto_recording_poscomm)

  set(POSAUTO_TEST_PATHS
    RECORDER_PATH="$<TARGET_FILE:posauto_recording_poscomm>"
    POSAUTO_PATH="$<TARGET_FILE:posauto>")

  poscomm_add_test(posauto_unit_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/answer_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/class_mapping_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/interface_test.cpp
    LIBS posauto_core posauto_recording_poscomm
    LABELS posauto)
  target_compile_definitions(posauto_unit_tests PRIVATE ${POSAUTO_TEST_PATHS}
    POSAUTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(posauto_unit_tests posauto)

  poscomm_add_test(posauto_missing_library_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/missing_library_test.cpp
    LIBS posauto posauto_recording_poscomm
    LABELS posauto)
  target_compile_definitions(posauto_missing_library_tests PRIVATE ${POSAUTO_TEST_PATHS})
endif()

if(CMAKE_CROSSCOMPILING)
  # A C++ client of posauto.dll, loaded by path; poscomm.dll is out of its reach.
  poscomm_add_test(posauto_com_client_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/win32/com_client_test.cpp
    LIBS ole32 oleaut32 uuid version
    LABELS posauto)
  target_include_directories(posauto_com_client_tests PRIVATE
    ${CMAKE_BINARY_DIR}/posauto/com/generated)
  target_compile_definitions(posauto_com_client_tests PRIVATE WIN32_LEAN_AND_MEAN
    POSAUTO_DLL_PATH="$<TARGET_FILE:posauto>")
  add_dependencies(posauto_com_client_tests posauto posauto_idl)
endif()

if(CMAKE_CROSSCOMPILING)
  # Real scripting clients: cscript runs a VBScript and a JScript client of the
  # registered server; against the native poshost when the native preset has
  # built it.
  set(POSAUTO_NATIVE_POSHOST ${PROJECT_SOURCE_DIR}/build/native/tools/poshost/poshost
    CACHE FILEPATH "poshost of the native build, for the script clients")
  add_test(NAME posauto_script_clients
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/win32/run_script_clients.sh
      $<TARGET_FILE:posauto> $<TARGET_FILE:poscomm> ${CMAKE_CURRENT_LIST_DIR}/win32
      ${POSAUTO_NATIVE_POSHOST})
  set_tests_properties(posauto_script_clients PROPERTIES
    FIXTURES_REQUIRED wine LABELS posauto TIMEOUT 900 RESOURCE_LOCK wine_registry)
endif()

if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost)
  # libposauto.so through libposcomm.so against the host simulator.
  poscomm_add_test(posauto_class_host_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/class_host_test.cpp
            ${PROJECT_SOURCE_DIR}/tests/posctl/program_run.cpp
    LIBS posauto
    LABELS posauto)
  target_compile_definitions(posauto_class_host_tests PRIVATE
    POSHOST_PATH="$<TARGET_FILE:poshost>" POSCOMM_LIBRARY_PATH="$<TARGET_FILE:poscomm>")
  add_dependencies(posauto_class_host_tests poshost poscomm)
endif()

if(NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # Its own program: it replaces operator delete to search the freed blocks.
  poscomm_add_test(posauto_freed_memory_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/freed_memory_test.cpp
    LIBS posauto_core posauto_recording_poscomm
    LABELS posauto)
  target_compile_definitions(posauto_freed_memory_tests PRIVATE ${POSAUTO_TEST_PATHS})
endif()
