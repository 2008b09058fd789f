// Ties a slider to the edit box that shows its value, so that a page moves both together. Both
// mappings are the identity; neither window is owned.
#pragma once
#include <afxwin.h>

class CSkinSlider;

class CSliderValueMap {
public:
    CSliderValueMap(CWnd* edit, CSkinSlider* slider) : m_edit(edit), m_slider(slider) {}
    virtual ~CSliderValueMap() = default;
    virtual int ValueToPos(int value) { return value; }
    virtual int PosToValue(int position) { return position; }

    // The slider moves to the value's position.
    void SetValue(int value);
    // The slider moves to the position and the edit box shows its value ("%d").
    void SetPos(int position);

private:
    CWnd* m_edit;
    CSkinSlider* m_slider;
};
