// Moves a film frame's settings between its job record and the pages: the General Setting page
// and the four adjustment pages. Created on the stack around one call.
#pragma once

struct JobRecord;
class CScanImage;
class CGeneralAdjustDlg;
class CCurvesDlg;
class CLevelDlg;
class CHsbDlg;

// The adjustment pages' values for each channel (brightness, contrast, gamma, curves and their
// points, levels, hue, saturation and lightness), the curves' modified flag and the threshold into
// the record.
void CaptureAdjustChannels(JobRecord& r, CGeneralAdjustDlg& ga, CCurvesDlg& curves, CLevelDlg& level, CHsbDlg& hsb);

class CFrameSettings {
public:
    CFrameSettings() = default;
    virtual ~CFrameSettings() = default;

    // The pages' values into the record (the film panel's fields are left as they are).
    JobRecord* Capture(JobRecord* record);
    // The record's values into the pages, which are refreshed.
    void Apply(const JobRecord* record);
    // The film defaults: 24-bit colour at 300 dpi, Auto cut on, neutral adjustments.
    JobRecord* Reset(JobRecord* record);
    // The working image rendered from the unadjusted one with the pages' current values.
    void ApplyToImage(CScanImage* unadjusted, CScanImage* working);
    void ApplyToImagePrimary(CScanImage* image);
};
