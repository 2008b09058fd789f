// The data source's main dialog (resource 10008): a modeless, captionless window with a rounded
// top, drawn from bitmaps, that the core creates over the host's window at every enable and
// destroys at every disable. It owns every page, view, panel and settings object of the window, is
// the application's main window while it exists, and is the hub through which the pages, views,
// panels and the data source core reach each other.
//
// MainDlg.cpp: creation, start-up, painting, destruction and the window procedure.
// MainDlgControls.cpp: the controls, modes, pages and toolbar states.
// MainDlgScan.cpp, MainDlgTools.cpp, MainDlgPreview.cpp, MainDlgColor.cpp, MainDlgSettings.cpp,
// MainDlgFilm.cpp: the scan command, the preview tools, the preview, the colour choice, the
// settings files and the film handling.
#pragma once
#include <afxwin.h>

#include <string>

#include "BlankPageDlg.h"
#include "DsSink.h"
#include "FilmPanelDlg.h"
#include "GeneralSettingDlg.h"
#include "ImageAdjustDlg.h"
#include "InfoDlg.h"
#include "LargeImageWarnDlg.h"
#include "MultiScanDlg.h"
#include "PresetDlg.h"
#include "RulerInfo.h"
#include "RulerScale.h"
#include "RulerWnd.h"
#include "ScanDocument.h"
#include "ScanPreset.h"
#include "ScanSettings.h"
#include "SkinButton.h"

class CCurvesDlg;
class CGeneralAdjustDlg;
class CHsbDlg;
class CLevelDlg;
class COffscreenBitmap;
class CPrescanView;
class CPreviewImageWnd;
class CScanImage;

class CMainDlg : public CDialog, public CDsSinkLink {
public:
    explicit CMainDlg(CWnd* parent = nullptr);
    ~CMainDlg() override;

    // The main dialog through the application's main-window pointer, or null.
    static CMainDlg* Current();
    static CMainDlg* FromApp() { return Current(); }

    // 1 when the window exists with its region; 0 after "Create UI fail.".
    int CreateUI(IDsSink* sink, CWnd* parent, int* reserved1, int* reserved2) override;

    // ---- the hub -------------------------------------------------------------------------------
    CGeneralSettingDlg* GetGeneralSettingDlg() { return &m_generalSetting; }
    CImageAdjustDlg* GetImageAdjustDlg() { return &m_imageAdjust; }
    CGeneralAdjustDlg* GetGeneralAdjustDlg() const { return m_imageAdjust.GetGeneralAdjustDlg(); }
    CCurvesDlg* GetCurvesDlg() const { return m_imageAdjust.GetCurvesDlg(); }
    CLevelDlg* GetLevelDlg() const { return m_imageAdjust.GetLevelDlg(); }
    CHsbDlg* GetHsbDlg() const { return m_imageAdjust.GetHsbDlg(); }
    CMultiScanDlg* GetMultiScanDlg() { return &m_multiScan; }
    CPresetDlg* GetPresetDlg() { return &m_presetDlg; }
    CScanDocument* GetScanDocument() { return &m_document; }
    CPrescanView* GetPrescanView() const { return m_prescanView; }
    CPreviewImageWnd* GetPreviewImageWnd() const { return m_store; }
    COffscreenBitmap* GetPreviewSurface() const;
    CLargeImageWarnDlg& GetLargeImageWarnDlg() { return m_largeImageWarn; }
    int IsSimpleMode() const { return m_primaryMode; }
    int IsAutoCut() const { return m_autoCut; }
    void SetAutoCut(int flag) { m_autoCut = flag; }
    // Asks the preview image store, caches and returns the answer.
    int HasPreview();
    int HasFilmPreview() const { return m_restoredPreview; }
    void SetHasFilmPreview(int flag) { m_restoredPreview = flag; }
    // 0 in Primary mode (always A4), else the General Setting page's scan size; cached.
    int GetPaperSizeIndex();
    CScanImage* GetWorkImage(int paper);
    CScanImage* GetOriginalImage(int paper);
    CScanImage* GetFrameImage();
    CScanImage* GetFilmWorkImage();
    CScanImage* GetGrayScratchImage() const { return m_grayScratch; }
    CRect& GetPreviewRect(CRect& out);
    CRect& GetInfoRect(CRect& out);
    CRect& GetLayoutRect(CRect& out);
    // The page the preview shows in its pixels: the paper size's layout rectangle, (0,0)-(90,360)
    // in the film-strip view.
    CRect& GetPageRect(CRect& out);
    // Film mode without Auto cut: the whole film strip is the preview.
    int IsFilmStripView() const { return IsFilmMode() && !m_autoCut; }
    int GetPreviewTool() const { return m_previewTool; }
    // Also loads the tool's cursor from the module.
    void SetPreviewTool(UINT cursor, int tool);
    void SetPreviewToolIndex(int tool) { m_previewTool = tool; }
    // The cursor SetPreviewTool loaded last.
    HCURSOR GetToolCursor() const { return m_toolCursor; }
    void UpdateContrastControls();
    // The colour-profile folder beside the module ("ColorICM\" or "OriginalICM\").
    CString GetIcmFolder() const { return m_icmFolder; }
    void SetStatusShown(int flag) { m_statusShown = flag; }
    int GetStatusShown() const { return m_statusShown; }

