// Framework core: archive byte format and end-of-file behaviour, run-time classes, files,
// strings and collections.
#include <afxwin.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "FwTestIds.h"

// Run-time classes of the tests (outside the anonymous namespace: their records are global).
class CFwCreatable : public CObject {
    // The DYNCREATE macros give the class a run-time record with a factory, which lets the tests
    // create it through the record or by name.
    DECLARE_DYNCREATE(CFwCreatable)
public:
    int value = 42;
};
IMPLEMENT_DYNCREATE(CFwCreatable, CObject)

class CFwDerived : public CFwCreatable {
    DECLARE_DYNCREATE(CFwDerived)
};
IMPLEMENT_DYNCREATE(CFwDerived, CFwCreatable)

class CFwAbstractish : public CObject {
    // DYNAMIC gives type information but no factory, so CreateObject on this record has nothing to
    // call.
    DECLARE_DYNAMIC(CFwAbstractish)
};
IMPLEMENT_DYNAMIC(CFwAbstractish, CObject)

class CFwThrowing : public CObject {
    DECLARE_DYNCREATE(CFwThrowing)
public:
    // The framework throws a pointer to a CException-derived object here, a different catch type
    // from the standard exception of the next class.
    CFwThrowing() { AfxThrowMemoryException(); }
};
IMPLEMENT_DYNCREATE(CFwThrowing, CObject)

class CFwThrowingStd : public CObject {
    DECLARE_DYNCREATE(CFwThrowingStd)
public:
    CFwThrowingStd() { throw std::bad_alloc(); }
};
IMPLEMENT_DYNCREATE(CFwThrowingStd, CObject)

namespace {

// The process id in the name keeps test programs that run at the same time off each other's files.
std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "z58fw_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// The size check avoids a read through data() of an empty vector, which may be null.
std::vector<BYTE> ReadAll(const std::string& path) {
    CFile f(path.c_str(), CFile::modeRead);
    std::vector<BYTE> v(f.GetLength());
    if (!v.empty()) f.Read(v.data(), (UINT)v.size());
    return v;
}

void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    if (!bytes.empty()) f.Write(bytes.data(), (UINT)bytes.size());
}

// Runs fn against a storing archive on a temporary file and returns the bytes that reached the
// disk. The inner block ends before the read, so the file is closed by then.
template <typename Fn>
std::vector<BYTE> Store(Fn fn) {
    std::string path = TempPath("store.dat");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        fn(ar);
        // Close writes out what is still in the archive's buffer; it has to come while the file is
        // open.
        ar.Close();
    }
    auto bytes = ReadAll(path);
    DeleteFileA(path.c_str());
    return bytes;
}

std::vector<BYTE> Bytes(std::initializer_list<int> l) {
    std::vector<BYTE> v;
    for (int b : l) v.push_back((BYTE)b);
    return v;
}

std::vector<BYTE> StringBytes(std::vector<BYTE> prefix, size_t n, char c) {
    prefix.insert(prefix.end(), n, (BYTE)c);
    return prefix;
}

struct StoreCase {
    const char* what;
    std::function<void(CArchive&)> store;
    std::vector<BYTE> bytes;
};

