// The window's way into the core: the sink the assistor implements and the link base of the main
// dialog that holds it.
#pragma once
#include <windows.h>

class CScanSettings;
class CWnd;

class IDsSink {
public:
    virtual int RequestClose(int flag) = 0;
    // Out bits per pixel; in width (1/1200 inch) out pixels per line; in height out lines.
    virtual int StartPreview(int* bitsPerPixel, int* widthPixels, int* heightLines) = 0;
    virtual int ReadPreview(unsigned byteSize, BYTE* buffer, unsigned* bytesRead, int* lastLine) = 0;
    virtual int EndPreview() = 0;
    // Two arrays of eight settings objects: adjustment tables and curve tables.
    virtual int Scan(CScanSettings* adjust, CScanSettings* curve) = 0;
    virtual int ScanDone() = 0;
    virtual ~IDsSink() = default;
};

class CDsSinkLink {
public:
    virtual int CreateUI(IDsSink* sink, CWnd* parent, int* reserved1, int* reserved2) = 0;
    virtual ~CDsSinkLink() = default;

    int RequestClose(int flag) { return m_sink->RequestClose(flag); }
    int StartPreview(int* bits, int* width, int* height) { return m_sink->StartPreview(bits, width, height); }
    int ReadPreview(unsigned size, BYTE* buffer, unsigned* read, int* last) {
        return m_sink->ReadPreview(size, buffer, read, last);
    }
    int EndPreview() { return m_sink->EndPreview(); }
    int Scan(CScanSettings* adjust, CScanSettings* curve) { return m_sink->Scan(adjust, curve); }
    int ScanDone() { return m_sink->ScanDone(); }

    IDsSink* GetSink() const { return m_sink; }

protected:
    IDsSink* m_sink = nullptr;
};
