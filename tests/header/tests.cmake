# The public header as a C program uses it: constants and texts, C99, every
# warning an error.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(result_text_c_test ${CMAKE_CURRENT_LIST_DIR}/result_text_c_test.c)
  target_include_directories(result_text_c_test PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(result_text_c_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
  target_compile_options(result_text_c_test PRIVATE -Wall -Wextra -Werror -pedantic)
  add_test(NAME PoscommHeader.ResultTextsInC COMMAND result_text_c_test)
endif()
