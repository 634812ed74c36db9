# The poshost console's JSON API against a real poshost on loopback, with
# transactions through the card driver (native only). The browser test of the
# page (browser/) runs from scripts/test.sh, preset "console".
if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost_console)
  poscomm_add_test(poshost_console_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_api_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/console_limits_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../e2e/poshost_process.cpp
    LIBS poshost_console
    LABELS console)
  target_compile_definitions(poshost_console_tests PRIVATE POSHOST_EXE="$<TARGET_FILE:poshost>")
  add_dependencies(poshost_console_tests poshost)
endif()
