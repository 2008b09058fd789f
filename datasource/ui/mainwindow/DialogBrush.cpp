#include "DialogBrush.h"

namespace {
class DialogBrush {
public:
    DialogBrush() : m_brush(::CreateSolidBrush(RGB(212, 208, 199))) {}
    ~DialogBrush() { ::DeleteObject(m_brush); }
    HBRUSH Handle() const { return m_brush; }

private:
    HBRUSH m_brush;
};
}  // namespace

HBRUSH GetDialogBkBrush() {
    static DialogBrush brush;
    return brush.Handle();
}
