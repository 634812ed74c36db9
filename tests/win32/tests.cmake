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

  # poscomm_dll_test(NAME [LIBS ...]): the program NAME.cpp in a folder of its
  # own with a copy of poscomm.dll beside it, so that LoadLibraryA finds the
  # DLL by name there and only there (other Windows test programs rely on not
  # finding it), run under Wine against poshost.
  function(poscomm_dll_test name)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(T_LIBS)
      target_link_libraries(${name} PRIVATE ${T_LIBS})
    endif()
    poscomm_warnings(${name})
    add_dependencies(${name} poscomm)
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:poscomm>
              $<TARGET_FILE_DIR:${name}>)
    add_test(NAME ${name}
      COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_against_poshost.sh ${POSHOST_EXE}
              ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77)
  endfunction()

  # The card and point exports.
  poscomm_dll_test(poscomm_dll_test LIBS version)
  # The KOI and VFT exports.
  poscomm_dll_test(inquiry_dll_test)
  # The waits and the trace as a till configures them, in a process of its
  # own (the DLL reads its configuration once per process).
  poscomm_dll_test(operability_dll_test LIBS ws2_32)
endif()
