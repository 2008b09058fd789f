/*
 * Carries image bytes to and from three kinds of storage: a C runtime file, a growing buffer in
 * memory and, on Windows, a file handle. A writer calls Write in sequence, then SetEnd to cut off
 * whatever lies past the position. A reader calls Map for one pointer to the whole content, which
 * is a copy, the buffer itself or a mapping of the file, depending on the stream.
 */
#include "ImageStream.h"

#include <cstring>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool CStdioImageStream::Write(const void* data, size_t bytes) {
    return m_file && std::fwrite(data, 1, bytes, m_file) == bytes;
}

bool CStdioImageStream::SetEnd() {
    // Truncation works on the descriptor beneath the FILE buffer, so buffered bytes must reach it
    // first.
    if (!m_file || std::fflush(m_file) != 0) return false;
    const long pos = std::ftell(m_file);
    if (pos < 0) return false;
#ifdef _WIN32
    return _chsize(_fileno(m_file), pos) == 0;
#else
    return ftruncate(fileno(m_file), pos) == 0;
#endif
}

const BYTE* CStdioImageStream::Map(uint64_t& size) {
    size = 0;
    m_view.clear();
    if (!m_file || std::fseek(m_file, 0, SEEK_END) != 0) return nullptr;
    const long len = std::ftell(m_file);
    if (len <= 0 || std::fseek(m_file, 0, SEEK_SET) != 0) return nullptr;
    try {
        m_view.resize(static_cast<size_t>(len));
    } catch (...) {
        return nullptr;
    }
    if (std::fread(m_view.data(), 1, m_view.size(), m_file) != m_view.size()) {
        m_view.clear();
        return nullptr;
    }
    size = m_view.size();
    return m_view.data();
}

// The swap frees the memory; clear() would keep the capacity.
void CStdioImageStream::Unmap() { std::vector<BYTE>().swap(m_view); }

bool CMemoryImageStream::Write(const void* data, size_t bytes) {
    // Grows only past the end: after Rewind, 4 bytes written over 10 leave the size at 10 until
    // SetEnd cuts it to 4.
    if (m_pos + bytes > m_data.size()) m_data.resize(m_pos + bytes);
    if (bytes) std::memcpy(m_data.data() + m_pos, data, bytes);
    m_pos += bytes;
    return true;
}

bool CMemoryImageStream::SetEnd() {
    m_data.resize(m_pos);
    return true;
}

const BYTE* CMemoryImageStream::Map(uint64_t& size) {
    size = m_data.size();
    return m_data.empty() ? nullptr : m_data.data();
}

#ifdef _WIN32
bool CHandleImageStream::Write(const void* data, size_t bytes) {
    const BYTE* p = static_cast<const BYTE*>(data);
    while (bytes) {
        // WriteFile takes a 32-bit count, so 40 MiB goes out as 16, 16 and 8.
        const DWORD chunk = bytes > 0x1000000 ? 0x1000000 : static_cast<DWORD>(bytes);
        DWORD written = 0;
        if (!WriteFile(m_file, p, chunk, &written, nullptr) || written != chunk) return false;
        p += chunk;
        bytes -= chunk;
    }
    return true;
}

bool CHandleImageStream::SetEnd() { return SetEndOfFile(m_file) != FALSE; }

const BYTE* CHandleImageStream::Map(uint64_t& size) {
    // Releases an earlier view, whose handles would otherwise be overwritten and leak.
    Unmap();
    size = 0;
    LARGE_INTEGER len;
    // Windows cannot map an empty file.
    if (m_file == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_file, &len) || len.QuadPart <= 0 ||
        static_cast<uint64_t>(len.QuadPart) > 0x7FFFFFFFull)
        return nullptr;
    m_mapping = CreateFileMappingA(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m_mapping) return nullptr;
    m_view = static_cast<const BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    if (!m_view) {
        Unmap();
        return nullptr;
    }
    size = static_cast<uint64_t>(len.QuadPart);
    return m_view;
}

void CHandleImageStream::Unmap() {
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    m_view = nullptr;
    m_mapping = nullptr;
}
#endif
