// A film frame panel (child dialog 10158 of the main dialog; five of them): one cut frame of the
// film preview with its own settings. The frame, its view and its settings come with the film
// handling; until then a panel is an empty hidden page with identity auto-level tables.
#pragma once
#include <afxwin.h>

#include "LookupTable.h"

class CScanImage;

class CFilmPanelDlg : public CDialog {
public:
    CFilmPanelDlg();

    void SetIndex(int index) { m_index = index; }
    int GetIndex() const { return m_index; }
    // The frame's first-, second- and third-channel 16-bit auto-level tables.
    CLookupTable* GetLutR() { return &m_lutR; }
    CLookupTable* GetLutG() { return &m_lutG; }
    CLookupTable* GetLutB() { return &m_lutB; }
    // The frame's working and original images.
    CScanImage* GetWorkImage() { return nullptr; }
    CScanImage* GetOriginalImage() { return nullptr; }

protected:
    void OnOK() override {}
    void OnCancel() override {}

private:
    int m_index = 0;
    CLookupTable m_lutR{16};
    CLookupTable m_lutG{16};
    CLookupTable m_lutB{16};
};
