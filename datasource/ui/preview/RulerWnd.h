// The two rulers above and left of the preview (child windows 109 and 111 of the main dialog).
// Their scales come with the preview; until then they are plain windows on their own background.
#pragma once
#include <afxwin.h>

class CRulerWnd : public CWnd {
public:
    // Registers the rulers' class (arrow cursor, RGB(190,190,190) background) and creates the
    // window visible with an empty rectangle; the main dialog places it afterwards.
    BOOL Create(CWnd* parent, UINT id);
};

class CHorzRulerWnd : public CRulerWnd {};
class CVertRulerWnd : public CRulerWnd {};
