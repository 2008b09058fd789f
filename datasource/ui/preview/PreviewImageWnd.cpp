/*
 * Owns the preview images: a working and an original image per paper size, and one such pair for
 * the film strip. The getters ask the parent dialog at each call which set applies, so the same
 * paper index can yield another image after a mode change. Callers must not delete what they get,
 * nor keep a film pointer across SetFilmImages.
 */
#include "PreviewImageWnd.h"

#include <new>
#include <string.h>

#include "MainDlg.h"

int g_PreviewScanned = 0;
int g_CachedPreviewShown = 0;

namespace {
// The paper sizes' previews at 50 dpi: A4, B5, Letter.
const LONG kPaperPixels[CPreviewImageWnd::kPaperSizes][2] = {{424, 584}, {356, 504}, {424, 548}};
// The film strip's preview.
constexpr LONG kFilmWidth = 600, kFilmHeight = 2400, kFilmDpi = 400;

void Fill(CScanImage* image, int value) {
    if (image && image->GetBits()) memset(image->GetBits(), value, static_cast<size_t>(image->GetBlockSize()));
}
}  // namespace

CPreviewImageWnd::CPreviewImageWnd() {
    for (int i = 0; i < kPaperSizes; ++i) {
        m_work[i].Create(3, 8, kPaperPixels[i][0], kPaperPixels[i][1], 50, 50);
        m_original[i].Create(3, 8, kPaperPixels[i][0], kPaperPixels[i][1], 50, 50);
    }
    // A failed allocation leaves null instead of throwing, which is why the loop below and Fill
    // test the pointer.
    m_filmWork = new (std::nothrow) CScanImage;
    m_filmOriginal = new (std::nothrow) CScanImage;
    for (CScanImage* film : {m_filmWork, m_filmOriginal})
        if (film) film->Create(3, 16, kFilmWidth, kFilmHeight, kFilmDpi, kFilmDpi);
    ClearFilmImages();
}

CPreviewImageWnd::~CPreviewImageWnd() {
    delete m_frameOriginal;
    delete m_frameWork;
    delete m_filmWork;
    delete m_filmOriginal;
}

BOOL CPreviewImageWnd::PreCreateWindow(CREATESTRUCTA& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return CWnd::PreCreateWindow(cs);
}

bool CPreviewImageWnd::FilmStrip() const {
    // A parent that is not a CMainDlg makes the cast null, and the paper images are used.
    CMainDlg* main = dynamic_cast<CMainDlg*>(GetParent());
    return main && main->IsFilmMode() && !main->IsAutoCut();
}

CScanImage* CPreviewImageWnd::GetWorkImage(int paper) { return FilmStrip() ? m_filmWork : &m_work[Paper(paper)]; }

CScanImage* CPreviewImageWnd::GetOriginalImage(int paper) {
    return FilmStrip() ? m_filmOriginal : &m_original[Paper(paper)];
}

void CPreviewImageWnd::SetFilmImages(const CScanImage* image) {
    if (!image) return;
    // The old pair is deleted before image is cloned, so image must not be one of the two film
    // images.
    delete m_filmWork;
    delete m_filmOriginal;
    m_filmWork = image->Clone();
    m_filmOriginal = image->Clone();
}

void CPreviewImageWnd::ClearFilmImages() {
    // Setting each byte to 0xFF makes the 16-bit samples 65535, which is white.
    Fill(m_filmWork, 0xFF);
    Fill(m_filmOriginal, 0xFF);
}

void CPreviewImageWnd::ResetPreviewFlags() {
    m_hasPreview = 0;
    g_CachedPreviewShown = 0;
    g_PreviewScanned = 0;
}
