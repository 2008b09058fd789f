/*
 * Turns the BMP named by DocumentFile into a fax page in one pass: the whole file is read into
 * memory, decoded to a two-level image, laid out to the chosen width and resolution, encoded and
 * written out. ConvertToFile wraps Convert so that running out of memory at a step reaches the
 * caller as FxlConvertError, like the other failures. The old output is deleted first, so even a
 * rejected input type leaves no earlier page.
 */
#include "FxlFaxConverter.h"

#include <windows.h>

#include <new>
#include <vector>

#include "BmpImage.h"
#include "FxlUi.h"

namespace fxl {

std::wstring TFxlFaxConverter::OutFileName() const {
    const size_t slash = DocumentFile.find_last_of(L"\\/");
    const size_t dot = DocumentFile.find_last_of(L'.');
    // A dot before the last slash belongs to a folder, not to an extension. For "C:\a.b\page" the
    // dot is at 4 and the slash at 6, so the result is "C:\a.b\page.apf".
    const std::wstring stem = (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
                                  ? DocumentFile + L"."
                                  : DocumentFile.substr(0, dot + 1);
    return stem + L"apf";
}

void TFxlFaxConverter::ConvertToFile() {
    try {
        Convert();
    } catch (const std::bad_alloc&) {
        DeleteFileW((OutFileName() + L".tmp").c_str());
        throw FxlConvertError("The page is too large for the memory available");
    }
}

void TFxlFaxConverter::Convert() {
    const std::wstring out = OutFileName();
    // A stale page must never be sent in place of this one.
    DeleteFileW(out.c_str());
    if (InputDocumentType != idBmp) throw FxlConvertError("Unsupported input document type");

    HANDLE f = CreateFileW(DocumentFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) throw FxlConvertError("Cannot open " + WideToUtf8(DocumentFile));
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    // Checked before the buffer is allocated, so an oversized file costs no memory. The shift by
    // 20 turns bytes into whole megabytes.
    if (static_cast<uint64_t>(size.QuadPart) > kMaxBmpFileBytes) {
        CloseHandle(f);
        throw FxlConvertError("The page is too large: the BMP file has " + std::to_string(size.QuadPart >> 20) + " MB (at most " +
                              std::to_string(kMaxBmpFileBytes >> 20) + " MB)");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file skips the read and goes on to DecodeBmp with no bytes.
    const BOOL ok = bytes.empty() || ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(f);
    if (!ok || got != bytes.size()) throw FxlConvertError("Cannot read " + WideToUtf8(DocumentFile));

    BilevelImage image;
    std::string error;
    if (!DecodeBmp(bytes, image, error)) throw FxlConvertError(error);
    const FaxLayout layout{Width == fwWide ? kFaxWidthWide : kFaxWidthNormal, Resolution == frHigh, Options};
    const std::vector<uint8_t> file = BuildFaxTiff(LayoutPage(image, layout), layout.highResolution);

    const std::wstring temp = out + L".tmp";
    HANDLE t = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (t == INVALID_HANDLE_VALUE) throw FxlConvertError("Cannot write " + WideToUtf8(temp));
    DWORD done = 0;
    const BOOL written = WriteFile(t, file.data(), static_cast<DWORD>(file.size()), &done, nullptr) && done == file.size();
    // The handle was opened without sharing, so it has to be closed before the rename can succeed.
    CloseHandle(t);
    if (!written || !MoveFileExW(temp.c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        throw FxlConvertError("Cannot write " + WideToUtf8(out));
    }
}

}  // namespace fxl
