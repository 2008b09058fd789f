// Collections.
#include "afxcoll.h"
#include <algorithm>

// Implements a word-keyed map, a growable pointer array and a doubly linked pointer list. The map
// and the array lean on standard containers, while the list manages its own nodes and keeps head,
// tail and count in step on each insertion and removal. A POSITION is an opaque cursor: an encoded
// key for the map, a node address for the list, and null for the end in both. The containers store
// bare pointers and do not delete the objects these point to.
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)

BOOL CMapWordToPtr::Lookup(WORD key, void*& rValue) const {
    // rValue is written only on a hit, so after FALSE the caller still has its old value.
    auto it = m_map.find(key);
    if (it == m_map.end()) return FALSE;
    rValue = it->second;
    return TRUE;
}

// A position is the next key plus one (0 means the end).
POSITION CMapWordToPtr::GetStartPosition() const {
    // The added one keeps key 0 apart from the end marker: key 0 becomes position 1. The sum is
    // unsigned int, so key 0xFFFF becomes 0x10000 and does not wrap to 0.
    return m_map.empty() ? nullptr : (POSITION)(UINT_PTR)(m_map.begin()->first + 1u);
}

void CMapWordToPtr::GetNextAssoc(POSITION& rNextPosition, WORD& rKey, void*& rValue) const {
    auto it = m_map.find((WORD)((UINT_PTR)rNextPosition - 1));
    // The null test is needed besides the lookup: a null position minus one, cut to a WORD, is
    // 0xFFFF, which may be a real key.
    if (!rNextPosition || it == m_map.end()) {
        rNextPosition = nullptr;
        return;
    }
    rKey = it->first;
    rValue = it->second;
    ++it;
    // The cursor holds the key of the following entry, not an iterator. With keys 3 and 7, the
    // call that returns 3 leaves 8, and the next one leaves null.
    rNextPosition = it == m_map.end() ? nullptr : (POSITION)(UINT_PTR)(it->first + 1u);
}

// Fills any gap with null. Setting index 5 in an array of 2 makes its size 6, with slots 2 to 4
// null. A negative index is ignored.
void CPtrArray::SetAtGrow(INT_PTR i, void* p) {
    if (i < 0) return;
    if ((size_t)i >= m_v.size()) m_v.resize((size_t)i + 1, nullptr);
    m_v[(size_t)i] = p;
}

// Returns the index of the first appended element, which is the size before the call.
INT_PTR CPtrArray::Append(const CPtrArray& src) {
    INT_PTR at = GetSize();
    m_v.insert(m_v.end(), src.m_v.begin(), src.m_v.end());
    return at;
}

void CPtrArray::InsertAt(INT_PTR i, void* p, INT_PTR nCount) {
    if (i < 0 || nCount <= 0) return;
    // An index past the end first pads with nulls: size 2, i = 4 and nCount = 2 give null slots 2
    // and 3, then the new items at 4 and 5.
    if ((size_t)i > m_v.size()) m_v.resize((size_t)i, nullptr);
    m_v.insert(m_v.begin() + i, (size_t)nCount, p);
}

void CPtrArray::RemoveAt(INT_PTR i, INT_PTR nCount) {
    if (i < 0 || nCount <= 0 || (size_t)i >= m_v.size()) return;
    // The end is cut to the array size, so removing 10 items from index 3 of 5 removes two.
    size_t end = std::min(m_v.size(), (size_t)(i + nCount));
    m_v.erase(m_v.begin() + i, m_v.begin() + (ptrdiff_t)end);
}

// ---------------------------------------------------------------------------------------------
void*& CPtrList::GetHead() { return m_head->data; }
// The const getters return null for an empty list. The reference versions have no such value to
// return and need a non-empty list.
void* CPtrList::GetHead() const { return m_head ? m_head->data : nullptr; }
void*& CPtrList::GetTail() { return m_tail->data; }
void* CPtrList::GetTail() const { return m_tail ? m_tail->data : nullptr; }

void* CPtrList::RemoveHead() {
    if (!m_head) return nullptr;
    // The value is read before RemoveAt, which deletes the node that holds it.
    void* p = m_head->data;
    RemoveAt((POSITION)m_head);
    return p;
}

