// The controls on a test dialog of their own (IDD_T_CONTROLS, its own bitmaps), shown on the
// screen at a fixed place, with real mouse input, the screen's pixels and a message loop that
// runs the framework's pre-translate chain as the data source's event processing does.
#pragma once
#include <afxwin.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "ControlsTestIds.h"
#include "NumEdit.h"
#include "WindowProbe.h"
#include "SkinButton.h"
#include "SkinSlider.h"
#include "TextLabel.h"

namespace ctest {

// Colour of a one-colour test bitmap.
constexpr COLORREF BitmapColour(UINT id) { return RGB(id >> 8, id & 0xFF, 0x5A); }

// Runs this thread's queue through the pre-translate chain until done() or the time-out.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000);
void Pump(DWORD ms = 50);

using z58test::ScreenPixel;
// Waits (bounded) until the client point shows the colour; the colour last seen otherwise.
COLORREF WaitForPixel(HWND window, int x, int y, COLORREF expected, DWORD timeoutMs = 2000);

// Real mouse input.
void MoveMouseTo(HWND window, int x, int y);  // client point
void MoveMouseAway();
void LeftDown();
void LeftUp();

class CControlsDlg : public CDialog {
public:
    CControlsDlg() : CDialog(IDD_T_CONTROLS) {}

    CSkinButton push, check, radio1, radio2, radioOther, modes;
    CSkinSlider slider;
    CNumEdit number;
    CTextLabel label;
    int integer = 5;
    bool exchangeInteger = false;

    std::vector<std::pair<UINT, UINT>> commands;   // id, notification
    std::vector<std::pair<UINT, HWND>> hscrolls;  // code, control

    // Client rectangles the controls are moved to.
    static CRect Place(int id);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()
};

// Each test gets a fresh dialog, shown topmost at (20, 20), with the mouse away from it.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND Item(int id) const { return ::GetDlgItem(dlg.m_hWnd, id); }

    CControlsDlg dlg;
};

}  // namespace ctest
