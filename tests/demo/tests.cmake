# scripts/demo.sh with a build that fails, in a scratch copy of the tree: its
# progress line while it builds, and the compiler's own message. Once, in the
# plain native build (the copy builds the native preset whatever runs it).
if(NOT CMAKE_CROSSCOMPILING AND NOT POSCOMM_SANITIZE AND NOT POSCOMM_TSAN AND NOT POSCOMM_BUILD_BENCH)
  add_test(NAME demo_shows_a_failed_build
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/demo_build_failure.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(demo_shows_a_failed_build PROPERTIES LABELS scripts)
endif()
