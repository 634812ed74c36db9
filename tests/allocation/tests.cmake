# Heap allocations of one successful transaction, counted by a program that
# replaces the allocator. Native only, and not under the sanitizers, which
# bring allocators of their own.
if(TARGET poshost_core AND NOT POSCOMM_SANITIZE AND NOT POSCOMM_TSAN)
  poscomm_add_test(poscomm_allocation_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cpp
            ${CMAKE_CURRENT_LIST_DIR}/transaction_allocation_test.cpp
    LIBS poshost_core LABELS allocation)
endif()
