// Map from the 16-bit DAT to its handler.
#pragma once
#include <unordered_map>

#include "twain.h"

class CTripletHandler;

// Holds plain pointers and never deletes them, so each handler must outlive its entry here.
// Setting a DAT again replaces its handler.
class CHandlerMap {
public:
    CHandlerMap() { m_map.reserve(10); }
    void Set(TW_UINT16 dat, CTripletHandler* handler) { m_map[dat] = handler; }
    // Looking up with find adds no empty entry for an unknown DAT.
    CTripletHandler* Find(TW_UINT16 dat) const {
        auto it = m_map.find(dat);
        return it == m_map.end() ? nullptr : it->second;
    }
    std::size_t Size() const { return m_map.size(); }

private:
    std::unordered_map<TW_UINT16, CTripletHandler*> m_map;
};