    // ---- film (what the core reads; the film handling fills the rest) -------------------------
    int IsFilmMode() const;
    int IsNegativeFilm() const { return m_negativeFilm; }
    int IsAutoAdjust();
    int GetRotation() const;
    int GetHorzMirror() const;
    int GetVertMirror() const;
    CFilmPanelDlg* GetFramePanel(int index);
    void SetFrameCount(int count) { m_frameCount = count < 0 ? 0 : (count > kFramePanels ? kFramePanels : count); }
    int GetFrameCount() const { return m_frameCount; }
    void EnableFilmScan(BOOL enable);
    void LoadFilmSettings();
    void ShowFramePanels(int show);
    void SetupFilmStripView();
    void LoadFilmPreview();
    void ApplyFilmLuts(CScanImage* image);
    void ResetMultiScanItems();
    // The film handling (MainDlgFilm.cpp): the frame panels, the film-strip view and their caches.
    void SetFrameViewImage(const CScanImage* image, int frame);
    void InitFramePanel(const CScanImage* image, int frame, const RECT* frameRect, const RECT* holderRect, float scaleX,
                        float scaleY, const float values[3], int turned);
    int GetSelectedFrame() const { return m_selectedFrame; }
    int GetZoomedFrame() const { return m_enlargedFrame; }
    void SelectFrame(int frame);
    void InvalidateSelectedFrame();
    void ToggleFrameZoom(int frame);
    void ZoomFramePanel(int frame, int enlarge);
    void LayoutFramePanels(int count);
    const RECT& GetFrameLayoutRect(int frame) const { return m_frameLayout[frame < 0 ? 0 : frame > 4 ? 4 : frame]; }
    void SaveFilmPreview(const CScanImage* image);
    CRect GetFilmViewRect(float zoom);
    void EnterFilmMode();
    void LeaveFilmMode();
    void SetFilmControls(int on);
    void FlipSelectedFrame();
    void RotateSelectedFrameCw();
    void RotateSelectedFrameCcw();
    // The Scan command in film mode with Auto cut: the selected frame keeps the pages, every checked
    // frame adds its job; 0 when none did.
    int AddFilmFrameJobs();
    // FilmSettings.dat and the frame images, when the settings are saved with the frame panels.
    void SaveFilmSettings(const std::string& folder);
    // After the film preview's start: the film-strip view or the frame panels.
    int FinishFilmPreview(int started);
    // The multi-scan panel shown for a restored multi-job setting (the dialog centred first).
    void ShowMultiScanPanel();
    // The panel at the dialog's left, the dialog moved right where the screen has no room.
    void PlaceMultiScanPanel();

    // ---- controls, modes and pages -----------------------------------------------------------
    void InitSkinButtons();
    void LayoutControls();
    void ShowModeControls(int primary);
    void DisableTools();
    void EnableToolsAfterPreview();
    void EnableTools(BOOL enable);
    int EnableAfterPreview();
    void EnableAdjustControls(BOOL contrast);
    void ClearPreviewImages();
    int DiscardPreview();
    void DisableForScan();
    // The Inch/Cm button enabled and shown with the bitmaps and tooltip of the current unit.
    void ShowUnitButton();
    // The Inch/Cm button's bitmaps and tooltip by the current unit.
    void SetUnitFaces();

