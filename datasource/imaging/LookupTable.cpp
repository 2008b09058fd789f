/*
 * Keeps a tone table in one heap byte block, read as bytes or words according to its depth; an
 * empty table has depth 0 and a null pointer, and replacing the entries frees the old block first.
 */
#include "LookupTable.h"

#include <cstring>

namespace {
size_t BytesFor(int bits) { return bits == 16 ? 65536u * 2 : bits == 8 ? 256u : 0u; }
}  // namespace

CLookupTable::CLookupTable() { MakeIdentity(16); }

CLookupTable::CLookupTable(int bits) {
    if (bits == 8 || bits == 16) MakeIdentity(bits);
}

// The member initialisers have already made this table empty, so the Release inside the assignment
// has nothing to free.
CLookupTable::CLookupTable(const CLookupTable& other) { *this = other; }

CLookupTable& CLookupTable::operator=(const CLookupTable& other) {
    if (this == &other) return *this;
    Release();
    const size_t n = BytesFor(other.m_bits);
    // An empty source leaves this table empty too.
    if (n && other.m_entries) {
        m_entries = new BYTE[n];
        std::memcpy(m_entries, other.m_entries, n);
        m_bits = other.m_bits;
    }
    return *this;
}

CLookupTable::~CLookupTable() { Release(); }

int CLookupTable::SetBits(int bits) {
    if (bits == m_bits && m_entries) return 1;
    Release();
    if (bits != 8 && bits != 16) return 0;
    MakeIdentity(bits);
    return 1;
}

void CLookupTable::Release() {
    delete[] m_entries;
    m_entries = nullptr;
    m_bits = 0;
}

void CLookupTable::MakeIdentity(int bits) {
    m_entries = new BYTE[BytesFor(bits)];
    m_bits = bits;
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) m_entries[i] = static_cast<BYTE>(i);
    } else {
        WORD* w = GetData16();
        for (int i = 0; i < 65536; ++i) w[i] = static_cast<WORD>(i);
    }
}
