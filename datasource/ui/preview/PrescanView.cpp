#include "PrescanView.h"

#include "CoreGlobals.h"

IMPLEMENT_DYNCREATE(CPrescanView, CWnd)

int g_MultiJobMode = 0;

void CPrescanView::RemoveAllJobs() {
    m_jobCount = 0;
    g_JobCount = 0;
}

void CPrescanView::SetMultiJobFlag(int flag) {
    m_multiJob = flag;
    g_MultiJobMode = flag;
}
