// TqxMain: the main form with the recipient list, the pending queue of the add dialog and the
// job window message.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FaxSettings.h"
#include "QxFaxList.h"
#include "QxSetup.h"
#include "forms/FormLayer.h"

namespace quillax {

constexpr UINT WM_QXJOB = 0x7E8C;
constexpr const wchar_t* kJobFile = L"QUILLAX.INI";
constexpr const wchar_t* kJobSection = L"FaxJobs";

// A recipient waiting for the add dialog.
struct TAddEntry {
    std::wstring RecipientName;
    std::wstring CoverFile;   // always empty in this program
    std::wstring PhoneNumber;
    std::unique_ptr<TAddEntry> Next;
};

class TqxMain : public qxforms::Form {
public:
    TqxMain(int stringBase, SettingsStore& store, TqxSetup& setup, TqxFaxList& faxList, std::wstring programFolder);
    ~TqxMain() override;

    // The send button's work after the busy check (the sending logic sets it).
    std::function<void(TqxMain&)> OnSendFaxes;
    // The settings form ended with OK: the sender's fax class changes at once.
    std::function<void(TFaxClass)> OnFaxClassChosen;

    // Button handlers.
    void qxAddClick();
    void qxModifyClick();
    void qxDeleteClick();
    void qxExitClick();
    void qxSettingClick();
    void QuillaxClick();

    // Pending queue.
    void PushPendingEntry(const std::wstring& name, const std::wstring& cover, const std::wstring& phone);
    bool PopPendingEntry(std::wstring& name, std::wstring& cover, std::wstring& phone);
    size_t PendingCount() const { return m_pendingCount; }
    void RunAddLoop();

    // State the sending logic uses.
    bool Busy() const { return m_busy != 0; }
    void SetBusy(bool on) { m_busy = on ? 1 : 0; }
    bool AddLoopRunning() const { return m_addLoop != 0; }
    // As wide as the list: a long list never wraps it onto another recipient.
    size_t& CurrentEntryIndex() { return m_currentEntry; }
    const std::wstring& BasePath() const { return m_basePath; }
    int StringBase() const { return m_base; }
    SettingsStore& Store() { return m_store; }
    size_t EntryCount() const { return m_entries.size(); }
    std::wstring EntryText(size_t i) const { return i < m_entries.size() ? m_entries[i].text : L""; }
    size_t EntryPair(size_t i) const { return i < m_entries.size() ? m_entries[i].pair : 0; }
    int SelectedLine() const;
    // Removes line i from both lists; the stored value keeps the recipient.
    void RemoveListed(size_t i);
    std::wstring StationID() const { return Text(L"qxStationID"); }
    std::wstring HeaderText() const { return Text(L"qxHeader"); }

protected:
    const std::vector<qxforms::ControlLayout>& Layout() const override;
    void AfterCreate() override;
    void OnShow() override;
    void OnCommand(const std::wstring& name, int code) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    struct Entry {
        std::wstring text;
        size_t pair;   // its pair in the stored value
    };

    void HandleJob(WPARAM wp);
    std::wstring ReadFaxList() const;
    void WriteFaxList(const std::wstring& value);
    void EnableListCommands(bool on);
    void AddLine(const std::wstring& line);
    void FreePending();

    int m_base;
    SettingsStore& m_store;
    TqxSetup& m_setup;
    TqxFaxList& m_faxList;
    std::wstring m_programFolder;
    std::wstring m_basePath;
    std::vector<Entry> m_entries;
    std::unique_ptr<TAddEntry> m_pendingHead;
    size_t m_pendingCount = 0;
    uint8_t m_busy = 0;
    uint8_t m_addLoop = 0;
    size_t m_currentEntry = 0;
    bool m_shown = false;
};

}  // namespace quillax
