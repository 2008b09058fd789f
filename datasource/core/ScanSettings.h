// One scan's settings as the window prepares them, with each frame's red, green, blue and master
// tone tables. Owns its 37 tables.
#pragma once
#include <stdint.h>

class CLookupTable;

class CScanSettings {
public:
    // Size of the per-frame arrays. F clamps to it, so changing it moves the clamp, the table
    // count and the object size together.
    static constexpr int kFrames = 8;

    CScanSettings();
    // The destructor deletes raw table pointers, so a member-wise copy would free each table
    // twice.
    CScanSettings(const CScanSettings&) = delete;
    CScanSettings& operator=(const CScanSettings&) = delete;
    virtual ~CScanSettings();

    uint8_t GetMode() const { return m_mode; }
    void SetMode(uint8_t v) { m_mode = v; }
    uint8_t GetBitsPerPixel() const { return m_bits; }
    void SetBitsPerPixel(uint8_t v) { m_bits = v; }
    uint16_t GetXResolution() const { return m_xResolution; }
    void SetXResolution(uint16_t v) { m_xResolution = v; }
    uint16_t GetYResolution() const { return m_yResolution; }
    void SetYResolution(uint16_t v) { m_yResolution = v; }
    float GetAreaLeft() const { return m_area[0]; }
    float GetAreaTop() const { return m_area[1]; }
    float GetAreaRight() const { return m_area[2]; }
    float GetAreaBottom() const { return m_area[3]; }
    void SetAreaLeft(float v) { m_area[0] = v; }
    void SetAreaTop(float v) { m_area[1] = v; }
    void SetAreaRight(float v) { m_area[2] = v; }
    void SetAreaBottom(float v) { m_area[3] = v; }
    int32_t GetSharpness() const { return m_sharpness; }
    void SetSharpness(int32_t v) { m_sharpness = v; }
    int32_t GetDescreen() const { return m_descreen; }
    void SetDescreen(int32_t v) { m_descreen = v; }
    // The paper-size index (0 A4, 1 B5, 2 Letter); only stored.
    void SetPaperSize(int32_t v) { m_paperSize = v; }
    int32_t GetCurvesFlag() const { return m_curvesFlag; }
    void SetCurvesFlag(int32_t v) { m_curvesFlag = v; }
    int32_t GetPreviewFlag() const { return m_previewFlag; }
    void SetPreviewFlag(int32_t v) { m_previewFlag = v; }
    int32_t GetSpareFlag() const { return m_spareFlag; }
    void SetSpareFlag(int32_t v) { m_spareFlag = v; }
    // Unlike the frame accessors, a bad index is not clamped but reads as 0: index 2 gives 128 at
    // first, index 4 gives 0.
    int32_t GetSpareValue(int i) const { return (i >= 0 && i < 4) ? m_spareValues[i] : 0; }

    // Frame i is clamped to 0..7.
    uint8_t GetJobMode(int i) const { return m_jobMode[F(i)]; }
    void SetJobMode(int i, uint8_t v) { m_jobMode[F(i)] = v; }
    uint8_t GetJobBitsPerPixel(int i) const { return m_jobBits[F(i)]; }
    void SetJobBitsPerPixel(int i, uint8_t v) { m_jobBits[F(i)] = v; }
    uint16_t GetJobXResolution(int i) const { return m_jobXResolution[F(i)]; }
    void SetJobXResolution(int i, uint16_t v) { m_jobXResolution[F(i)] = v; }
    uint16_t GetJobYResolution(int i) const { return m_jobYResolution[F(i)]; }
    void SetJobYResolution(int i, uint16_t v) { m_jobYResolution[F(i)] = v; }
    int32_t GetJobDescreen(int i) const { return m_jobDescreen[F(i)]; }
    void SetJobDescreen(int i, int32_t v) { m_jobDescreen[F(i)] = v; }
    int32_t GetJobSharpness(int i) const { return m_jobSharpness[F(i)]; }
    void SetJobSharpness(int i, int32_t v) { m_jobSharpness[F(i)] = v; }
    int32_t GetJobCurvesFlag(int i) const { return m_jobCurvesFlag[F(i)]; }
    void SetJobCurvesFlag(int i, int32_t v) { m_jobCurvesFlag[F(i)] = v; }
    int32_t GetJobAdjustFlag(int i) const { return m_jobAdjustFlag[F(i)]; }
    void SetJobAdjustFlag(int i, int32_t v) { m_jobAdjustFlag[F(i)] = v; }

