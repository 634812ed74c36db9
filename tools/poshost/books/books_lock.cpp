/*
 * Takes an exclusive kernel lock on PATH.lock and keeps it by leaving the descriptor open in fd_;
 * when the lock is refused, asks the kernel who holds it for the error text.
 */
#include "tools/poshost/books/books_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace poshost {

BooksLock::~BooksLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool BooksLock::Take(const std::string& path, std::string& error) {
    const std::string name = path + ".lock";
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot lock the books " + path + ": " + name + ": " + std::strerror(errno);
        return false;
    }
    // A record lock of the whole file: the kernel names its holder.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) == 0) {
        fd_ = fd;
        return true;
    }
    // Kept now, since the F_GETLK call below may overwrite errno.
    const int why = errno;
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    // The holder may have ended between the two calls: F_GETLK then reports F_UNLCK and the text
    // names no PID.
    if ((why == EACCES || why == EAGAIN) && ::fcntl(fd, F_GETLK, &holder) == 0 &&
        holder.l_type != F_UNLCK) {
        error = "the books " + path + " are in use by poshost PID " + std::to_string(holder.l_pid);
    } else if (why == EACCES || why == EAGAIN) {
        error = "the books " + path + " are in use by another poshost";
    } else {
        error = "cannot lock the books " + path + ": " + std::strerror(why);
    }
    ::close(fd);
    return false;
}

}  // namespace poshost