    // ---- scan command -------------------------------------------------------------------------
    // Whether the still-image service lists the scanner.
    BOOL IsScannerPresent();
    // The large-image warning run modally (multi-scan panel disabled meanwhile); TRUE on OK.
    BOOL ConfirmLargeImage();
    // 1 when the scan may start (S and T filled), 0 when a check refused it (the user was told).
    int PrepareScanJobs(int job, CScanSettings* S, BYTE preset, CScanSettings* T);
    int PreparePresetJob(int job, CScanSettings* S, BYTE preset);
    int PrepareAdvancedJob(int job, CScanSettings* S);
    int PrepareMultiJobs(int job, CScanSettings* S);
    int BuildScanTables(int job, CScanSettings* S, CScanSettings* T);
    // Whether the bytes available to the caller on the path's drive are at least `bytes`.
    BOOL CheckDiskSpace(const char* path, unsigned long long bytes, int unused);

    // ---- preview tools, rulers, information strip --------------------------------------------
    void UpdateRulers();
    void SetInchRulers();
    void SetCmRulers();
    // 1 the horizontal ruler, 2 the vertical one follows the view's scroll position.
    void ScrollRuler(int which);
    int IsInchUnit() const { return m_inchUnit; }
    const RulerInfo& GetRulerInfo() const { return m_rulerInfo; }
    void UpdateSizeInfo();
    void DrawInfoStrip(CDC* pDC);
    // The information strip's texts: 0 origin x, 1 origin y, 2 origin, 3 width, 4 height, 5 size,
    // 6 memory.
    const std::wstring& GetInfoText(int index) const { return m_infoTexts[index >= 0 && index < 7 ? index : 0]; }

    // ---- preview and its adjustment chain -----------------------------------------------------
    // One preview scan: 1 when a flatbed preview was taken (also after a read failure), the start
    // result after a film preview, 0 when none was taken.
    int DoPreview();
    // The working preview into the view's drawing surface (the band variant leaves the rulers).
    void DrawPreview();
    void DrawPreviewBand();
    // The view and the rulers placed for the view's orientation.
    void PlacePrescanView(int repaint);
    void PlaceRulers(int show = 1);
    void RotatePreviewCw();
    void RotatePreviewCcw();
    void FlipPreview();
    void ResetPreviewOrientation();
    void RefreshPreview();
    void AdjustGrayImage(CScanImage* image);
    void AdjustColorImage(CScanImage* image);
    void AdjustImageSimple(CScanImage* image);
    void SharpenImage(CScanImage* image);
    // Every job's adjustment values to neutral (gamma 2.2 on the RGB channel for a negative film).
    void ResetJobAdjustValues();

    // ---- colour choice ------------------------------------------------------------------------
    void EnableColorChoice(int enable);
    // 1 Beautiful ("ColorICM\"), 0 Common ("OriginalICM\"): the marks, the folder and the
    // re-matched preview.
    void SetColorChoice(int choice);
    // The source of the current mode, 0 the platen (Primary mode: the film-type combo; Advanced
    // mode: the General Setting page's source combo).
    int GetSourceIndex();
    // Colour matching of a preview image in place by the Advanced mode's colour mode, in Primary
    // mode (colour), and of a flatbed Grayscale(8bit) preview; 1.
    int MatchGrayImage(CScanImage* image);
    int MatchImage(CScanImage* image);
    int MatchImageSimple(CScanImage* image);
    // The working preview rebuilt after a change of the colour choice or of Auto adjust; 1.
    int RematchPreview();

