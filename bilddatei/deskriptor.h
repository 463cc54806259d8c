// A file descriptor owned by one place, and writing a whole buffer into one: what the
// safe file writing and the video pipe share.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace bilddatei {

struct Deskriptor {
  int fd = -1;
  Deskriptor() = default;
  explicit Deskriptor(int f) : fd(f) {}
  Deskriptor(const Deskriptor&) = delete;
  Deskriptor& operator=(const Deskriptor&) = delete;
  ~Deskriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and tells whether the data made it.
  bool Schliesse() {
    const int f = fd;
    fd = -1;
    return f < 0 || ::close(f) == 0;
  }
};

// Writes all `laenge` bytes, going on after an interrupted or partial write; false on
// an error, which errno then names.
inline bool AllesSchreiben(int fd, const char* daten, size_t laenge) {
  while (laenge > 0) {
    const ssize_t n = ::write(fd, daten, std::min(laenge, size_t(1) << 30));
    if (n > 0) {
      daten += n;
      laenge -= size_t(n);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

}  // namespace bilddatei
