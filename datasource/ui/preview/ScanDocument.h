// The fixed geometry of the preview: where the preview area sits in the main dialog for each
// paper size, the width and height of each paper size, and where the information strip's three
// texts are drawn. The tables are empty until their fill operation has run.
#pragma once
#include <afxwin.h>

class CScanDocument {
public:
    CScanDocument() = default;
    virtual ~CScanDocument() = default;

    void InitLayoutRects();
    void InitPaperSizes();
    void InitInfoTextPoints();

    // Layout rectangle of a paper-size index 0..4 in the main dialog's client pixels.
    CRect& GetLayoutRect(CRect& out, int index) const;
    // Paper size 0 A4, 1 B5, 2 Letter, in inches.
    double GetPaperWidth(int index) const;
    double GetPaperHeight(int index) const;
    // Text point 0..2 of the information strip.
    CPoint& GetInfoTextPoint(CPoint& out, int index) const;
    // Sets the information rectangle to (40,477)-(310,497) and returns a copy.
    CRect& GetInfoRect(CRect& out);

    static constexpr int kLayouts = 5;
    static constexpr int kPaperSizes = 3;

private:
    // An index outside a table (from a stored file) reads entry 0.
    static int Checked(int index, int count) { return index >= 0 && index < count ? index : 0; }

    CRect m_infoRect;
    CRect m_layout[kLayouts];
    double m_paperWidth[kPaperSizes] = {};
    double m_paperHeight[kPaperSizes] = {};
    CPoint m_textPoint[kPaperSizes];
};
