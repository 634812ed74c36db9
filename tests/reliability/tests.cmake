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

# Card data and keys: nothing printed, nothing left behind in freed memory
# (its own program: it replaces operator delete).
if(NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  poscomm_add_test(poscomm_secrets_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/secrets_test.cpp
    LABELS reliability)
endif()
