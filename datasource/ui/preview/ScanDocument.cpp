/*
 * Holds fixed layout numbers and hands them out by index, with an index out of range reading entry
 * 0. Each Init method has to run before the getters of its table; until then the paper sizes read
 * 0.
 */
#include "ScanDocument.h"

void CScanDocument::InitLayoutRects() {
    // All five layouts share one rectangle, 267 pixels wide and 365 high.
    for (CRect& r : m_layout) r.SetRect(27, 104, 294, 469);
}

void CScanDocument::InitPaperSizes() {
    static const double width[kPaperSizes] = {8.5, 7.16, 8.5};
    static const double height[kPaperSizes] = {11.69, 10.12, 11.0};
    for (int i = 0; i < kPaperSizes; ++i) {
        m_paperWidth[i] = width[i];
        m_paperHeight[i] = height[i];
    }
}

void CScanDocument::InitInfoTextPoints() {
    m_textPoint[0] = CPoint(45, 480);
    m_textPoint[1] = CPoint(142, 480);
    m_textPoint[2] = CPoint(240, 480);
}

// The caller gets a copy in out, so changing it leaves the table alone.
CRect& CScanDocument::GetLayoutRect(CRect& out, int index) const {
    out = m_layout[Checked(index, kLayouts)];
    return out;
}

double CScanDocument::GetPaperWidth(int index) const { return m_paperWidth[Checked(index, kPaperSizes)]; }

double CScanDocument::GetPaperHeight(int index) const { return m_paperHeight[Checked(index, kPaperSizes)]; }

CPoint& CScanDocument::GetInfoTextPoint(CPoint& out, int index) const {
    out = m_textPoint[Checked(index, kPaperSizes)];
    return out;
}

// Not const, unlike the other getters: it sets m_infoRect on each call and so needs no Init.
CRect& CScanDocument::GetInfoRect(CRect& out) {
    m_infoRect.SetRect(40, 477, 310, 497);
    out = m_infoRect;
    return out;
}
