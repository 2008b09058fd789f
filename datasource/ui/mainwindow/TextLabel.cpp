/*
 * Keeps label text as wide characters and, on WM_PAINT, draws the number if it is not negative,
 * else the text.
 */
#include "TextLabel.h"

#include <vector>

BEGIN_MESSAGE_MAP(CTextLabel, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CTextLabel::LoadText(UINT nID) { m_text = AfxLoadStringW(nID); }

void CTextLabel::SetText(LPCSTR text) {
    m_text.clear();
    if (!text || !*text) return;
    int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide((size_t)length);
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    // The length counted the terminating zero; assigning from the pointer stops there and keeps it
    // out of m_text.
    m_text.assign(wide.data());
}

void CTextLabel::OnPaint() {
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    if (m_number >= 0) {
        CString number;
        number.Format("%d", m_number);
        dc.TextOut(0, 0, number);
    } else {
        ::TextOutW(dc.m_hDC, 32, 10, m_text.c_str(), (int)m_text.size());
    }
}
