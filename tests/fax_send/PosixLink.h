// The engine's byte link over a serial device node (the simulator's pseudo-terminal).
#pragma once
#include <string>

#include "FaxEngine.h"

class PosixLink : public fxl::IFaxLink {
public:
    explicit PosixLink(const std::string& path);
    ~PosixLink() override;
    bool IsOpen() const { return m_fd >= 0; }
    fxl::LinkResult Write(const uint8_t* data, size_t size, int timeoutMs, const std::function<bool()>& stop) override;
    int Read(uint8_t* data, size_t size, int timeoutMs) override;

private:
    int m_fd = -1;
};
