#include "NumEdit.h"

#include "NumEditText.h"

IMPLEMENT_DYNCREATE(CNumEdit, CEdit)

BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

int CNumEdit::IsValidText(const CString& text) {
    const int code = NumEditText::CheckText(text, m_minimum, m_maximum);
    if (m_messages && (code == kOutOfRange || code == kNotANumber)) {
        // Nothing in the product shows it; a debugger does.
        ::OutputDebugStringA(code == kOutOfRange ? "Given value is out of range.\n" : "Characters must be a number.\n");
    }
    return code;
}

int CNumEdit::IsValid() {
    CString text;
    GetWindowText(text);
    return IsValidText(text);
}

float CNumEdit::GetValue() {
    CString text;
    GetWindowText(text);
    float value = 0;
    if (NumEditText::CheckText(text, m_minimum, m_maximum) == NumEditText::kValid && NumEditText::ReadNumber(text, &value))
        return value;
    return m_minimum;
}

CString& CNumEdit::BuildFormat(CString& out, float value) {
    const int decimals = NumEditText::DecimalsOf(value);
    if (decimals > m_decimals) m_decimals = (uint8_t)(decimals < 255 ? decimals : 255);
    out.Format("%%.%df", (int)m_decimals);
    return out;
}

BOOL CNumEdit::SetValue(float value) {
    if (value > m_maximum || !(value >= m_minimum)) return FALSE;
    CString format, text;
    BuildFormat(format, value);
    text.Format(format, (double)value);
    SetWindowText(text);
    return TRUE;
}

void CNumEdit::Step(int n) {
    float value = GetValue() + (float)n * m_step;
    if (value > m_maximum) value = m_maximum;
    if (value < m_minimum) value = m_minimum;
    SetValue(value);
}

void CNumEdit::OnChar(UINT nChar, UINT, UINT) {
    if (nChar == ' ') return;
    CString before;
    GetWindowText(before);
    Default();  // the edit control applies the key (Backspace included)
    switch (IsValid()) {
    case kValid: {
        CString format;
        BuildFormat(format, GetValue());  // remembers the decimals typed
        break;
    }
    case kLoneSign:
        break;  // accepted while typing
    default: {
        // Refused: the text from before the key comes back, selected, and the keys still queued
        // for this box go with it.
        SetWindowText(before);
        SetSel(0, -1);
        MSG queued;
        while (::PeekMessageA(&queued, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
        }
        break;
    }
    }
}
