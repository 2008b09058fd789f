// Tone table: 256 byte entries (8-bit) or 65536 word entries (16-bit); identity when created.
#pragma once
#include "platform/win32/winshim.h"

class CLookupTable {
public:
    CLookupTable();                  // 16-bit identity
    explicit CLookupTable(int bits); // 8 or 16: identity of that depth; anything else: empty
    CLookupTable(const CLookupTable& other);
    CLookupTable& operator=(const CLookupTable& other);
    virtual ~CLookupTable();

    // Same depth: keeps the entries, returns 1. 8 or 16: fresh identity of that depth, returns 1.
    // Anything else: the table becomes empty, returns 0.
    int SetBits(int bits);
    int GetBits() const { return m_bits; }
    BYTE* GetData() const { return m_entries; }
    WORD* GetData16() const { return reinterpret_cast<WORD*>(m_entries); }
    // Number of entries (256, 65536, or 0 when empty).
    int GetCount() const { return m_bits == 8 ? 256 : m_bits == 16 ? 65536 : 0; }

private:
    void Release();
    void MakeIdentity(int bits);

    int m_bits = 0;
    BYTE* m_entries = nullptr;
};
