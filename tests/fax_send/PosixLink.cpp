#include "PosixLink.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PosixLink::PosixLink(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (m_fd < 0) return;
    termios t{};
    tcgetattr(m_fd, &t);
    cfmakeraw(&t);
    tcsetattr(m_fd, TCSANOW, &t);
}

PosixLink::~PosixLink() {
    if (m_fd >= 0) close(m_fd);
}

bool PosixLink::Write(const uint8_t* data, size_t size) {
    while (size) {
        const ssize_t n = write(m_fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int PosixLink::Read(uint8_t* data, size_t size, int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0) return -1;
    if (r == 0) return 0;
    const ssize_t n = read(m_fd, data, size);
    return n < 0 ? -1 : static_cast<int>(n);
}
