#ifndef POSCOMM_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H
#define POSCOMM_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H

// This program's allocator counts the heap allocations of the calling thread
// while a CountAllocations object lives: operator new in all its forms and,
// with the GNU C library, malloc, calloc and realloc as well (what the C
// library allocates for the library counts too). Other threads (the host
// simulator's) are never counted.

#include <cstddef>

namespace poscomm_test {

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

    int Count() const;
    // The size of the first allocation counted, for the failure message.
    std::size_t FirstSize() const;
};

}  // namespace poscomm_test

#endif
