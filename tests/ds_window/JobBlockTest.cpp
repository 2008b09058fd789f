// The stored forms of a job record: sizes, field order and the round trip through a file.
#include <gtest/gtest.h>

#include <afx.h>

#include <string.h>

#include <vector>

#include "JobBlock.h"

namespace {

// A record whose stored fields all differ, so that a field in the wrong place shows.
JobRecord Distinct() {
    JobRecord r;
    r.source = 1;
    r.colourModeIndex = 2;
    r.bitsPerPixel = 24;
    r.resolutionIndex[0] = 4;
    r.resolutionIndex[1] = 5;
    r.scanSizeIndex = 2;
    r.customResolution = 777;
    r.descreen = 3;
    r.autoCrop = 1;
    r.curvesModified = 1;
    r.anyModified = 1;
    // Each curve entry encodes its channel in the thousands and its index in the rest, so entry 7
    // of channel 2 is 2007 and a swapped channel or index shows.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i) r.curves[c][i] = 1000 * c + i;
    for (int c = 0; c < 4; ++c) {
        // Tens tell the field and the last digit the channel: 52 can only be levelOutBlack of
        // channel 2.
        r.curvePoint1[c] = {10 + c, 20 + c};
        r.curvePoint2[c] = {30 + c, 40 + c};
        r.levelOutBlack[c] = 50 + c;
        r.levelOutWhite[c] = 60 + c;
        r.levelInBlack[c] = 70 + c;
        r.levelInWhite[c] = 80 + c;
        r.hsbBrightness[c] = 90 + c;
        r.hue[c] = 100 + c;
        r.saturation[c] = 110 + c;
        r.brightness[c] = 120 + c;
        r.contrast[c] = 130 + c;
        r.gamma[c] = 1.5f + c;
        r.levelGamma[c] = 0.5f + c;
    }
    r.threshold = 99;
    for (int i = 0; i < 4; ++i) r.reserved1100[i] = 0x5000 + i;
    r.sharpness = 2;
    r.rotation = 3;  // not stored
    return r;
}

// Writes the record through a storing archive into a temporary file, then reads that file back as
// raw 32-bit words, without ReadJobBlock, so the layout is checked independently of the reader. If
// the file can't be opened the result is empty, which the callers' size assertions catch.
std::vector<int32_t> Stored(const JobRecord& record, JobBlockForm form, const char* name) {
    std::vector<int32_t> words;
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    strcat(path, name);
    {
        CFile file;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return words;
        CArchive ar(&file, CArchive::store);
        WriteJobBlock(ar, record, form);
        // Closing the archive flushes its buffer into the file. The block's end then closes the
        // file itself, before it is opened again for reading.
        ar.Close();
    }
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return words;
    words.resize(static_cast<size_t>(file.GetLength()) / 4);
    file.Read(words.data(), static_cast<UINT>(words.size() * 4));
    file.Close();
    DeleteFileA(path);
    return words;
}

float AsFloat(int32_t w) {
    float f;
    // Copying the bytes reinterprets the stored word as a float; a cast would convert its integer
    // value instead.
    memcpy(&f, &w, 4);
    return f;
}

TEST(JobBlock, LongAndShortFormsHoldTheirFieldsInOrder) {
    const JobRecord r = Distinct();
    const std::vector<int32_t> longForm = Stored(r, JobBlockForm::Long, "z58-job-long.bin");
    const std::vector<int32_t> shortForm = Stored(r, JobBlockForm::Short, "z58-job-short.bin");
    // Long form in words: 11 head, 4 x 256 curve entries, 4 x 15 channel values, threshold, 4
    // reserved, sharpness = 1101, or 4404 bytes. The short form lacks the scan-size index and the
    // reserved words: 1096 words, 4384 bytes. These must be assertions that stop the test, because
    // the iterator ranges below rely on the sizes.
    ASSERT_EQ(longForm.size() * 4, 4404u);
    ASSERT_EQ(shortForm.size() * 4, 4384u);
    // The head: the short form has no scan-size index.
    EXPECT_EQ(std::vector<int32_t>(longForm.begin(), longForm.begin() + 11),
              (std::vector<int32_t>{1, 2, 24, 4, 5, 2, 777, 3, 1, 1, 1}));
    EXPECT_EQ(std::vector<int32_t>(shortForm.begin(), shortForm.begin() + 10),
              (std::vector<int32_t>{1, 2, 24, 4, 5, 777, 3, 1, 1, 1}));
    // The curves in groups of four: entry i of RGB, red, green, blue.
    EXPECT_EQ(std::vector<int32_t>(longForm.begin() + 11 + 4 * 7, longForm.begin() + 11 + 4 * 8),
              (std::vector<int32_t>{7, 1007, 2007, 3007}));
    // Channel 2's 60 bytes after the curves.
    const size_t ch2 = 11 + 1024 + 2 * 15;
    // Thirteen integers come first, then the two floats, gamma before levelGamma.
    EXPECT_EQ(std::vector<int32_t>(longForm.begin() + ch2, longForm.begin() + ch2 + 13),
              (std::vector<int32_t>{12, 22, 32, 42, 52, 62, 72, 82, 92, 102, 112, 122, 132}));
    EXPECT_FLOAT_EQ(AsFloat(longForm[ch2 + 13]), 3.5f);
    EXPECT_FLOAT_EQ(AsFloat(longForm[ch2 + 14]), 2.5f);
    // The tail: threshold, the reserved words (long form only), sharpness.
    EXPECT_EQ(std::vector<int32_t>(longForm.end() - 6, longForm.end()),
              (std::vector<int32_t>{99, 0x5000, 0x5001, 0x5002, 0x5003, 2}));
    EXPECT_EQ(std::vector<int32_t>(shortForm.end() - 2, shortForm.end()), (std::vector<int32_t>{99, 2}));
}

TEST(JobBlock, ReadingBackRestoresTheStoredFieldsOnly) {
    const JobRecord r = Distinct();
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    strcat(path, "z58-job-roundtrip.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        WriteJobBlock(ar, r, JobBlockForm::Long);
        ar.Close();
    }
    JobRecord back;
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        ReadJobBlock(ar, back, JobBlockForm::Long);
    }
    JobRecord expected = r;
    // The stored form carries no rotation, so the 3 set in the source record must not come back.
    expected.rotation = 0;
    // The comparison covers the whole object bytewise, so a field added to JobRecord but not
    // stored will fail here unless its value matches the default.
    EXPECT_EQ(memcmp(&back, &expected, sizeof back), 0);
    // A block cut short ends with the archive's end-of-file exception.
    {
        CFile file;
        // modeCreate truncates the round-trip file, leaving just one word where the short form
        // needs 1096.
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        file.Write("\\1\\0\\0\\0", 4);
    }
    bool threw = false;
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        try {
            // The archive lives inside the try block, so unwinding destroys it before the file it
            // refers to.
            CArchive ar(&file, CArchive::load);
            ReadJobBlock(ar, back, JobBlockForm::Short);
        } catch (CArchiveException* e) {
            threw = true;
            // MFC throws exceptions by pointer, and the handler that ends one has to release it
            // with Delete.
            e->Delete();
        }
    }
    EXPECT_TRUE(threw);
    DeleteFileA(path);
}

}  // namespace
