// The open file that the BMP and TIFF codec reads from or writes to; the caller opens and closes it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/win32/winshim.h"

class IImageStream {
public:
    virtual ~IImageStream() = default;
    // Appends bytes at the current position; false on a write error.
    virtual bool Write(const void* data, size_t bytes) = 0;
    // Ends the file at the current position (drops stale bytes of an older, longer file).
    virtual bool SetEnd() = 0;
    // A read-only view of the whole file, valid until Unmap; null when it cannot be had.
    virtual const BYTE* Map(uint64_t& size) = 0;
    virtual void Unmap() = 0;
};

// A file of the C runtime.
class CStdioImageStream : public IImageStream {
public:
    explicit CStdioImageStream(FILE* f) : m_file(f) {}
    bool Write(const void* data, size_t bytes) override;
    bool SetEnd() override;
    const BYTE* Map(uint64_t& size) override;
    void Unmap() override;

private:
    FILE* m_file;
    std::vector<BYTE> m_view;
};

// A file in memory (tests, fuzzing, in-memory copies).
class CMemoryImageStream : public IImageStream {
public:
    CMemoryImageStream() = default;
    explicit CMemoryImageStream(std::vector<BYTE> data) : m_data(std::move(data)) {}
    bool Write(const void* data, size_t bytes) override;
    bool SetEnd() override;
    const BYTE* Map(uint64_t& size) override;
    void Unmap() override {}
    std::vector<BYTE>& Data() { return m_data; }
    void Rewind() { m_pos = 0; }

private:
    std::vector<BYTE> m_data;
    size_t m_pos = 0;
};

#ifdef _WIN32
// A Win32 file handle; reading maps the file.
class CHandleImageStream : public IImageStream {
public:
    explicit CHandleImageStream(HANDLE file) : m_file(file) {}
    ~CHandleImageStream() override { Unmap(); }
    bool Write(const void* data, size_t bytes) override;
    bool SetEnd() override;
    const BYTE* Map(uint64_t& size) override;
    void Unmap() override;

private:
    HANDLE m_file;
    HANDLE m_mapping = nullptr;
    const BYTE* m_view = nullptr;
};
#endif