    // ---- settings files -----------------------------------------------------------------------
    // Writes the settings files beside the module; nothing while the source runs without window.
    void SaveSettings();
    void WriteSettingsFile(const char* path, int param);
    void LoadSettingsFile(const char* path, int param);
    void ApplyOrientation(int quarterTurns, int horzMirror, int vertMirror);
    // The preview thrown away after a confirmed change of source, scan size or descreen.
    void DiscardPreviewForChoice() { DiscardForModeSwitch(); }
    // Preview.bmp lies beside the module.
    bool IsPreviewCached() const { return ::GetFileAttributesA(m_previewPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

    static constexpr int kFramePanels = 5;
    static constexpr int kLineBufferBytes = 1000000;

protected:
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // Enter never closes the window.
    void OnOK() override {}
    // Esc runs the quit path through the window procedure.
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC) { return TRUE; }
    afx_msg void OnDestroy();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg LRESULT OnUpdateResolution(WPARAM, LPARAM);

    afx_msg void OnQuit();
    afx_msg void OnModeSwitch();
    afx_msg void OnGeneralSettingTab();
    afx_msg void OnImageAdjustTab();
    afx_msg void OnAbout();
    afx_msg void OnSelectTool();
    afx_msg void OnDragTool();
    afx_msg void OnZoomTool();
    afx_msg void OnBatchScan();
    afx_msg void OnPresets();
    afx_msg void OnHelp();
    afx_msg void OnUnitToggle();
    // The preview tool 0 select, 1 drag, 2 zoom: its flag and the pressed look on its button only.
    void ChooseTool(int tool);
    // A quarter turn of the preview: 1 clockwise, 0 counter-clockwise.
    void RotatePreview(int direction);
    // Closes the help windows and gives the HTML Help control back.
    void CloseHelp();
    // The rulers' screen density: the dialog's pixels per millimetre.
    z58ui::ScreenDensity RulerDensity();
    // Finishing a flatbed preview after its read loop.
    void FinishFlatbedPreview();
    // The preview's mode steps of the adjustment chain on the working image.
    void PreviewBandStep(CScanImage* work);
    void PreviewEndOfRead(CScanImage* work);
    void PreviewFinishing(CScanImage* work);
    // One run of the colour-management library over the image (grey: its grey samples through
    // the scratch image): the start record, the lines in order, the end.
    void RunColorMatch(CScanImage* image, bool grey, int32_t noneCode, int32_t kind);
    // The automatic crop through the colour-management library; FALSE when it is not there.
    BOOL AutoCropSelection();
    afx_msg void OnTaskPhotograph();
    afx_msg void OnTaskMagazine();
    afx_msg void OnTaskOcr();
    afx_msg void OnTaskWeb();
    afx_msg void OnTaskCustom();
    afx_msg void OnScan();
    afx_msg void OnPreviewAdvanced();
    afx_msg void OnPreviewPrimary();
    afx_msg void OnLoadScanSetting();
    afx_msg void OnSaveScanSetting();
    afx_msg void OnResetScanSetting();
    afx_msg void OnScanFilm();
    afx_msg void OnFlip();
    afx_msg void OnRotateCcw();
    afx_msg void OnRotateCw();
    afx_msg void OnFilmTypeChange();
    afx_msg void OnBeautifulMark();
    afx_msg void OnCommonMark();
    afx_msg void OnBeautiful();
    afx_msg void OnCommon();
    DECLARE_MESSAGE_MAP()

private:
    // Construction step 2: SimpleSettings.dat (mode, film type, selection), defaults when it is
    // missing, short or inconsistent.
    void ReadSimpleSettings();
    void WriteSimpleSettings(const std::string& folder);
    void WriteMainSettings(const std::string& folder);
    void WriteSettingsBody(CArchive& ar, int param);
    // false: the file is refused (a failed check); a value out of range throws.
    bool LoadSettingsBody(CArchive& ar, int param);
    bool LoadMultiJobBody(CArchive& ar, int count);
    bool LoadSingleSettingBody(CArchive& ar);
    void LoadModeBlock(CArchive& ar, int block);
    void StorePageValuesInJob(int channels);
    // The job a loaded or reset setting's per-job values go to.
    int SettingsTargetJob() const;
    // Start-up step 19: Preview.bmp; a file that cannot be read as a colour bitmap counts as none.
    void RestorePreview();
    // The module-wide flags of a scan request.
    void BeginScanRequest();
    // The scanner check of a scan click: string 15 and a close request when it is not listed.
    BOOL CheckScannerForScan();
    // A task button's scan with preset 0..4; during a scan it cancels that scan.
    void RunTask(int preset);
    // The one-touch presets of a start without Settings.dat.
    void ResetPresets();
    // Settings.dat into the presets and the current preset; the defaults when it cannot be used.
    void ReadPresetFile();
    // The selection in page pixels (zoom undone), the whole page without a preview.
    CRect ScanSelection();
    void SetSingleJobArea(CScanSettings& s, int paper, bool preset);
    // The pixel check of a job, then its byte checks (large-image warning once per scan, disk,
    // size limit); FALSE when refused, after telling the user.
    BOOL CheckJobSize(double xDpi, double yDpi, double w, double h, int mode, bool& asked);
    BOOL CheckJobBytes(double xDpi, double yDpi, double w, double h, int mode, bool& asked);
    // The colour-mode step on the working preview for a colour-mode index (the start-up sharpens
    // neither 16-bit grey nor 48-bit colour, a mode switch sharpens every mode but black-and-white).
    void ApplyModeStep(CScanImage* work, int mode, bool modeSwitch);
    // The background of the current mode into its surface.
    void ShowBackground();
    // A mode switch with a preview of another size than A4: the preview, its file, the jobs and the
    // zoom go.
    void DiscardForModeSwitch();
    // The working preview rebuilt from the original for the new mode.
    void RebuildWorkingPreview();
    // The skinned button object of a control of the table (a module-wide or a member button).
    CSkinButton* ButtonFor(int id);
    void ShowPage(CWnd& page, BOOL show);
    void ShowSettingsButtons(BOOL show);
    int ColourModeForSwitch() const;

    // The film-type combo stays the system's own window (its item keeps the module's language).
    CComboBox& FilmTypeCombo();
    // Template bindings.
    CStatic m_beautifulMark;
    CStatic m_commonMark;

    CHorzRulerWnd m_horzRuler;
    CVertRulerWnd m_vertRuler;
    CLargeImageWarnDlg m_largeImageWarn;
    int m_negativeFilm = 0;
    int m_filmType = 0;
    int m_filmMode = 0;
    std::string m_previewPath;
    std::string m_filmPreviewPath;
    CString m_icmFolder;
    int m_initialising = 0;
    CRect m_previewArea;
    CInfoDlg m_info;
    CRect m_selection;
    int m_currentPreset = 0;
    ScanPreset m_presets[5] = {};
    CPresetDlg m_presetDlg;
    CBitmap m_primaryBackground;
    CBitmap m_advancedBackground;
    CBitmap m_emptyPreview;
    CBitmap m_infoStripBackground;
    CBitmap m_choiceChosen;
    CBitmap m_choiceOther;
    COffscreenBitmap* m_primarySurface = nullptr;
    COffscreenBitmap* m_advancedSurface = nullptr;
    int m_primaryMode = 1;
    CRect* m_dragStrip = nullptr;
    // Member buttons: 10006, 10025, 10022, 10023, 10024, 10088, 10089, 10090, 10084, 10099, 10101.
    CSkinButton m_btnBatchScan;
    CSkinButton m_btnAbout;
    CSkinButton m_btnFilmPicture;
    CSkinButton m_btnMarkA;
    CSkinButton m_btnMarkB;
    CSkinButton m_btnFlip;
    CSkinButton m_btnRotateCcw;
    CSkinButton m_btnRotateCw;
    CSkinButton m_btnScanFilm;
    CSkinButton m_btnBeautiful;
    CSkinButton m_btnCommon;
    CFilmPanelDlg m_framePanels[kFramePanels];
    RECT m_frameLayout[kFramePanels] = {};
    int m_frameCount = 0;
    int m_selectedFrame = -1;
    int m_enlargedFrame = -1;
    CGeneralSettingDlg m_generalSetting;
    CImageAdjustDlg m_imageAdjust;
    CBlankPageDlg m_aboutPage;
    CMultiScanDlg m_multiScan;
    int m_page = 0;
    CPreviewImageWnd* m_store = nullptr;
    CPrescanView* m_prescanView = nullptr;
    int m_hasPreview = 0;
    CScanDocument m_document;
    int m_paperSize = 0;
    int m_rulersShown = 1;
    int m_inchUnit = 1;
    int m_previewTool = 0;
    int m_selectToolFlag = 1;
    int m_dragToolFlag = 0;
    int m_zoomToolFlag = 0;
    BYTE* m_lineBuffer = nullptr;
    int m_lineBytes = 1000000;
    CScanSettings m_simpleSettings;
    CScanSettings m_scanSettings[8];
    CScanSettings m_curveSettings[8];
    int m_restoredPreview = 0;
    CScanImage* m_restoredImage = nullptr;
    std::wstring m_infoTexts[7];
    int m_resolution = 0;
    BYTE m_colourMode = 0;
    int m_autoCut = 1;
    int m_presetApplied = 0;
    RulerInfo m_rulerInfo;
    CScanImage* m_grayScratch = nullptr;
    int m_colorChoice = 1;
    int m_statusShown = 0;
    HCURSOR m_toolCursor = nullptr;
    HMODULE m_htmlHelp = nullptr;
    bool m_destroying = false;
};