// Fixes the byte format exactly, low byte first. A string's length takes one byte up to 254, then
// 0xFF and a WORD, then 0xFF, 0xFFFF and a DWORD. The cases sit on both sides of each step: 254
// gives FE, 255 gives FF FF 00, 0xFFFD still fits the WORD form and 0xFFFE already needs the DWORD
// form.
TEST(Archive, BytesOfEveryStoredType) {
    const std::vector<StoreCase> cases = {
        {"BYTE", [](CArchive& ar) { ar << (BYTE)0x12; }, Bytes({0x12})},
        {"bool", [](CArchive& ar) { ar << true; }, Bytes({1})},
        {"WORD", [](CArchive& ar) { ar << (WORD)0x1234; }, Bytes({0x34, 0x12})},
        {"int", [](CArchive& ar) { ar << (int)-2; }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"LONG", [](CArchive& ar) { ar << (LONG)0x01020304; }, Bytes({4, 3, 2, 1})},
        {"DWORD", [](CArchive& ar) { ar << (DWORD)0xA0B0C0D0; }, Bytes({0xD0, 0xC0, 0xB0, 0xA0})},
        {"float", [](CArchive& ar) { ar << 1.5f; }, Bytes({0, 0, 0xC0, 0x3F})},
        {"double", [](CArchive& ar) { ar << 1.0; }, Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"RECT", [](CArchive& ar) { ar << RECT{1, 2, 3, -1}; },
         Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"POINT", [](CArchive& ar) { ar << POINT{7, 8}; }, Bytes({7, 0, 0, 0, 8, 0, 0, 0})},
        {"empty string", [](CArchive& ar) { ar << CString(); }, Bytes({0})},
        {"short string", [](CArchive& ar) { ar << CString("abc"); }, Bytes({3, 'a', 'b', 'c'})},
        {"254 chars", [](CArchive& ar) { ar << CString('x', 254); }, StringBytes(Bytes({0xFE}), 254, 'x')},
        {"255 chars", [](CArchive& ar) { ar << CString('y', 255); }, StringBytes(Bytes({0xFF, 0xFF, 0x00}), 255, 'y')},
        {"0xFFFD chars", [](CArchive& ar) { ar << CString('z', 0xFFFD); }, StringBytes(Bytes({0xFF, 0xFD, 0xFF}), 0xFFFD, 'z')},
        {"0xFFFE chars", [](CArchive& ar) { ar << CString('w', 0xFFFE); },
         StringBytes(Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}), 0xFFFE, 'w')},
        {"sequence", [](CArchive& ar) { ar << (int)1 << 2.0f << CString("k"); },
         Bytes({1, 0, 0, 0, 0, 0, 0, 0x40, 1, 'k'})},
    };
    for (const auto& c : cases) EXPECT_EQ(Store(c.store), c.bytes) << c.what;
}

TEST(Archive, ReadsBackWhatItStored) {
    std::string path = TempPath("roundtrip.dat");
    // 70000 characters need the DWORD length form and are far larger than the 128-byte archive
    // buffer, so the body crosses it many times.
    const CString longText('q', 70000);
    {
        // The archive is declared after the file, so it is destroyed first and can still flush
        // into it at the end of the block.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store, 128);  // small buffer: values straddle refills
        ar << (BYTE)200 << (WORD)65535 << (int)-123456 << (LONG)77 << (DWORD)0xFFFFFFFF << -2.25f << 3.5
           << CString("settings") << longText << CRect(-1, 2, 300, 400) << CPoint(5, -6) << CSize(9, 10) << false;
    }
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load, 128);
    // flag starts as true because the stored value is false; a read that did nothing would then be
    // noticed.
    BYTE b; WORD w; int i; LONG l; DWORD d; float fl; double db; CString s1, s2; RECT r; POINT p; SIZE sz; bool flag = true;
    ar >> b >> w >> i >> l >> d >> fl >> db >> s1 >> s2 >> r >> p >> sz >> flag;
    EXPECT_EQ(b, 200);
    EXPECT_EQ(w, 65535);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(l, 77);
    EXPECT_EQ(d, 0xFFFFFFFFu);
    EXPECT_EQ(fl, -2.25f);
    EXPECT_EQ(db, 3.5);
    EXPECT_EQ(s1, "settings");
    EXPECT_TRUE(s2 == longText);
    EXPECT_TRUE(CRect(r) == CRect(-1, 2, 300, 400));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, -6);
    EXPECT_EQ(sz.cx, 9);
    EXPECT_FALSE(flag);
    ar.Close();
    f.Close();
    DeleteFileA(path.c_str());
}

// One damaged or short file and the read that must run out of data on it.
struct EofCase {
    const char* what;
    std::vector<BYTE> file;
    std::function<void(CArchive&)> read;
};

