// The few Win32 type and memory names that window-free code uses. On Windows this is <windows.h>;
// in the native sanitizer build it is a thin stand-in over the C heap.
#pragma once
#ifdef _WIN32
#include <windows.h>
#else
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Fixed-width types keep the Windows sizes: LONG stays 32 bits even where the native long has 64.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int BOOL;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR, DWORD_PTR, SIZE_T;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define WINAPI
#define CALLBACK

typedef struct tagRECT { LONG left, top, right, bottom; } RECT, *LPRECT;
typedef struct tagPOINT { LONG x, y; } POINT, *LPPOINT;
typedef struct tagSIZE { LONG cx, cy; } SIZE, *LPSIZE;
// Blue comes first, as in the colour table of a Windows bitmap.
typedef struct tagRGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; } RGBQUAD;

// Of these flags only GMEM_ZEROINIT has an effect in the functions below.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE GMEM_SHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// A global block is a size header followed by the bytes; the handle is the header's address.
namespace z58shim {
struct GlobalBlock {
    SIZE_T size;
    unsigned lockCount;
    unsigned pad;
};
}  // namespace z58shim

inline HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // A request for 0 bytes still allocates one after the header, while GlobalSize reports 0.
    auto* b = static_cast<z58shim::GlobalBlock*>(malloc(sizeof(z58shim::GlobalBlock) + (bytes ? bytes : 1)));
    if (!b) return nullptr;
    b->size = bytes;
    b->lockCount = 0;
    if (flags & GMEM_ZEROINIT) memset(b + 1, 0, bytes);
    return b;
}
inline LPVOID GlobalLock(HGLOBAL h) {
    if (!h) return nullptr;
    auto* b = static_cast<z58shim::GlobalBlock*>(h);
    ++b->lockCount;
    // The data starts behind the header, so a handle is not a data pointer, even for GMEM_FIXED;
    // callers have to lock first.
    return b + 1;
}
inline BOOL GlobalUnlock(HGLOBAL h) {
    if (!h) return FALSE;
    auto* b = static_cast<z58shim::GlobalBlock*>(h);
    if (b->lockCount) --b->lockCount;
    // Nonzero while locks remain; the count stops at zero.
    return b->lockCount != 0;
}
inline SIZE_T GlobalSize(HGLOBAL h) { return h ? static_cast<z58shim::GlobalBlock*>(h)->size : 0; }
inline HGLOBAL GlobalFree(HGLOBAL h) {
    // The handle is the address malloc returned, and free accepts null.
    free(h);
    return nullptr;
}
inline HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
    if (!h) return nullptr;
    auto* old = static_cast<z58shim::GlobalBlock*>(h);
    // Saved first, because old may not be read after realloc succeeds.
    SIZE_T oldSize = old->size;
    auto* b = static_cast<z58shim::GlobalBlock*>(realloc(old, sizeof(z58shim::GlobalBlock) + (bytes ? bytes : 1)));
    // On failure the old block stays allocated and its handle remains the caller's.
    if (!b) return nullptr;
    // Only the grown part is cleared: from 100 to 160 bytes, that is bytes 100 to 159.
    if ((flags & GMEM_ZEROINIT) && bytes > oldSize) memset(reinterpret_cast<BYTE*>(b + 1) + oldSize, 0, bytes - oldSize);
    b->size = bytes;
    return b;
}
inline void ZeroMemory(void* p, SIZE_T n) { memset(p, 0, n); }
inline void CopyMemory(void* d, const void* s, SIZE_T n) { memcpy(d, s, n); }
// The first argument is the low byte: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
#define LOBYTE(w) ((BYTE)((w) & 0xff))
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xff))
#define LOWORD(l) ((WORD)((l) & 0xffff))
#define HIWORD(l) ((WORD)(((l) >> 16) & 0xffff))
#endif