void* CPtrList::RemoveTail() {
    if (!m_tail) return nullptr;
    void* p = m_tail->data;
    RemoveAt((POSITION)m_tail);
    return p;
}

POSITION CPtrList::AddHead(void* p) {
    Node* n = new Node{m_head, nullptr, p};
    // In an empty list the new node is also the tail.
    if (m_head) m_head->prev = n; else m_tail = n;
    m_head = n;
    ++m_count;
    return (POSITION)n;
}

POSITION CPtrList::AddTail(void* p) {
    Node* n = new Node{nullptr, m_tail, p};
    if (m_tail) m_tail->next = n; else m_head = n;
    m_tail = n;
    ++m_count;
    return (POSITION)n;
}

// Copies the pointers into new nodes, so the source list keeps its own nodes and stays as it was.
void CPtrList::AddTail(CPtrList* pNewList) {
    for (Node* n = pNewList->m_head; n; n = n->next) AddTail(n->data);
}

void CPtrList::RemoveAll() {
    for (Node* n = m_head; n;) {
        // The link is saved first because it is gone once the node is deleted.
        Node* next = n->next;
        delete n;
        n = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

// Returns the item at the position and then moves the position on, to null after the last item.
// Loop while the position is non-null, as null must not be passed in. The reference points into
// the node and is valid until that node is removed.
void*& CPtrList::GetNext(POSITION& rPosition) {
    Node* n = (Node*)rPosition;
    rPosition = (POSITION)n->next;
    return n->data;
}

void* CPtrList::GetNext(POSITION& rPosition) const {
    Node* n = (Node*)rPosition;
    rPosition = (POSITION)n->next;
    return n->data;
}

void*& CPtrList::GetPrev(POSITION& rPosition) {
    Node* n = (Node*)rPosition;
    rPosition = (POSITION)n->prev;
    return n->data;
}

void* CPtrList::GetPrev(POSITION& rPosition) const {
    Node* n = (Node*)rPosition;
    rPosition = (POSITION)n->prev;
    return n->data;
}

void*& CPtrList::GetAt(POSITION position) { return ((Node*)position)->data; }
void* CPtrList::GetAt(POSITION position) const { return ((Node*)position)->data; }
void CPtrList::SetAt(POSITION pos, void* p) { ((Node*)pos)->data = p; }

void CPtrList::RemoveAt(POSITION position) {
    Node* n = (Node*)position;
    if (!n) return;
    // A missing neighbour means the node was at that end, so head or tail takes over the link.
    // Both sides are joined before the delete. The removed position is invalid afterwards, so a
    // loop must call GetNext before removing.
    if (n->prev) n->prev->next = n->next; else m_head = n->next;
    if (n->next) n->next->prev = n->prev; else m_tail = n->prev;
    delete n;
    --m_count;
}

POSITION CPtrList::InsertBefore(POSITION position, void* p) {
    Node* at = (Node*)position;
    // Null and the head both go to AddHead, which guarantees a non-null at->prev below.
    if (!at || at == m_head) return AddHead(p);
    Node* n = new Node{at, at->prev, p};
    // This must come before at->prev is overwritten, since it reaches the old neighbour through
    // it.
    at->prev->next = n;
    at->prev = n;
    ++m_count;
    return (POSITION)n;
}

POSITION CPtrList::InsertAfter(POSITION position, void* p) {
    Node* at = (Node*)position;
    if (!at || at == m_tail) return AddTail(p);
    Node* n = new Node{at->next, at, p};
    at->next->prev = n;
    at->next = n;
    ++m_count;
    return (POSITION)n;
}

POSITION CPtrList::Find(void* searchValue, POSITION startAfter) const {
    // The search begins after startAfter, so passing the last result back in finds the next
    // duplicate.
    Node* n = startAfter ? ((Node*)startAfter)->next : m_head;
    for (; n; n = n->next)
        if (n->data == searchValue) return (POSITION)n;
    return nullptr;
}

POSITION CPtrList::FindIndex(INT_PTR nIndex) const {
    // Bounds are checked against the count, so the walk below cannot run off the list. It takes
    // nIndex steps from the head.
    if (nIndex < 0 || nIndex >= m_count) return nullptr;
    Node* n = m_head;
    while (nIndex-- > 0) n = n->next;
    return (POSITION)n;
}
