# The soak run's client (scripts/soak.sh runs it against poshost): the shared
# library's exports on many threads. Native only; not a CTest test.
if(NOT CMAKE_CROSSCOMPILING AND TARGET poshost)
  find_package(Threads REQUIRED)
  add_executable(poscomm_soak_client ${CMAKE_CURRENT_LIST_DIR}/soak_client.cpp)
  target_include_directories(poscomm_soak_client PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(poscomm_soak_client PRIVATE poscomm Threads::Threads)
  poscomm_warnings(poscomm_soak_client)
endif()
