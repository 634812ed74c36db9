# End to end: the card, point, KOI and VFT exports and the driver against the
# host simulator on loopback (native only; poshost is a native tool). Each test suite starts its
# own poshost on a free port with keys made up for the run.
if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost)
  set(E2E_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/poshost_process.cpp)
  set(E2E_DEFINITIONS POSHOST_EXE="$<TARGET_FILE:poshost>"
      POSCOMM_LIBRARY="$<TARGET_FILE:poscomm>")

  poscomm_add_test(poscomm_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_exports_e2e_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/exchange_faults_e2e_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/unknown_outcome_e2e_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/inquiry_exports_e2e_test.cpp ${E2E_SUPPORT}
    LIBS ${CMAKE_DL_LIBS}
    LABELS e2e)
  target_compile_definitions(poscomm_e2e_tests PRIVATE ${E2E_DEFINITIONS})
  add_dependencies(poscomm_e2e_tests poshost poscomm)

  # The product's own waits: three 2000 ms pauses, the 60000 ms answer limit.
  poscomm_add_test(poscomm_e2e_slow_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_waits_e2e_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/inquiry_product_waits_e2e_test.cpp ${E2E_SUPPORT}
    LABELS slow)
  target_compile_definitions(poscomm_e2e_slow_tests PRIVATE ${E2E_DEFINITIONS})
  add_dependencies(poscomm_e2e_slow_tests poshost)

  # Only the exported API is visible from the shared library.
  add_test(NAME libposcomm_exports_only_the_api
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh $<TARGET_FILE:poscomm>
            Qel_CCTransaction Qel_CCTransaction_KOI Qel_CCExTransaction
            Qel_CCExTransaction_KOI Qel_CCReturn Qel_CCReversal Qel_Reversal2
            Qel_PointTransaction Qel_PointReturn Qel_PointReversal Qel_Reversal3 Qel_Return
            Qel_VFTTransaction_KOI Qel_VFTTransaction Qel_KOIInquiryTransaction)
endif()
