# Reliability: the driver against a raw misbehaving host (every platform),
# and many threads against the host simulator at once (native).
poscomm_add_test(poscomm_fault_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fault_injection_test.cpp
  LABELS reliability)

if(TARGET poshost_core)
  poscomm_add_test(poscomm_load_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/concurrency_test.cpp
    LIBS poshost_core
    LABELS reliability)
endif()
