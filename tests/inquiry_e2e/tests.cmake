# End to end: the KOI and VFT exports against the host simulator on loopback
# (native only), with the simulator process of the card exports' tests.
set(INQUIRY_E2E_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/../e2e/poshost_process.cpp)
if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost AND EXISTS ${INQUIRY_E2E_SUPPORT})
  poscomm_add_test(poscomm_inquiry_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inquiry_exports_e2e_test.cpp ${INQUIRY_E2E_SUPPORT}
    LABELS e2e)
  target_compile_definitions(poscomm_inquiry_e2e_tests PRIVATE POSHOST_EXE="$<TARGET_FILE:poshost>")
  add_dependencies(poscomm_inquiry_e2e_tests poshost)

  # The product's own waits: three attempts 2000 ms apart.
  poscomm_add_test(poscomm_inquiry_e2e_slow_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/inquiry_product_waits_e2e_test.cpp ${INQUIRY_E2E_SUPPORT}
    LABELS slow)
  target_compile_definitions(poscomm_inquiry_e2e_slow_tests PRIVATE POSHOST_EXE="$<TARGET_FILE:poshost>")
endif()