TEST(Archive, ShortScalarOrStringReadThrowsEndOfFile) {
    // Each file stops inside a value. In "int then DWORD" the int takes four of the five bytes and
    // the DWORD finds only one. In "string WORD length cut" the 0xFF promises a two-byte length,
    // but one byte follows.
    const std::vector<EofCase> cases = {
        {"empty file, BYTE", {}, [](CArchive& ar) { BYTE v; ar >> v; }},
        {"3 bytes, int", Bytes({1, 2, 3}), [](CArchive& ar) { int v; ar >> v; }},
        {"3 bytes, float", Bytes({1, 2, 3}), [](CArchive& ar) { float v; ar >> v; }},
        {"7 bytes, double", Bytes({1, 2, 3, 4, 5, 6, 7}), [](CArchive& ar) { double v; ar >> v; }},
        {"int then DWORD", Bytes({1, 0, 0, 0, 9}), [](CArchive& ar) { int a; DWORD b; ar >> a >> b; }},
        {"string body short", Bytes({5, 'a', 'b'}), [](CArchive& ar) { CString s; ar >> s; }},
        {"string WORD length cut", Bytes({0xFF, 0x10}), [](CArchive& ar) { CString s; ar >> s; }},
        // A damaged huge length must fail at the end of the data, not allocate 4 GB.
        {"string huge length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}), [](CArchive& ar) { CString s; ar >> s; }},
    };
    std::string path = TempPath("eof.dat");
    for (const auto& c : cases) {
        WriteAll(path, c.file);
        CFile f(path.c_str(), CFile::modeRead);
        CArchive ar(&f, CArchive::load);
        // No cause is -1 here, so a read that throws nothing also fails the comparison below.
        int cause = -1;
        try {
            c.read(ar);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            // Framework exceptions are thrown as pointers, and the handler that ends one has to
            // release it with Delete.
            e->Delete();
        }
        EXPECT_EQ(cause, CArchiveException::endOfFile) << c.what;
    }
    DeleteFileA(path.c_str());
}

// Unlike the scalar reads, a RECT takes what is there and does not throw. The 10 bytes fill left
// and top and the low half of right; bottom keeps its starting value of -7.
TEST(Archive, RectReadIsPartialAndSilentAtEndOfFile) {
    std::string path = TempPath("rect.dat");
    WriteAll(path, Bytes({10, 0, 0, 0, 20, 0, 0, 0, 30, 0}));  // 10 of 16 bytes
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    RECT r{-7, -7, -7, -7};
    EXPECT_NO_THROW(ar >> r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    // Only two bytes of right were in the file, so the mask compares just those.
    EXPECT_EQ(r.right & 0xFFFF, 30);
    EXPECT_EQ(r.bottom, -7);
    BYTE more;
    // The short RECT used up the data, so the next scalar read is the one that reports the end of
    // the file.
    EXPECT_THROW(ar >> more, CArchiveException*);
    // Abort detaches the archive from the file without the normal closing work, and comes before
    // the file is closed.
    ar.Abort();
    f.Close();
    DeleteFileA(path.c_str());
}

// The archive was opened for loading, so storing into it must throw with the cause readOnly.
TEST(Archive, WrongDirectionThrows) {
    std::string path = TempPath("dir.dat");
    WriteAll(path, Bytes({1, 2, 3, 4}));
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    int cause = -1;
    try {
        ar << 5;
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::readOnly);
    ar.Abort();
    f.Close();
    DeleteFileA(path.c_str());
}

// ---------------------------------------------------------------------------------------------
TEST(RuntimeClass, CreatesByRecordAndByName) {
    // The object is made from the record alone. Its own class, its base classes and an unrelated
    // class are then checked, and value == 42 shows that the constructor chain really ran.
    CRuntimeClass* rc = RUNTIME_CLASS(CFwDerived);
    EXPECT_STREQ(rc->m_lpszClassName, "CFwDerived");
    CObject* o = rc->CreateObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetRuntimeClass(), rc);
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CFwCreatable)));
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CFwAbstractish)));
    EXPECT_EQ(static_cast<CFwCreatable*>(o)->value, 42);
    delete o;

    // The lookup by name must give the very same record that the macro gives, so records can be
    // compared by address.
    EXPECT_EQ(CRuntimeClass::FromName("CFwCreatable"), RUNTIME_CLASS(CFwCreatable));
    CObject* byName = CRuntimeClass::CreateObject("CFwCreatable");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetRuntimeClass(), RUNTIME_CLASS(CFwCreatable));
    delete byName;
    EXPECT_TRUE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)));
}

