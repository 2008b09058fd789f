// The preview image store (hidden child window 10035 of the main dialog): per paper size the
// preview as scanned (the original) and the working copy with the current adjustments that the
// view shows, the film-strip preview's original and working images, and the flag that the store
// holds a preview. All images are made once, with the store.
#pragma once
#include <afxwin.h>

#include "ScanImage.h"

class CPreviewImageWnd : public CWnd {
public:
    CPreviewImageWnd();
    ~CPreviewImageWnd() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

    // The film-strip images in film mode without Auto cut, else the paper size's (0 A4, 1 B5,
    // 2 Letter; an index outside reads A4).
    CScanImage* GetWorkImage(int paper);
    CScanImage* GetOriginalImage(int paper);
    // The frame image slots, which nothing fills: always null.
    CScanImage* GetFilmOriginalImage() { return m_frameOriginal; }
    CScanImage* GetFilmWorkImage() { return m_frameWork; }
    // Both film-strip images replaced by copies of the image; the caller keeps it.
    void SetFilmImages(const CScanImage* image);
    // Every sample of both film-strip images white.
    void ClearFilmImages();

    void SetHasPreview(int flag) { m_hasPreview = flag; }
    int HasPreview() const { return m_hasPreview; }
    // No preview any more: the store's flag, g_CachedPreviewShown and g_PreviewScanned.
    void ResetPreviewFlags();

    static constexpr int kPaperSizes = 3;

private:
    static int Paper(int paper) { return paper >= 0 && paper < kPaperSizes ? paper : 0; }
    bool FilmStrip() const;

    CScanImage* m_filmWork = nullptr;
    CScanImage* m_filmOriginal = nullptr;
    CScanImage* m_frameOriginal = nullptr;
    CScanImage* m_frameWork = nullptr;
    CScanImage m_work[kPaperSizes];
    CScanImage m_original[kPaperSizes];
    int m_hasPreview = 0;
};

// A preview was scanned since the window opened.
extern int g_PreviewScanned;
// The preview shown is the one restored from Preview.bmp.
extern int g_CachedPreviewShown;
