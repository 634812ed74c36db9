#ifndef POSHOST_BOOKS_LOCK_H
#define POSHOST_BOOKS_LOCK_H

// One poshost per books file: an exclusive lock on a file beside the books
// (PATH.lock), held for the life of the process and let go by the kernel
// when it ends, however it ends. A second process finds it held and learns
// the holder's process id from the kernel.

#include <string>

namespace poshost {

class BooksLock {
  public:
    BooksLock() = default;
    ~BooksLock();
    BooksLock(const BooksLock&) = delete;
    BooksLock& operator=(const BooksLock&) = delete;

    // False with a reason: "the books PATH are in use by poshost PID N", or
    // why the lock file cannot be made.
    bool Take(const std::string& path, std::string& error);

  private:
    int fd_ = -1;
};

}  // namespace poshost

#endif
