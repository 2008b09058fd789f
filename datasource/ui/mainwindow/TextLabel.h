// A static control that paints a text or a number transparently over its dialog's background.
// None of the setters repaints: the owner invalidates the label when it wants the change shown.
#pragma once
#include <afxwin.h>

#include <string>

class CTextLabel : public CStatic {
public:
    // The text := that entry of the module's string table.
    void LoadText(UINT nID);
    void SetText(LPCSTR text);
    // 0 or more: the number is shown at the top-left corner; -1: the text, at (32, 10).
    void SetNumber(int number) { m_number = number; }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::wstring m_text;  // wide, so that the module's language shows whatever the code page
    int m_number = -1;
};
