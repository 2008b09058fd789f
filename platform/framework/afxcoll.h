// Collections: word-to-pointer map, pointer array and pointer list.
#pragma once
#include "afx.h"
#include <map>
#include <vector>

// Declares three containers of untyped pointers that share an MFC-like interface with run-time
// class information. The map and the array forward to a standard container, and the list links
// nodes of its own. Iteration over map and list goes through a POSITION taken from a start method
// and advanced by the Get calls until it is null. Removing an entry or destroying a container
// leaves the pointed-to objects alone, so their lifetime is up to the caller.
class CMapWordToPtr : public CObject {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(int nBlockSize = 10) {}
    int GetCount() const { return (int)m_map.size(); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }
    BOOL Lookup(WORD key, void*& rValue) const;
    // A missing key is inserted with a null value, so even a read through this operator can grow
    // the map. Lookup tests for a key without adding it.
    void*& operator[](WORD key) { return m_map[key]; }
    void SetAt(WORD key, void* newValue) { m_map[key] = newValue; }
    BOOL RemoveKey(WORD key) { return m_map.erase(key) != 0; }
    void RemoveAll() { m_map.clear(); }
    // Iteration in key order; removing entries while iterating is not allowed.
    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& rNextPosition, WORD& rKey, void*& rValue) const;

private:
    std::map<WORD, void*> m_map;
};

class CPtrArray : public CObject {
    DECLARE_DYNAMIC(CPtrArray)
public:
    CPtrArray() = default;
    INT_PTR GetSize() const { return (INT_PTR)m_v.size(); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_v.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // Zero or a negative size empties the array. Growing fills the new slots with null, and
    // shrinking drops pointers from the end.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) { m_v.resize(nNewSize > 0 ? (size_t)nNewSize : 0, nullptr); }
    void FreeExtra() { m_v.shrink_to_fit(); }
    void RemoveAll() { m_v.clear(); }
    // Access is checked by at(), which throws std::out_of_range. A negative index becomes a huge
    // size_t and fails the same way.
    void* GetAt(INT_PTR i) const { return m_v.at((size_t)i); }
    void SetAt(INT_PTR i, void* p) { m_v.at((size_t)i) = p; }
    void*& ElementAt(INT_PTR i) { return m_v.at((size_t)i); }
    const void** GetData() const { return (const void**)m_v.data(); }
    // The pointer is valid only until the array reallocates, for example in Add or SetSize.
    void** GetData() { return m_v.data(); }
    // Grows the array as needed.
    void SetAtGrow(INT_PTR i, void* p);
    // Returns the index of the new element: the first Add on an empty array gives 0.
    INT_PTR Add(void* p) { m_v.push_back(p); return GetSize() - 1; }
    INT_PTR Append(const CPtrArray& src);
    void Copy(const CPtrArray& src) { m_v = src.m_v; }
    void InsertAt(INT_PTR i, void* p, INT_PTR nCount = 1);
    void RemoveAt(INT_PTR i, INT_PTR nCount = 1);
    void* operator[](INT_PTR i) const { return GetAt(i); }
    void*& operator[](INT_PTR i) { return ElementAt(i); }

private:
    std::vector<void*> m_v;
};

class CPtrList : public CObject {
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) {}
    // Frees the nodes only, not what their data pointers refer to.
    ~CPtrList() override { RemoveAll(); }
    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    void*& GetHead();
    void* GetHead() const;
    void*& GetTail();
    void* GetTail() const;
    void* RemoveHead();
    void* RemoveTail();
    POSITION AddHead(void* p);
    POSITION AddTail(void* p);
    void AddTail(CPtrList* pNewList);
    void RemoveAll();
    POSITION GetHeadPosition() const { return (POSITION)m_head; }
    POSITION GetTailPosition() const { return (POSITION)m_tail; }
    void*& GetNext(POSITION& rPosition);
    void* GetNext(POSITION& rPosition) const;
    void*& GetPrev(POSITION& rPosition);
    void* GetPrev(POSITION& rPosition) const;
    void*& GetAt(POSITION position);
    void* GetAt(POSITION position) const;
    void SetAt(POSITION pos, void* p);
    void RemoveAt(POSITION position);
    POSITION InsertBefore(POSITION position, void* p);
    POSITION InsertAfter(POSITION position, void* p);
    POSITION Find(void* searchValue, POSITION startAfter = nullptr) const;
    POSITION FindIndex(INT_PTR nIndex) const;

private:
    // A POSITION handed to callers is the address of one of these nodes. It stays valid while
    // other nodes come and go, and ends with its own node.
    struct Node {
        Node* next;
        Node* prev;
        void* data;
    };
    // Head and tail are both null exactly when the list is empty. The head has no prev and the
    // tail has no next.
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    // Kept by hand on each insertion and removal, so GetCount need not walk the list, and
    // FindIndex relies on it for its bounds.
    INT_PTR m_count = 0;
};
