# Till certification end to end (certification_test.py): poshost --certify
# with the reference till and the faulty tills made from it, the evidence
# pack, and plan files with errors. Each class or case is one CTest test.
if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost AND TARGET posctl)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  # posctl refuses an expiry that is not YYMM before it calls the library;
  # the till that writes it month first is built from posctl without that
  # check, so that the host sees what such a till sends.
  find_package(CLI11 CONFIG REQUIRED)
  get_target_property(POSCTL_SOURCES posctl SOURCES)
  list(FILTER POSCTL_SOURCES EXCLUDE REGEX "expiry_check")
  list(TRANSFORM POSCTL_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/tools/posctl/)
  add_executable(posctl_expiry_unchecked ${POSCTL_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/expiry_unchecked.cpp)
  target_include_directories(posctl_expiry_unchecked PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(posctl_expiry_unchecked PRIVATE posctl_answer poscomm CLI11::CLI11)
  target_compile_definitions(posctl_expiry_unchecked PRIVATE
    POSCOMM_VERSION_STRING="${PROJECT_VERSION}")
  target_link_options(posctl_expiry_unchecked PRIVATE "LINKER:--no-as-needed")
  poscomm_warnings(posctl_expiry_unchecked)
  set(CERTIFY_TESTS
    "reference_till=ReferenceTill.test_passes_basic_and_the_pack_keeps_no_secret"
    "reference_till_real_limits=ReferenceTill.test_passes_basic_with_the_real_limits"
    "reference_till_envelope=ReferenceTill.test_passes_basic_in_the_secure_envelope"
    "plan_files=PlanFiles"
    "guided_on_standard_error=GuidedOnStandardError"
    "guided_from_the_console=GuidedFromTheConsole")
  foreach(fault no_reversal resend retry_decline mmyy reuse_order_ids short_wait)
    list(APPEND CERTIFY_TESTS "faulty_till_${fault}=FaultyTills.test_${fault}")
  endforeach()
  foreach(entry ${CERTIFY_TESTS})
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 selection)
    add_test(NAME certify_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/certification_test.py ${selection})
    set_tests_properties(certify_${name} PROPERTIES LABELS certify
      ENVIRONMENT "POSHOST=$<TARGET_FILE:poshost>;POSCTL=$<TARGET_FILE:posctl>;POSCTL_EXPIRY_UNCHECKED=$<TARGET_FILE:posctl_expiry_unchecked>")
  endforeach()
endif()
