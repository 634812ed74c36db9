# The host simulator's own tests: its request reader and answer writer
# against hand-written frames, its cipher and envelope against the library's,
# its state machine and its outcome rules, the whole simulator on loopback,
# and the program's start-up contract. The library is linked here as the
# other side only; poshost itself links none of it.
if(TARGET poshost_core)
  file(GLOB POSHOST_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  poscomm_add_test(poshost_tests SOURCES ${POSHOST_TEST_SOURCES} LIBS poshost_core
    LABELS poshost)
  target_compile_definitions(poshost_tests PRIVATE POSHOST_EXE="$<TARGET_FILE:poshost>")
  add_dependencies(poshost_tests poshost)
endif()
