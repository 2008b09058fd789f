// TFxlFaxConverter: converts the BMP page into the fax file (TIFF Class F, MH) beside it.
// The file is written to a temporary name and renamed when complete; a failed conversion leaves
// no fax file behind.
#pragma once
#include <stdexcept>
#include <string>

#include "FaxFile.h"

namespace fxl {

enum TFxlInputDocumentType { idNone, idText, idBmp, idPcx, idDcx, idTiff };
enum TFxlConverterResolution { frNormal, frHigh };
enum TFxlConverterWidth { fwNormal, fwWide };
enum TFxlFontType { ffStandard, ffSmall };

class FxlConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EConvertAbort : public std::runtime_error {
public:
    EConvertAbort() : std::runtime_error("Conversion aborted") {}
};

class TFxlFaxConverter {
public:
    TFxlInputDocumentType InputDocumentType = idBmp;
    std::wstring DocumentFile;
    TFxlConverterResolution Resolution = frNormal;
    TFxlConverterWidth Width = fwNormal;
    uint32_t Options = coHalfHeight | coYieldOften;  // FaxConvertOption bits
    // Used for text input only; accepted and ignored for BMP pages.
    std::wstring EnhFont = L"MS Sans Serif";
    int EnhFontPixels = 13;
    std::wstring FontFile = L"APFAX.FNT";
    TFxlFontType FontType = ffStandard;

    // The document file with the extension "apf".
    std::wstring OutFileName() const;
    // Throws FxlConvertError with a message on any failure; a page too large to hold says so.
    void ConvertToFile();

private:
    void Convert();
};

}  // namespace fxl
