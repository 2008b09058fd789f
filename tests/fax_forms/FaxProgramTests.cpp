// Quillax.exe as a program: it starts in the stored interface language, "/S" (exactly) opens the
// settings form only, a job message hands it a recipient, and its buttons end it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "QxFaxList.h"
#include "QxMain.h"
#include "RegistryStore.h"
#include "StringTable.h"

using namespace quillax;

namespace {

// Runs the real Quillax.exe as a separate process and checks it from outside, through its windows,
// registry values, job file and exit code. Control ids come from forms that Ids builds inside the
// test process, and windows are found by process id and class name. The registry guards are
// constructed before Program, so the child starts with their values. Destruction runs the other
// way round: the process is gone before the old values return.
const wchar_t* const kLanguageKey = L"SOFTWARE\\K7Q2\\Other";

// Sets or removes the language value for the time of one test, and restores it.
class LanguageValue {
public:
    // The initialiser list reads the old value before the body calls Set, so the destructor has
    // the true original to put back.
    explicit LanguageValue(std::optional<uint32_t> value) : m_saved(ReadInterfaceLanguage()) { Set(value); }
    ~LanguageValue() { Set(m_saved); }

private:
    static void Set(std::optional<uint32_t> value) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanguageKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return;
        // No value means the entry is deleted, which keeps "never stored" apart from a stored 0;
        // the first test uses both.
        if (value) {
            DWORD v = *value;
            RegSetValueExW(key, L"language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
        } else {
            RegDeleteValueW(key, L"language");
        }
        RegCloseKey(key);
    }
    std::optional<uint32_t> m_saved;
};

// The stored recipient list for the time of one test.
class StoredList {
public:
    explicit StoredList(const std::wstring& value) : m_store(HKEY_CURRENT_USER, kQuillaxKey) {
        // Has to come before the write below, or the test's own list would be saved as the
        // original.
        m_saved = m_store.ReadString(L"FaxList");
        m_store.WriteString(L"FaxList", value);
    }
    ~StoredList() {
        if (m_saved) {
            m_store.WriteString(L"FaxList", *m_saved);
        } else {
            // The list did not exist before the test, so it is deleted again instead of being left
            // behind as an empty string.
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kQuillaxKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
                RegDeleteValueW(key, L"FaxList");
                RegCloseKey(key);
            }
        }
    }
    std::wstring Now() const { return m_store.ReadString(L"FaxList").value_or(L"<missing>"); }

private:
    RegistryStore m_store;
    std::optional<std::wstring> m_saved;
};

// One run of the program, started from the test's own folder. It owns the process and thread
// handles, and a child still running at destruction is killed, so a failed assertion leaves no
// process behind.
class Program {
public:
    explicit Program(const std::wstring& args) {
        wchar_t exe[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring path = exe;
        // Keeps the folder with its backslash: C:\t\tests.exe gives C:\t\Quillax.exe.
        path = path.substr(0, path.find_last_of(L'\\') + 1) + L"Quillax.exe";
        // The quotes keep a path with spaces in one piece as the first argument. CreateProcessW
        // may write to its command line, hence the mutable string.
        std::wstring cmd = L"\"" + path + L"\" " + args;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        m_started = CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi);
    }
    ~Program() {
        if (!m_started) return;
        // A zero wait only asks whether the process still runs; exit code 99 marks one that was
        // killed here.
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(m_pi.hProcess, 99);
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
    }
    bool Started() const { return m_started; }

