# The KOI and VFT exports of poscomm.dll as callers use them: loaded by name
# under Wine, against the native host simulator (skipped when absent).
set(INQUIRY_DLL_RUNNER ${PROJECT_SOURCE_DIR}/tests/win32/run_against_poshost.sh)
if(CMAKE_CROSSCOMPILING AND EXISTS ${INQUIRY_DLL_RUNNER})
  set(INQUIRY_POSHOST_EXE "${PROJECT_SOURCE_DIR}/build/native/tools/poshost/poshost")
  if(DEFINED ENV{POSHOST_EXE})
    set(INQUIRY_POSHOST_EXE "$ENV{POSHOST_EXE}")
  endif()

  add_executable(inquiry_dll_test ${CMAKE_CURRENT_LIST_DIR}/inquiry_dll_test.cpp)
  target_include_directories(inquiry_dll_test PRIVATE ${PROJECT_SOURCE_DIR})
  poscomm_warnings(inquiry_dll_test)
  add_dependencies(inquiry_dll_test poscomm)
  # In a folder of its own, with poscomm.dll beside it so that LoadLibraryA
  # finds it by name (other test programs rely on not finding it).
  set_target_properties(inquiry_dll_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/inquiry_dll_test)
  add_custom_command(TARGET inquiry_dll_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:poscomm>
            $<TARGET_FILE_DIR:inquiry_dll_test>)
  add_test(NAME inquiry_dll_test
    COMMAND ${INQUIRY_DLL_RUNNER} ${INQUIRY_POSHOST_EXE}
            ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:inquiry_dll_test>)
  set_tests_properties(inquiry_dll_test PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77)
endif()
