# posctl: the masking and exit-status rules, and the program itself run as a
# user runs it: bad arguments, the library's own checks, and transactions
# against the host simulator on loopback.
if(NOT CMAKE_CROSSCOMPILING AND TARGET posctl)
  poscomm_add_test(posctl_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/posctl_test.cpp ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp
    LIBS posctl_answer util
    LABELS posctl)
  target_compile_definitions(posctl_tests PRIVATE POSCTL_PATH="$<TARGET_FILE:posctl>"
    POSCTL_MANUAL="${PROJECT_SOURCE_DIR}/docs/man/posctl.1")
  add_dependencies(posctl_tests posctl)
  if(TARGET poshost)
    target_compile_definitions(posctl_tests PRIVATE POSHOST_PATH="$<TARGET_FILE:poshost>")
    add_dependencies(posctl_tests poshost)
    # the host's own cipher, to find keys under which a peer's text passes
    # the library's frame check
    target_link_libraries(posctl_tests PRIVATE poshost_core)
  endif()
endif()
