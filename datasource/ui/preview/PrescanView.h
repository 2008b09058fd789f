// The preview view: the frames (jobs) the user places on the preview, one job record each.
#pragma once
#include <afxwin.h>

class CPrescanView : public CWnd {
    DECLARE_DYNCREATE(CPrescanView)
public:
    CPrescanView() = default;

    int GetJobCount() const { return m_jobCount; }
    int IsMultiJobMode() const { return m_multiJob; }
    void RemoveAllJobs();
    void SetMultiJobFlag(int flag);

private:
    int m_jobCount = 0;
    int m_multiJob = 0;
};

// Module-wide copy of the multi-frame flag.
extern int g_MultiJobMode;