    // A visible top-level window of the program with this class.
    HWND WaitWindow(const wchar_t* cls, DWORD timeoutMs = 20000) const {
        // The unsigned tick difference stays right when the counter wraps, and the do loop looks
        // at least once even with a time-out of 0.
        const DWORD start = GetTickCount();
        do {
            if (HWND h = FindVisible(cls)) return h;
            Sleep(20);
        } while (GetTickCount() - start < timeoutMs);
        return nullptr;
    }
    HWND FindVisible(const wchar_t* cls) const {
        // The search record can live on the stack because EnumWindows returns only after its last
        // callback.
        Search s{m_pi.dwProcessId, cls, nullptr};
        EnumWindows(&Program::Match, reinterpret_cast<LPARAM>(&s));
        return s.found;
    }
    // Exit code once the program has ended, or nullopt.
    std::optional<DWORD> WaitExit(DWORD timeoutMs = 20000) const {
        if (WaitForSingleObject(m_pi.hProcess, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(m_pi.hProcess, &code);
        return code;
    }

private:
    struct Search {
        DWORD pid;
        const wchar_t* cls;
        HWND found;
    };
    static BOOL CALLBACK Match(HWND h, LPARAM param) {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t c[64] = {};
        GetClassNameW(h, c, 64);
        if (pid == s->pid && IsWindowVisible(h) && std::wstring(c) == s->cls) {
            // Returning FALSE stops the enumeration at the first match.
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }
    PROCESS_INFORMATION m_pi = {};
    bool m_started = false;
};

// Sends WM_GETTEXT itself because GetWindowTextW does not read a control's text in another
// process. A hung window costs ten seconds and gives an empty string.
std::wstring Text(HWND h) {
    wchar_t buf[512] = {};
    DWORD_PTR r = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 10000, &r);
    return buf;
}

// Control ids of the program's forms, learnt from forms built by the same code.
int ControlId(qxforms::Form& form, const wchar_t* name) {
    form.Create();
    return GetDlgCtrlID(form.Ctl(name));
}

void ClickId(HWND form, int id) {
    // Posted, not sent, so the test goes on while the program runs a form's modal loop or shuts
    // down.
    PostMessageW(form, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(form, id)));
}

// Members are initialised in declaration order, so store and options have to stay above setup, and
// setup and faxList above main, which take them as arguments.
struct Ids {
    Ids() : options(1000), setup(1000, store, options), faxList(1000), main(1000, store, setup, faxList, L"") {}
    MemorySettingsStore store;
    TqxOptionForm options;
    TqxSetup setup;
    TqxFaxList faxList;
    TqxMain main;
};

TEST(FaxProgram, SettingsSwitchOpensTheSettingsFormOnlyInTheStoredLanguage) {
    Ids ids;
    const int cancel = ControlId(ids.setup, L"flCancel");
    // The base selects the block of string ids: language 1 gives 2000, so the title is string 2400
    // and the cancel button 2414. A missing value and the unknown 7 both fall back to 1000.
    struct Case {
        std::optional<uint32_t> language;
        int base;
    } cases[] = {{std::nullopt, 1000}, {0u, 1000}, {1u, 2000}, {2u, 3000}, {7u, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        LanguageValue language(c.language);
        Program p(L"/S");
        ASSERT_TRUE(p.Started());
        HWND setup = p.WaitWindow(L"TqxSetup");
        ASSERT_TRUE(setup);
        EXPECT_EQ(Text(setup), QxString(c.base + 400));
        EXPECT_EQ(Text(GetDlgItem(setup, cancel)), QxString(c.base + 414));
        EXPECT_FALSE(p.FindVisible(L"TqxMain"));
        EXPECT_FALSE(p.FindVisible(L"TqxFaxList"));
        ClickId(setup, cancel);   // closing the settings form ends the program
        EXPECT_EQ(p.WaitExit(), std::optional<DWORD>(0));
    }
}

TEST(FaxProgram, MainProgramTakesAJobAndEndsThroughExit) {
    Ids ids;
    const int phoneBox = ControlId(ids.faxList, L"flPhoneNumber");
    const int nameBox = ControlId(ids.faxList, L"flFileName");
    const int action = ControlId(ids.faxList, L"flAction");
    const int exitButton = ControlId(ids.main, L"qxExit");
    const int listBox = ControlId(ids.main, L"qxFaxListBox");

    LanguageValue language(2u);
    // Each recipient takes two lines, number then name, so this is one entry and the list box must
    // count 1.
    StoredList stored(L"555\nBob\n");
    // The name waits in the job file before the message is posted; the dialog must then show Carol
    // beside an empty phone box.
    WritePrivateProfileStringW(kJobSection, L"Job 9", L"Carol", kJobFile);
    Program p(L"/s");   // the lower-case switch starts the normal program
    ASSERT_TRUE(p.Started());
    HWND main = p.WaitWindow(L"TqxMain");
    ASSERT_TRUE(main);
    EXPECT_FALSE(p.FindVisible(L"TqxSetup"));
    EXPECT_EQ(Text(main), QxString(3200));
    EXPECT_EQ(SendMessageW(GetDlgItem(main, listBox), LB_GETCOUNT, 0, 0), 1);

    PostMessageW(main, WM_QXJOB, 0x0909, 0);
    HWND dialog = p.WaitWindow(L"TqxFaxList");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Text(GetDlgItem(dialog, nameBox)), L"Carol");
    EXPECT_EQ(Text(GetDlgItem(dialog, phoneBox)), L"");
    DWORD_PTR r = 0;
    // The system copies WM_SETTEXT strings between processes, so a literal of the test process can
    // be passed.
    SendMessageTimeoutW(GetDlgItem(dialog, phoneBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1234"), SMTO_NORMAL,
                        10000, &r);
    ClickId(dialog, action);
    // The program stores the list and refills its box after the form has gone: waited for in turn.
    const std::wstring list = L"555\nBob\n1234\nCarol\n";
    auto listBoxCount = [&] { return SendMessageW(GetDlgItem(main, listBox), LB_GETCOUNT, 0, 0); };
    // Up to 500 rounds of 20 ms, about ten seconds. Running out is no failure in itself; the
    // checks below then show which state was not reached.
    for (int i = 0; i < 500 && (p.FindVisible(L"TqxFaxList") || stored.Now() != list || listBoxCount() != 2); ++i)
        Sleep(20);
    EXPECT_EQ(stored.Now(), list);
    EXPECT_EQ(listBoxCount(), 2);
    wchar_t buf[64];
    // The default text comes back only when the entry is absent, which shows that the job was
    // removed once taken.
    GetPrivateProfileStringW(kJobSection, L"Job 9", L"<gone>", buf, 64, kJobFile);
    EXPECT_STREQ(buf, L"<gone>");

    ClickId(main, exitButton);
    EXPECT_EQ(p.WaitExit(), std::optional<DWORD>(0));
}

}  // namespace
