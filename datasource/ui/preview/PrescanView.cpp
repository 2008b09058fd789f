#include "PrescanView.h"

#include <new>

#include "../ResourceIds.h"
#include "CoreGlobals.h"
#include "JobAdjustments.h"
#include "OffscreenBitmap.h"
#include "SkinnedWindow.h"

IMPLEMENT_DYNCREATE(CPrescanView, CScrollView)

float g_ZoomFactor = 1.0f;
int g_MultiJobFlag = 0;

BEGIN_MESSAGE_MAP(CPrescanView, CScrollView)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPrescanView::CPrescanView() = default;

CPrescanView::~CPrescanView() { ReleaseResources(); }

BOOL CPrescanView::PreCreateWindow(CREATESTRUCTA& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return CScrollView::PreCreateWindow(cs);
}

void CPrescanView::OnPaint() {
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CPrescanView::OnDraw(CDC* pDC) {
    CDC* surface = nullptr;
    if (!m_drawing || !m_drawing->GetMemDC(&surface)) return;
    CRect client;
    GetClientRect(&client);
    pDC->BitBlt(0, 0, client.Width(), client.Height(), surface, 0, 0, SRCCOPY);
}

BOOL CPrescanView::FillEmptyPreview(COffscreenBitmap*& surface) {
    if (!surface) surface = new (std::nothrow) COffscreenBitmap;
    CDC* memory = nullptr;
    if (!surface || !LoadSurface(*surface, IDB_EMPTY_PREVIEW) || !surface->GetMemDC(&memory)) return FALSE;
    memory->SetStretchBltMode(COLORONCOLOR);
    return TRUE;
}

void CPrescanView::Initialize() {
    m_zoomLevel = 0;
    m_zoomFactor = 1.0f;
    g_ZoomFactor = 1.0f;
    m_rotation = m_horzMirror = m_vertMirror = 0;
    m_multiJob = 0;
    m_tracker.SetRectEmpty();
    FillEmptyPreview(m_drawing);
    FillEmptyPreview(m_background);
}

void CPrescanView::ReleaseResources() {
    delete m_drawing;
    m_drawing = nullptr;
    delete m_background;
    m_background = nullptr;
}

BOOL CPrescanView::ResetBackground() {
    FillEmptyPreview(m_drawing);
    return TRUE;
}

void CPrescanView::DrawEmptyBackground() { FillEmptyPreview(m_background); }

void CPrescanView::SetOrientation(int quarterTurns, int horzMirror, int vertMirror) {
    m_rotation = quarterTurns;
    m_horzMirror = horzMirror;
    m_vertMirror = vertMirror;
}

CRect& CPrescanView::GetTrackerRect(CRect& out) const {
    out = m_tracker;
    return out;
}

void CPrescanView::SetTrackerRect(int left, int top, int right, int bottom) { m_tracker.SetRect(left, top, right, bottom); }

void CPrescanView::SetSelection(const CRect* rect) {
    if (rect) m_selection = *rect;
}

CRect& CPrescanView::GetSelectionPreviewRect(CRect& out) const {
    out = m_selection;
    return out;
}

int CPrescanView::IsMultiJobMode() const { return g_NoUiMode ? 0 : m_multiJob; }

BOOL CPrescanView::GetJobRecord(JobRecord* out, int job) const {
    // The index comes from the core's frame counter, which can run past the jobs.
    if (!out || job < 0 || job >= m_jobCount || job >= kJobSlots) return FALSE;
    return FALSE;  // the records come with the job list
}

void CPrescanView::ApplyJobRecord(const JobRecord&, int) {}

void CPrescanView::CaptureJob(JobRecord* out) {
    if (out) *out = JobRecord();
}

void CPrescanView::RemoveAllJobs() {
    m_jobCount = 0;
    g_JobCount = 0;
}

void CPrescanView::SetMultiJobFlag(int flag) {
    m_multiJob = flag;
    g_MultiJobFlag = flag;
}
