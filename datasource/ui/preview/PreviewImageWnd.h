// The preview image store (hidden child window 10035 of the main dialog): per paper size the
// preview as scanned and the working copy the view shows, and the flag that it holds a preview.
// The images come with the preview; until then the store holds none and answers null.
#pragma once
#include <afxwin.h>

class CScanImage;

class CPreviewImageWnd : public CWnd {
public:
    CPreviewImageWnd() = default;
    ~CPreviewImageWnd() override = default;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

    CScanImage* GetWorkImage(int paper) { return nullptr; }
    CScanImage* GetOriginalImage(int paper) { return nullptr; }
    CScanImage* GetFilmOriginalImage() { return nullptr; }
    CScanImage* GetFilmWorkImage() { return nullptr; }

    void SetHasPreview(int flag) { m_hasPreview = flag; }
    int HasPreview() const { return m_hasPreview; }
    // No preview any more: the store's flag, g_CachedPreviewShown and g_PreviewScanned.
    void ResetPreviewFlags();

private:
    int m_hasPreview = 0;
};

// A preview was scanned since the window opened.
extern int g_PreviewScanned;
// The preview shown is the one restored from Preview.bmp.
extern int g_CachedPreviewShown;