TEST(RuntimeClass, FailedCreationGivesNull) {
    // Creation reports failure by returning null, whatever the reason: no factory, a constructor
    // that throws, or an unknown or null name. No exception may reach the caller.
    EXPECT_EQ(RUNTIME_CLASS(CFwAbstractish)->CreateObject(), nullptr);  // not creatable
    EXPECT_EQ(RUNTIME_CLASS(CFwThrowing)->CreateObject(), nullptr);     // framework exception
    EXPECT_EQ(RUNTIME_CLASS(CFwThrowingStd)->CreateObject(), nullptr);  // any other exception
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
TEST(File, OpenModesAndErrors) {
    std::string path = TempPath("modes.dat");
    DeleteFileA(path.c_str());
    CFile f;
    CFileException err;
    // Open returns FALSE and fills err, while the constructor below throws for the same missing
    // file. Both paths must give the same cause.
    EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead, &err));
    EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(err.m_strFileName, path);

    int cause = -1;
    try {
        CFile missing(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
    } catch (CFileException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::fileNotFound);

    WriteAll(path, Bytes({1, 2, 3}));
    {
        // modeNoTruncate makes modeCreate keep an existing file, so the three bytes are still
        // there and the fourth is appended after SeekToEnd.
        CFile keep(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(keep.GetLength(), 3u);
        keep.SeekToEnd();
        BYTE four = 4;
        keep.Write(&four, 1);
    }
    EXPECT_EQ(ReadAll(path), Bytes({1, 2, 3, 4}));
    {
        // Without modeNoTruncate the same create flag empties the file, which also sets up the
        // read at end of file below.
        CFile trunc(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(trunc.GetLength(), 0u);
    }
    {
        CFile r(path.c_str(), CFile::modeRead);
        BYTE b;
        EXPECT_EQ(r.Read(&b, 1), 0u);  // end of file is not an error for Read
        EXPECT_THROW(r.Write(&b, 1), CFileException*);
    }
    DeleteFileA(path.c_str());
    EXPECT_FALSE(f.Open("", CFile::modeRead, &err));
}

TEST(FileFind, FindsFilesOfAPattern) {
    std::string a = TempPath("find_a.tif"), b = TempPath("find_b.tif");
    WriteAll(a, Bytes({1}));
    WriteAll(b, Bytes({1, 2}));
    CFileFind finder;
    std::string pattern = TempPath("find_*.tif");
    // FindFile only says whether there is a first match; FindNextFile must be called before the
    // match can be queried.
    BOOL more = finder.FindFile(pattern.c_str());
    int count = 0;
    while (more) {
        // The result tells whether another match follows the one just loaded. With two files it is
        // TRUE, then FALSE, so the body has to handle the current file even after FALSE.
        more = finder.FindNextFile();
        ++count;
        EXPECT_EQ(finder.GetFilePath().Left(finder.GetRoot().GetLength()), finder.GetRoot());
        EXPECT_FALSE(finder.IsDirectory());
    }
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(finder.FindFile(TempPath("none_*.xyz").c_str()));
    DeleteFileA(a.c_str());
    DeleteFileA(b.c_str());
}

// ---------------------------------------------------------------------------------------------
TEST(String, EditingAndSearching) {
    CString s;
    s.Format("%s-%03d-%.2f", "scan", 7, 1.5);
    EXPECT_EQ(s, "scan-007-1.50");
    CString name = "Preview", msg;
    msg.Format("%s.bmp %c%u", name, 'x', 5u);  // a CString argument formats as its text
    EXPECT_EQ(msg, "Preview.bmp x5");
    msg.AppendFormat(" %s", name.Left(3));
    EXPECT_EQ(msg, "Preview.bmp x5 Pre");
    EXPECT_EQ(s.Left(4), "scan");
    EXPECT_EQ(s.Left(100), s);
    // Counts outside the text are clamped: too large gives the whole string, negative gives an
    // empty one.
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(4), "1.50");
    EXPECT_EQ(s.Mid(5, 3), "007");
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.ReverseFind('-'), 8);
    EXPECT_EQ(s.ReverseFind('#'), -1);
    EXPECT_EQ(s.Find("007"), 5);
    CString path = "C:\\dir\\file.dat";
    // The + 1 keeps the backslash. With no backslash ReverseFind gives -1, so the same expression
    // would give an empty directory.
    EXPECT_EQ(path.Left(path.ReverseFind('\\') + 1), "C:\\dir\\");
    CString t = "  value \t\r\n";
    // The trims change t itself, so the second one starts from the text that the first one left.
    EXPECT_EQ(t.TrimRight(), "  value");
    EXPECT_EQ(t.TrimLeft(), "value");
    EXPECT_EQ(CString("a") + "b" + CString("c") + 'd', "abcd");
    // GetBuffer hands out writable room for 64 characters. ReleaseBuffer must follow the direct
    // write, since it measures the text again up to its terminator; here the length becomes 3.
    LPSTR buf = s.GetBuffer(64);
    strcpy(buf, "raw");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
}

