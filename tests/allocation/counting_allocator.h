#ifndef POSCOMM_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H
#define POSCOMM_TESTS_ALLOCATION_COUNTING_ALLOCATOR_H

// This program's allocator counts the heap allocations of the calling thread
// while a CountAllocations object lives: operator new in all its forms and,
// with the GNU C library, malloc, calloc and realloc as well (what the C
// library allocates for the library counts too). Other threads (the host
// simulator's) are never counted. While a FailAllocations object lives, the
// calling thread's operator new refuses (std::bad_alloc) every request after
// the first `allowed` ones, to walk a call through each point where memory
// can run out.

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

class FailAllocations {
  public:
    explicit FailAllocations(int allowed);
    ~FailAllocations();
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;

    // How many requests were refused.
    int Refused() const;
};

}  // namespace poscomm_test

#endif
