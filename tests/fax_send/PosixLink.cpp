/*
 * Drives a serial device node in raw, non-blocking mode. Both directions wait in poll, so the
 * caller's timeout bounds the wait and not the device.
 */
#include "PosixLink.h"

#include <errno.h>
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
    // Without O_NONBLOCK a full output queue would hold write() itself, and neither the stop
    // callback nor the timeout would be looked at.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

PosixLink::~PosixLink() {
    if (m_fd >= 0) close(m_fd);
}

fxl::LinkResult PosixLink::Write(const uint8_t* data, size_t size, int timeoutMs, const std::function<bool()>& stop) {
    int left = timeoutMs;
    while (size) {
        const ssize_t n = write(m_fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN) return fxl::LinkResult::Lost;
        if (stop()) return fxl::LinkResult::Stopped;
        if (left <= 0) return fxl::LinkResult::TimedOut;
        pollfd p{m_fd, POLLOUT, 0};
        // Waiting in slices of at most 50 ms lets stop() be asked between them: 120 ms is spent as
        // 50, 50 and 20.
        const int slice = left < 50 ? left : 50;
        if (poll(&p, 1, slice) < 0) return fxl::LinkResult::Lost;
        left -= slice;
    }
    return fxl::LinkResult::Done;
}

int PosixLink::Read(uint8_t* data, size_t size, int timeoutMs) {
    pollfd p{m_fd, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0) return -1;
    if (r == 0) return 0;
    const ssize_t n = read(m_fd, data, size);
    if (n < 0) return errno == EAGAIN ? 0 : -1;
    return static_cast<int>(n);
}
