/*
 * Moves a slider by value or by position; only SetPos also rewrites the edit box, skipped when it
 * has no window.
 */
#include "SliderValueMap.h"

#include "SkinSlider.h"

void CSliderValueMap::SetValue(int value) {
    if (m_slider) m_slider->SetPos(ValueToPos(value));
}

void CSliderValueMap::SetPos(int position) {
    const int value = PosToValue(position);
    if (m_slider) m_slider->SetPos(position);
    if (m_edit && m_edit->GetSafeHwnd()) {
        CString text;
        text.Format("%d", value);
        m_edit->SetWindowText(text);
    }
}
