/*
 * Creates or reopens the named mutex and memory block of the current process, so that a freshly
 * loaded module finds the state an earlier one left, provided some handle or view kept the block
 * alive.
 */
#include "DsmShared.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t kMagic = 0x5A44534D;  // "ZDSM"
}

DsmShared::DsmShared(bool strict) {
    const char* tag = strict ? "Z58DSM-strict" : "Z58DSM";
    char name[64];
    std::snprintf(name, sizeof name, "Local\\%s-lock-%lu", tag, GetCurrentProcessId());
    m_mutex = CreateMutexA(nullptr, FALSE, name);
    std::snprintf(name, sizeof name, "Local\\%s-state-%lu", tag, GetCurrentProcessId());
    if (!m_mutex) return;
    WaitForSingleObject(m_mutex, INFINITE);
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DsmSharedBlock), name);
    if (m_mapping) {
        m_block = static_cast<DsmSharedBlock*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(DsmSharedBlock)));
        // Newly created mapping memory is zeroed, so a missing mark means first use; a reopened
        // block keeps its contents.
        if (m_block && m_block->magic != kMagic) {
            std::memset(m_block, 0, sizeof *m_block);
            m_block->magic = kMagic;
        }
    }
    ReleaseMutex(m_mutex);
}

DsmShared::~DsmShared() {
    if (m_block) UnmapViewOfFile(m_block);
    if (m_mapping) CloseHandle(m_mapping);
    if (m_mutex) CloseHandle(m_mutex);
}
