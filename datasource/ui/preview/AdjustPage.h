// What the four adjustment pages of the Image Adjust page share: their background surface painted
// in one copy, the edit colours, the channel and colour mode they work on, the jobs a change goes
// to, the range messages, the validation timers and the page preview refresh.
#pragma once
#include <afxwin.h>

#include <string>

class CImageAdjustDlg;
class CMainDlg;
class COffscreenBitmap;
namespace AdjustGeometry {
struct Checked;
}

// Channel c of a page: 0 RGB, 1 red, 2 green, 3 blue; one outside 0..3 stands for the nearer end.
inline int AdjustChannel(int c) { return c < 0 ? 0 : c > 3 ? 3 : c; }

// A page's value for each of the four channels, indexed as AdjustChannel limits the channel.
template <class T>
class ChannelValues {
public:
    explicit ChannelValues(T all) { Fill(all); }
    ChannelValues(T rgb, T others) : ChannelValues(others) { m_values[0] = rgb; }
    T& operator[](int c) { return m_values[AdjustChannel(c)]; }
    const T& operator[](int c) const { return m_values[AdjustChannel(c)]; }
    void Fill(T all) {
        for (T& v : m_values) v = all;
    }

private:
    T m_values[4];
};

class CAdjustPage : public CDialog {
public:
    explicit CAdjustPage(UINT templateId) : CDialog(templateId, nullptr) {}
    ~CAdjustPage() override;

    // The page preview refresh after a change: the working preview rebuilt from the original and
    // adjusted by every page's values for the current colour mode, then drawn. Nothing without a
    // preview.
    void RunPreviewRefresh();
    // Grey colour modes: 1 in the 8-bit host mode, otherwise 1 and 2.
    static bool IsGreyMode(int mode);
    // The edits show the values (the framework's exchange into the controls); the texts set here
    // start no validation timer.
    void ShowValues();

protected:
    void OnOK() override {}
    void OnCancel() override {}

    CMainDlg* Main() const;
    CImageAdjustDlg* Container() const;
    // The container's channel combo selection (0 RGB .. 3 blue; 0 when it has none).
    int ContainerChannel() const;
    // The General Setting page's colour-mode index, plus 1 in film mode: read from its combo, or
    // as stored.
    int LiveColourMode() const;
    int StoredColourMode() const;
    bool HasAnyPreview() const;
    // The jobs a stored value goes to: the current job (job 0 when none) in multi-job mode (and in
    // film mode when filmRestricts), otherwise all eight. Returns the count written to jobs.
    int TargetJobs(int jobs[8], bool filmRestricts) const;

    // The background bitmap into the page's surface.
    BOOL LoadBackground(UINT bitmapId);
    COffscreenBitmap* Background() const { return m_background; }

    // The start of every page's OnInitDialog: no validation while it sets its texts, the shared
    // dialog font on its controls.
    void BeginInitDialog();
    // An edit moved to its place in the page, in the edits' common size.
    void PlaceEdit(int id, int x, int y);

    // A timer started, tried once more when it cannot be started.
    void StartTimer(UINT_PTR id, UINT delay);
    // An edit's change (re)starts its validation timer, later while what is typed is short (an
    // integer edit, a gamma edit); none while the page sets its own texts (false then).
    bool RestartIntEditTimer(UINT_PTR timer, int edit, UINT shortDelay);
    bool RestartGammaEditTimer(UINT_PTR timer, int edit, UINT shortDelay);
    // At a validation timer: the timer stopped and the edits' values taken unless the edit is empty.
    void TakeEditValues(UINT_PTR timer, int edit);
    // The checked value; the integer range message first when the typed one was outside.
    static int Confirm(const AdjustGeometry::Checked& checked);
    // A typed gamma limited to 0.1..9.9 (the gamma range message first when it was outside) and
    // rounded to one decimal.
    static float ConfirmGamma(float typed);
    int EditTextLength(int id) const;
    std::string EditText(int id) const;
    // The integer range message of strings 25, 26 and 27; the value form of string 29 with " %.1f".
    static void ShowIntRangeMessage(int low, int high);
    static void ShowGammaRangeMessage();
    void EnableItem(int id, BOOL enable);
    void ShowItem(int id, BOOL show);

    // Set while the page itself puts texts into its edits (initialisation, showing its values):
    // they are no user input and start no validation.
    bool m_initialising = false;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    COffscreenBitmap* m_background = nullptr;
};
