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

# What posctl prints and what poshost writes, run as a user runs them.
if(NOT CMAKE_CROSSCOMPILING AND TARGET posctl AND TARGET poshost)
  poscomm_add_test(poscomm_program_secrets_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/secrets_programs_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../posctl/program_run.cpp
    LABELS reliability)
  target_compile_definitions(poscomm_program_secrets_tests PRIVATE
    POSCTL_PATH="$<TARGET_FILE:posctl>" POSHOST_PATH="$<TARGET_FILE:poshost>")
  add_dependencies(poscomm_program_secrets_tests posctl poshost)
endif()