TEST(String, LoadsFromTheModuleStringTable) {
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_FW_HELLO));
    EXPECT_EQ(s, "Hello from the test");
    // A failed load must also clear the string, or the text of the earlier load would still be
    // there.
    EXPECT_FALSE(s.LoadString(9999));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(FileDialog, FilterAndNameParts) {
    CFileDialog dlg(FALSE, "isd", "C:\\dir\\scan.isd", OFN_HIDEREADONLY, "Scan settings (*.isd)|*.isd|All files|*.*||");
    // Each bar of the filter becomes a NUL. sizeof also counts the literal's own terminator, so
    // the comparison covers the end of the list, which a string comparison would not reach.
    const char expected[] = "Scan settings (*.isd)\0*.isd\0All files\0*.*\0\0";
    ASSERT_NE(dlg.m_ofn.lpstrFilter, nullptr);
    EXPECT_EQ(memcmp(dlg.m_ofn.lpstrFilter, expected, sizeof expected), 0);
    EXPECT_STREQ(dlg.m_ofn.lpstrDefExt, "isd");
    EXPECT_EQ(dlg.GetPathName(), "C:\\dir\\scan.isd");
    EXPECT_EQ(dlg.GetFileName(), "scan.isd");
    EXPECT_EQ(dlg.GetFileExt(), "isd");
    EXPECT_EQ(dlg.GetFileTitle(), "scan");
    EXPECT_EQ(dlg.GetFolderPath(), "C:\\dir");
}

// ---------------------------------------------------------------------------------------------
TEST(Collections, WordMapArrayAndList) {
    CMapWordToPtr map(10);
    int a = 1, b = 2, c = 3;
    map.SetAt(30, &c);
    map[10] = &a;
    map.SetAt(20, &b);
    // Setting an existing key changes its value and adds no entry, so the count below stays at 3.
    map.SetAt(10, &b);  // replaces
    void* v = nullptr;
    EXPECT_TRUE(map.Lookup(10, v));
    EXPECT_EQ(v, &b);
    EXPECT_FALSE(map.Lookup(11, v));
    EXPECT_EQ(map.GetCount(), 3);
    std::vector<WORD> keys;
    // GetNextAssoc moves pos on and makes it null after the last entry. The keys went in as 30,
    // 10, 20 but are expected back in ascending order.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        WORD k;
        map.GetNextAssoc(pos, k, v);
        keys.push_back(k);
    }
    EXPECT_EQ(keys, (std::vector<WORD>{10, 20, 30}));
    EXPECT_TRUE(map.RemoveKey(20));
    EXPECT_FALSE(map.RemoveKey(20));

    CPtrArray arr;
    arr.Add(&a);
    arr.Add(&c);
    arr.InsertAt(1, &b);
    EXPECT_EQ(arr.GetSize(), 3);
    EXPECT_EQ(arr[1], &b);
    arr.RemoveAt(0);
    EXPECT_EQ(arr.GetAt(0), &b);
    // The array holds two items here. Setting index 4 grows it to five and fills the skipped slots
    // 2 and 3 with null.
    arr.SetAtGrow(4, &a);
    EXPECT_EQ(arr.GetSize(), 5);
    EXPECT_EQ(arr[3], nullptr);

    CPtrList list;
    list.AddTail(&b);
    list.AddHead(&a);
    // The returned position names the new node, and Find must give the same one for that value.
    POSITION pc = list.AddTail(&c);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Find(&c), pc);
    list.RemoveAt(list.Find(&b));
    std::vector<void*> items;
    // GetNext returns the current item and then advances pos, so the loop ends after the tail.
    for (POSITION pos = list.GetHeadPosition(); pos;) items.push_back(list.GetNext(pos));
    EXPECT_EQ(items, (std::vector<void*>{&a, &c}));
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &c);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.FindIndex(0), nullptr);
}

}  // namespace
