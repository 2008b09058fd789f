/*
 * Creates and frees a scan's tone tables and keeps each frame's job area. SetJobArea stores the
 * edges, BuildJobFrame turns them into one rectangle, and the header's table setters go through
 * Replace.
 */
#include "ScanSettings.h"

#include <string.h>

#include "LookupTable.h"

CScanSettings::CScanSettings() {
    m_extra = new CLookupTable(8);
    for (int i = 0; i < kFrames; ++i) {
        m_red[i] = new CLookupTable(8);
        m_green[i] = new CLookupTable(8);
        m_blue[i] = new CLookupTable(8);
        m_master[i] = new CLookupTable(8);
    }
    for (CLookupTable*& t : m_further) t = new CLookupTable(8);
}

CScanSettings::~CScanSettings() {
    delete m_extra;
    for (int i = 0; i < kFrames; ++i) {
        delete m_red[i];
        delete m_green[i];
        delete m_blue[i];
        delete m_master[i];
    }
    for (CLookupTable* t : m_further) delete t;
}

void CScanSettings::SetJobArea(int i, float width, float height, float left, float right, float top, float bottom) {
    i = F(i);
    m_jobWidth[i] = width;
    m_jobHeight[i] = height;
    m_jobLeft[i] = left;
    m_jobRight[i] = right;
    m_jobTop[i] = top;
    m_jobBottom[i] = bottom;
}

CScanSettings::Frame CScanSettings::BuildJobFrame(int i) {
    i = F(i);
    m_jobFrame[i] = Frame{m_jobTop[i], m_jobLeft[i], m_jobRight[i], m_jobBottom[i]};
    return m_jobFrame[i];
}

// Null, or the table already in the slot, changes nothing. The copy is made before the old table
// is deleted, so a throwing copy leaves the slot intact.
void CScanSettings::Replace(CLookupTable*& slot, const CLookupTable* table) {
    if (!table || table == slot) return;
    CLookupTable* copy = new CLookupTable(*table);
    delete slot;
    slot = copy;
}
