// The TWAIN state, the identities and the condition code of the data source, and the
// state-changing operations open, enable, disable and close. Also the window's sink.
#pragma once
#include <afxwin.h>

#include "DsSink.h"
#include "TwainTriplet.h"

class CFakeScanner;
class CMainDlg;
class CFakeUI;
class CScanParam;

constexpr TW_UINT16 kState3 = 300;
constexpr TW_UINT16 kState4 = 400;
constexpr TW_UINT16 kState5 = 500;
constexpr TW_UINT16 kState6 = 600;
constexpr TW_UINT16 kState7 = 700;

constexpr DWORD kTransferBufferSize = 4 * 1024 * 1024 + 100;

class CDsAssistor : public CObject, public IDsSink {
    DECLARE_DYNCREATE(CDsAssistor)
public:
    CDsAssistor();
    ~CDsAssistor() override;

    // Control operations (each returns a TWAIN return code).
    TW_UINT16 OpenDS(TwainTriplet* triplet);
    TW_UINT16 EnableDS(TW_USERINTERFACE* ui);
    TW_UINT16 DisableDS();
    TW_UINT16 CloseDS();
    TW_UINT16 GetIdentity(TW_IDENTITY* destination);

    // Capability table and negotiation.
    int InitCaps();
    void ClearCaps();
    TW_UINT16 NegotiateCap(TwainTriplet* triplet, TW_UINT16* conditionCode);
    bool IsFeederEnabled();
    // The current scan area (inches): top, left, right, bottom.
    void SetCurrentFrame(float top, float left, float right, float bottom);

    TW_UINT16 GetState() const { return m_state; }
    void SetState(TW_UINT16 state) { m_state = state; }
    TW_UINT16 GetConditionCode() const { return m_conditionCode; }
    void SetConditionCode(TW_UINT16 cc) { m_conditionCode = cc; }
    void ForgetApplication() { m_appIdentity.Id = 0; }
    TW_UINT32 GetAppId() const { return m_appIdentity.Id; }
    const TW_IDENTITY& GetAppIdentity() const { return m_appIdentity; }
    const TW_IDENTITY& GetDsIdentity() const { return m_dsIdentity; }
    DWORD GetImageWidth() const { return m_imageWidth; }
    void SetImageWidth(DWORD width) { m_imageWidth = width; }
    DWORD GetImageHeight() const { return m_imageHeight; }
    void SetImageHeight(DWORD height) { m_imageHeight = height; }
    const CString& GetFileName() const { return m_fileName; }
    void SetFileName(const CString& name) { m_fileName = name; }
    HWND GetParentWindow() const { return m_parent; }
    BYTE* GetTransferBuffer() const { return m_transferBuffer; }

    void SetScanner(CFakeScanner* scanner) { m_scanner = scanner; }
    void SetUI(CFakeUI* ui) { m_ui = ui; }
    CFakeScanner* GetScanner() const { return m_scanner; }
    CFakeUI* GetUI() const { return m_ui; }

    // Notifications to the host through the Source Manager.
    void PostXferReady();
    void PostCloseRequest();

    // The host leaves the current image (MSG_ENDXFER, MSG_RESET, a disable, a close, the module's
    // unload): an open memory transfer ends and the image information is forgotten. True when a
    // memory transfer was cut short.
    bool LeaveImage();
    // The end-of-scan operation, once per scan: not when the scan already ended or a status
    // message was shown.
    void EndScanOnce();

    // IDsSink.
    int RequestClose(int flag) override;
    int StartPreview(int* bitsPerPixel, int* widthPixels, int* heightLines) override;
    int ReadPreview(unsigned byteSize, BYTE* buffer, unsigned* bytesRead, int* lastLine) override;
    int EndPreview() override;
    int Scan(CScanSettings* adjust, CScanSettings* curve) override;
    int ScanDone() override;

    // Scan requests and transfers (ScanRequests.cpp, NativeTransfer.cpp, ImageFinisher.cpp).
    int BuildScanParam(CScanParam* p, int f);
    int PrepareScanner(int* bytesPerLine, int* pixelsPerLine, int* lines);
    int GetBytesPerLine();
    int GetFramePixelType(int f);
    float GetFrameXResolution(int f);
    float GetFrameYResolution(int f);
    int GetFrameBits(int type, int f);
    void GetFrameRect(int f, float rect[4]);
    // The frame's values and the image size that DAT_IMAGEINFO answers for frame f (before any
    // rotation); the size becomes the transfer's image width and height, answered for this image.
    struct InfoGeometry {
        float xResolution, yResolution;
        int pixelType, bits;
        uint32_t width, length;
    };
    InfoGeometry AnswerImageGeometry(int f);
    // Reads the whole frame into the transfer image; headroom: bytes kept free before its samples
    // (room for the bitmap's header).
    int ReadWholeImage(CScanParam* p, uint32_t headroom = 0);
    // The native transfer's bitmap of the transfer image (with its finishing); a colour image read
    // with the header's room gives its own block, and is left without samples.
    HGLOBAL BuildDib();
    int WriteTransferFile(const char* name);
    void ApplyAdjustTables(CScanSettings* a);
    void ApplyCurveTables(CScanSettings* b, CScanSettings* a);
    void ApplyUISettings(CScanSettings* a);
    // The film holder's preview (FilmPreview.cpp): the strip to the window's film-strip view, or
    // its one frame to the first frame panel; 1 on success.
    int StartFilmPreview(CMainDlg* main);
    // A film frame's scan record from its job record (source, gains, negative flag, orientation,
    // negative-film tables, job index).
    void ApplyFilmJob(CScanParam* p, int f);
    // Frame f's orientation from its job record: 1 left-right, 2 top-bottom, 3 both; quarter turns.
    static int GetJobMirrorCode(int f);
    static int GetJobRotation(int f);

private:
    void Notify(TW_UINT16 msg);
    // Switches the scanner's hardware-button notifications; see the enable and the close.
    TW_UINT16 SwitchButtonNotifications(BOOL enable, TW_UINT16 result, bool setConditionCodes);

    DWORD m_settingsValues[3] = {0, 0, 0};
    DWORD m_imageWidth = 0;
    DWORD m_imageHeight = 0;
    BYTE* m_transferBuffer = nullptr;
    BYTE* m_transferCursor = nullptr;
    HWND m_parent = nullptr;
    DWORD m_hostThread = 0;  // the thread that enabled the source; woken after a notification
    CString m_fileName;
    TW_UINT16 m_state = 0;
    TW_UINT16 m_conditionCode = 0;
    TW_IDENTITY m_dsIdentity{};
    TW_IDENTITY m_appIdentity{};
    BYTE* m_strip = nullptr;
    CFakeScanner* m_scanner = nullptr;
    CFakeUI* m_ui = nullptr;
};
