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
    LIBS posauto_core posauto_recording_poscomm
    LABELS posauto)
  target_compile_definitions(posauto_unit_tests PRIVATE ${POSAUTO_TEST_PATHS})
  add_dependencies(posauto_unit_tests posauto)

  poscomm_add_test(posauto_missing_library_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/missing_library_test.cpp
    LIBS posauto
    LABELS posauto)
  target_compile_definitions(posauto_missing_library_tests PRIVATE ${POSAUTO_TEST_PATHS})
  add_dependencies(posauto_missing_library_tests posauto_recording_poscomm)
endif()
