// A small form layer on plain Win32: forms as window classes, controls by name with tags that
// map to the string table, modal showing with a modal result, default and cancel buttons, and
// an exception barrier around every handler (no C++ exception crosses a window procedure).
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxforms {

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

enum class Kind { Panel, GroupBox, Label, Edit, Button, BitBtn, CheckBox, RadioGroup, ListBox };

// An error a handler raises; the barrier shows its message.
class FormError : public std::runtime_error {
public:
    explicit FormError(const std::wstring& message);
    const std::wstring& Message() const { return m_message; }

private:
    std::wstring m_message;
};

struct ControlLayout {
    const wchar_t* name;
    Kind kind;
    int x, y, w, h;
    int tag = 0;
    const wchar_t* parent = nullptr;   // a panel or group box; positions are relative to it
    int items = 0;                     // radio group: number of items
    int columns = 1;                   // radio group: columns
};

struct Control {
    std::wstring name;
    Kind kind;
    int tag = 0;
    int id = 0;
    HWND hwnd = nullptr;
    std::vector<HWND> items;   // radio buttons of a radio group
};

// The program's title: the caption of the standard exception message and of its own boxes.
extern const wchar_t* const kApplicationTitle;

// The standard exception message: the text in a stop box with the program's title.
void ShowExceptionMessage(const std::wstring& text);
// Runs f; an exception is shown and swallowed.
void Barrier(const std::function<void()>& f);

std::wstring Widen(const char* utf8);

class Form {
public:
    Form(const wchar_t* className, int clientWidth, int clientHeight, int tag, const wchar_t* fontName, int fontPixels);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Creates the window and its controls, hidden.
    void Create(HWND owner = nullptr);
    HWND Handle() const { return m_hwnd; }
    const wchar_t* ClassName() const { return m_className; }

    // Modal showing: runs OnShow, shows the form and pumps messages until a modal result is set.
    int ShowModal();
    // Modeless showing (the main form).
    void Show();
    // Modal: ends the loop (with Cancel unless a result is set). Otherwise hides the form and
    // calls the close callback (the program's main form ends the program).
    void Close();
    void SetModalResult(int result) { m_modalResult = result; }
    bool IsModal() const { return m_modal; }
    std::function<void()> OnClosed;

    // Times the form was shown (tests wait for a fresh showing).
    long ShowCount() const { return m_showCount.load(); }

    HWND Ctl(const std::wstring& name) const;
    int Tag(const std::wstring& name) const;
    std::wstring Text(const std::wstring& name) const;
    void SetText(const std::wstring& name, const std::wstring& text);
    void Enable(const std::wstring& name, bool on);
    bool Enabled(const std::wstring& name) const;
    bool Checked(const std::wstring& name) const;
    void SetChecked(const std::wstring& name, bool on);
    int RadioIndex(const std::wstring& name) const;
    void SetRadioIndex(const std::wstring& name, int index);
    void LimitText(const std::wstring& name, int chars);

    // Captions from the string table: the form's own and those of every control with a tag of
    // the given kinds (radio items: base + tag + 1 + index).
    void ApplyCaptions(int base, std::initializer_list<Kind> kinds);

protected:
    virtual const std::vector<ControlLayout>& Layout() const = 0;
    // After the controls exist: initial texts, hidden controls, limits.
    virtual void AfterCreate() {}
    virtual void OnShow() {}
    virtual void OnActivate() {}
    // A control's notification (BN_CLICKED, EN_CHANGE, LBN_SELCHANGE...).
    virtual void OnCommand(const std::wstring& name, int code) {}
    // Messages handled before the form's own handling; return true when handled.
    virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) { return false; }

    std::wstring m_defaultButton;
    std::wstring m_cancelButton;

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Click(const std::wstring& name);
    void BeforeShow();
    static void AutoSizeLabel(HWND label);
    const Control* Find(const std::wstring& name) const;

    const wchar_t* m_className;
    int m_clientWidth, m_clientHeight, m_tag;
    HFONT m_font = nullptr;
    std::vector<HFONT> m_extraFonts;
    HWND m_hwnd = nullptr;
    std::map<std::wstring, Control> m_controls;
    std::map<int, std::wstring> m_byId;
    std::atomic<long> m_showCount{0};
    int m_modalResult = mrNone;
    bool m_modal = false;

    friend class Application;

protected:
    void SetControlFont(const std::wstring& name, const wchar_t* face, int pixels);
};

// The message loop: dialog keys (Tab, Enter, Esc) for the active form, the barrier around each
// dispatch. Returns at WM_QUIT with its code.
int RunMessageLoop();
// One message of a loop; false at WM_QUIT (which it reposts).
bool PumpOne();

}  // namespace qxforms
