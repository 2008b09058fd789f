// An edit control that accepts only a number within a range: a keystroke that would make its
// text out of range or not a number is undone at once (the text it had before comes back, all
// selected), and the rest of a fast burst of keys is dropped with it.
#pragma once
#include <afxwin.h>

#include <cstdint>

class CNumEdit : public CEdit {
    DECLARE_DYNCREATE(CNumEdit)
public:
    CNumEdit() = default;

    // Check codes of IsValidText and IsValid.
    enum { kValid = 0, kOutOfRange = 1, kNotANumber = 2, kLoneSign = 3 };

    // value := GetValue + n x step, limited to the range, then SetValue.
    virtual void Step(int n);
    virtual float GetStep() const { return m_step; }
    virtual void SetStep(float step) { m_step = step; }
    virtual void GetRange(float& minimum, float& maximum) const {
        minimum = m_minimum;
        maximum = m_maximum;
    }
    // Does not recheck the text.
    virtual void SetRange(float minimum, float maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    virtual BOOL GetMessages() const { return m_messages; }
    virtual void SetMessages(BOOL messages) { m_messages = messages; }
    virtual int IsValidText(const CString& text);
    virtual int IsValid();
    virtual BOOL SetValue(float value);
    // The text's number when it is valid, else the minimum.
    virtual float GetValue();
    // "%.<decimals>f", the decimals raised to those of the value written with "%G".
    virtual CString& BuildFormat(CString& out, float value);

protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    uint8_t m_decimals = 0;
    BOOL m_messages = FALSE;
    float m_step = 1.0f;
    float m_minimum = -3.4028235e38f;
    float m_maximum = 3.4028235e38f;
};
