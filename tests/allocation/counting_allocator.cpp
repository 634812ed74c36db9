/*
 * Replaces the program's global operator new and delete and, with the GNU C library, the malloc
 * family, so that a test can count a thread's heap requests or make them fail. The two guard
 * classes only set thread-local state: one arms Note, the other makes Allocate throw. Requests
 * pass through Note before the C library serves them. Guards of one kind on a thread share that
 * state, so they must not overlap.
 */
#include "counting_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// Plain types with constant initialisers, because Note reads them inside malloc, where a setup
// step that allocated would recurse.
thread_local bool tCounting = false;
thread_local int tCount = 0;
thread_local std::size_t tFirstSize = 0;
thread_local bool tFailing = false;
thread_local int tAllowed = 0;
thread_local int tRefused = 0;

void Note(std::size_t size) {
    if (!tCounting) return;
    // Requests of 24 and then 8 bytes leave a count of 2 and a first size of 24.
    if (tCount++ == 0) tFirstSize = size;
}

}  // namespace

namespace poscomm_test {

CountAllocations::CountAllocations() {
    tCount = 0;
    tFirstSize = 0;
    tCounting = true;
}
CountAllocations::~CountAllocations() {
    tCounting = false;
}
int CountAllocations::Count() const {
    return tCount;
}
std::size_t CountAllocations::FirstSize() const {
    return tFirstSize;
}

FailAllocations::FailAllocations(int allowed) {
    tAllowed = allowed;
    tRefused = 0;
    tFailing = true;
}
FailAllocations::~FailAllocations() {
    tFailing = false;
}
int FailAllocations::Refused() const {
    return tRefused;
}

}  // namespace poscomm_test

#if defined(__GLIBC__)
// The C library's own entry points stay reachable under these names.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    Note(size);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    Note(size);
    return __libc_realloc(p, size);
}
void free(void* p) {
    __libc_free(p);
}
}
// Allocate goes past the malloc above; through it, one operator new would be counted twice.
#define POSCOMM_TEST_ALLOCATE(size) __libc_malloc(size)
#define POSCOMM_TEST_RELEASE(p) __libc_free(p)
#else
#define POSCOMM_TEST_ALLOCATE(size) std::malloc(size)
#define POSCOMM_TEST_RELEASE(p) std::free(p)
#endif

namespace {

void* Allocate(std::size_t size) {
    Note(size);
    if (tFailing) {
        // With 2 allowed, two requests bring tAllowed to 0 and the third throws; it stays 0, so
        // later ones are refused too.
        if (tAllowed == 0) {
            ++tRefused;
            throw std::bad_alloc();
        }
        --tAllowed;
    }
    // One byte for an empty request, so that null can only mean failure.
    void* p = POSCOMM_TEST_ALLOCATE(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Note(size);
    void* p = nullptr;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments below a pointer's size, so 4 becomes 8 where pointers have
    // 8 bytes.
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void operator delete(void* p) noexcept {
    POSCOMM_TEST_RELEASE(p);
}
void operator delete[](void* p) noexcept {
    POSCOMM_TEST_RELEASE(p);
}
void operator delete(void* p, std::size_t) noexcept {
    POSCOMM_TEST_RELEASE(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    POSCOMM_TEST_RELEASE(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