    // The edges come as left, right, top, bottom, while Frame is ordered top, left, right, bottom.
    // Width and height are stored as given and not derived from the edges, so right minus left
    // need not equal width.
    void SetJobArea(int i, float width, float height, float left, float right, float top, float bottom);
    // Fills frame i's rectangle {top, left, right, bottom} from the edge arrays and returns it.
    struct Frame {
        float top, left, right, bottom;
    };
    // Call SetJobArea for the frame first; until then the edges are zero and so is the result. The
    // stored rectangle changes only here, not when the edges do.
    Frame BuildJobFrame(int i);

    // The getters lend a pointer the settings still own. Replacing that frame's table deletes the
    // old one, so a pointer fetched earlier must not be used afterwards.
    CLookupTable* GetJobLutR(int i) const { return m_red[F(i)]; }
    CLookupTable* GetJobLutG(int i) const { return m_green[F(i)]; }
    CLookupTable* GetJobLutB(int i) const { return m_blue[F(i)]; }
    CLookupTable* GetJobLutMaster(int i) const { return m_master[F(i)]; }
    // Replace frame i's table by a copy of the given one (same depth).
    void SetJobLutR(const CLookupTable* table, int i) { Replace(m_red[F(i)], table); }
    void SetJobLutG(const CLookupTable* table, int i) { Replace(m_green[F(i)], table); }
    void SetJobLutB(const CLookupTable* table, int i) { Replace(m_blue[F(i)], table); }
    void SetJobLutMaster(const CLookupTable* table, int i) { Replace(m_master[F(i)], table); }

private:
    // Brings a frame index into range instead of rejecting it: -1 becomes 0 and 8 becomes 7, so a
    // wrong index silently reaches the first or last frame.
    static int F(int i) { return i < 0 ? 0 : i >= kFrames ? kFrames - 1 : i; }
    static void Replace(CLookupTable*& slot, const CLookupTable* table);

    uint32_t m_reserved0 = 0;
    uint8_t m_reserved1[2] = {0, 0};
    uint8_t m_mode = 2;
    uint8_t m_reserved2 = 1;
    uint8_t m_bits = 8;
    uint16_t m_xResolution = 75;
    uint16_t m_yResolution = 75;
    uint8_t m_reserved3 = 0;
    // The table pointers have no initializers here; the constructor fills every one of them.
    CLookupTable* m_extra;
    CLookupTable* m_red[kFrames];
    CLookupTable* m_green[kFrames];
    CLookupTable* m_blue[kFrames];
    CLookupTable* m_master[kFrames];
    CLookupTable* m_further[4];
    float m_area[4] = {0.0f, 0.0f, 8.5f, 11.69f};  // left, top, right, bottom
    int32_t m_reserved4 = 128;
    double m_scale = 1.0;
    float m_jobWidth[kFrames] = {}, m_jobHeight[kFrames] = {}, m_jobLeft[kFrames] = {}, m_jobTop[kFrames] = {},
          m_jobRight[kFrames] = {}, m_jobBottom[kFrames] = {};
    Frame m_jobFrame[kFrames] = {};
    // Per-frame settings start at 0, not at the whole-scan defaults of mode 2, 8 bits and
    // resolution 75, so each frame needs its own values set.
    uint8_t m_jobMode[kFrames] = {};
    uint8_t m_jobBits[kFrames] = {};
    uint16_t m_jobXResolution[kFrames] = {};
    uint16_t m_jobYResolution[kFrames] = {};
    int32_t m_jobDescreen[kFrames] = {};
    int32_t m_jobReserved[kFrames] = {};
    int32_t m_sharpness = 0;
    int32_t m_jobSharpness[kFrames] = {};
    int32_t m_paperSize = 0;  // stored only
    int32_t m_descreen = 0;
    int32_t m_spareFlag = 0;
    int32_t m_previewFlag = 0;
    int32_t m_curvesFlag = 0;
    int32_t m_spareValues[4] = {0, 0, 128, 0};
    int32_t m_jobCurvesFlag[kFrames] = {};
    int32_t m_jobAdjustFlag[kFrames] = {};
};
#if UINTPTR_MAX == 0xFFFFFFFFu
// Checked on 32-bit builds only, because the virtual table pointer and the 37 table pointers are
// wider elsewhere. With 4-byte pointers the tables end at byte 168 and m_reserved4 at 188; four
// padding bytes put m_scale at 192, and the last array ends at 768.
static_assert(sizeof(CScanSettings) == 768, "CScanSettings: the fields in order, naturally aligned");
#endif
