# Till certification end to end (certification_test.py): poshost --certify
# with the reference till and the faulty tills made from it, the evidence
# pack, and plan files with errors. Each class or case is one CTest test.
if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost AND TARGET posctl)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(CERTIFY_TESTS
    "reference_till=ReferenceTill.test_passes_basic_and_the_pack_keeps_no_secret"
    "reference_till_real_limits=ReferenceTill.test_passes_basic_with_the_real_limits"
    "plan_files=PlanFiles")
  foreach(fault no_reversal resend retry_decline mmyy reuse_order_ids)
    list(APPEND CERTIFY_TESTS "faulty_till_${fault}=FaultyTills.test_${fault}")
  endforeach()
  foreach(entry ${CERTIFY_TESTS})
    string(REPLACE "=" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 selection)
    add_test(NAME certify_${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/certification_test.py ${selection})
    set_tests_properties(certify_${name} PROPERTIES LABELS certify
      ENVIRONMENT "POSHOST=$<TARGET_FILE:poshost>;POSCTL=$<TARGET_FILE:posctl>")
  endforeach()
endif()
