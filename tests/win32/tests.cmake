# The Windows DLL as callers use it: loaded by name under Wine, against the
# native host simulator (the native build's poshost; skipped when absent):
# the card and point exports, the KOI and VFT exports, and the waits and the
# trace.
if(CMAKE_CROSSCOMPILING)
  set(POSHOST_EXE "${PROJECT_SOURCE_DIR}/build/native/tools/poshost/poshost"
    CACHE FILEPATH "Native host simulator for the Windows tests")
  if(DEFINED ENV{POSHOST_EXE})
    set(POSHOST_EXE "$ENV{POSHOST_EXE}")
  endif()

  add_executable(poscomm_dll_test ${CMAKE_CURRENT_LIST_DIR}/poscomm_dll_test.cpp)
  target_include_directories(poscomm_dll_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(poscomm_dll_test PRIVATE version)
  poscomm_warnings(poscomm_dll_test)
  add_dependencies(poscomm_dll_test poscomm)
  # In a folder of its own with a copy of poscomm.dll beside it, so that
  # LoadLibraryA finds the DLL by name here and only here (other Windows test
  # programs rely on not finding it).
  set_target_properties(poscomm_dll_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/poscomm_dll_test)
  add_custom_command(TARGET poscomm_dll_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:poscomm>
            $<TARGET_FILE_DIR:poscomm_dll_test>)
  add_test(NAME poscomm_dll_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_against_poshost.sh ${POSHOST_EXE}
            ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:poscomm_dll_test>)
  set_tests_properties(poscomm_dll_test PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77)

  # The KOI and VFT exports, in a folder of its own with poscomm.dll beside it.
  add_executable(inquiry_dll_test ${CMAKE_CURRENT_LIST_DIR}/inquiry_dll_test.cpp)
  target_include_directories(inquiry_dll_test PRIVATE ${PROJECT_SOURCE_DIR})
  poscomm_warnings(inquiry_dll_test)
  add_dependencies(inquiry_dll_test poscomm)
  set_target_properties(inquiry_dll_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/inquiry_dll_test)
  add_custom_command(TARGET inquiry_dll_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:poscomm>
            $<TARGET_FILE_DIR:inquiry_dll_test>)
  add_test(NAME inquiry_dll_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_against_poshost.sh ${POSHOST_EXE}
            ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:inquiry_dll_test>)
  set_tests_properties(inquiry_dll_test PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77)

  # The waits and the trace as a till configures them, in a process of its
  # own (the DLL reads its configuration once per process).
  add_executable(operability_dll_test ${CMAKE_CURRENT_LIST_DIR}/operability_dll_test.cpp)
  target_include_directories(operability_dll_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(operability_dll_test PRIVATE ws2_32)
  poscomm_warnings(operability_dll_test)
  add_dependencies(operability_dll_test poscomm)
  set_target_properties(operability_dll_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/operability_dll_test)
  add_custom_command(TARGET operability_dll_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:poscomm>
            $<TARGET_FILE_DIR:operability_dll_test>)
  add_test(NAME operability_dll_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_against_poshost.sh ${POSHOST_EXE}
            ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:operability_dll_test>)
  set_tests_properties(operability_dll_test PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77)
endif()
