// TWAIN 1.x values and records as this project uses them. Records are packed to 2 bytes.
#pragma once
#include <stdint.h>
#ifdef _WIN32
#include <windows.h>
#endif

// Fixes the numeric codes, packed records and entry point types through which an application, the
// Source Manager and a data source talk. A call names its operation by data group (DG_), data type
// (DAT_) and message (MSG_), and its untyped data pointer must point to the record that belongs to
// that DAT_ value. The answer is a TWRC_ code; after a failure the caller fetches a TWCC_ code
// with DAT_STATUS. Numbers repeat between families, so a value has meaning only in its own
// argument or field. The size checks near the end tie the records to a 32-bit build.
typedef int8_t TW_INT8;
typedef int16_t TW_INT16;
typedef int32_t TW_INT32;
typedef uint8_t TW_UINT8;
typedef uint16_t TW_UINT16;
typedef uint32_t TW_UINT32;
// Two bytes wide, unlike the four-byte BOOL of Windows; mixing them up would shift the fields that
// follow in a record.
typedef uint16_t TW_BOOL;
typedef void* TW_MEMREF;
#ifdef _WIN32
typedef HANDLE TW_HANDLE;
// On 32-bit Windows WINAPI makes the called function remove its arguments from the stack, so both
// sides of an entry point must agree on it or the stack is left unbalanced.
#define TW_CALLINGSTYLE WINAPI
#else
typedef void* TW_HANDLE;
#define TW_CALLINGSTYLE
#endif
// Room for 32 characters, a terminator and one spare byte, which keeps the size even. The text
// arrives from other modules, so read it with a bound.
typedef char TW_STR32[34];
typedef char TW_STR64[66];
typedef char TW_STR128[130];
typedef char TW_STR255[256];

#define CAP_AUTOFEED                 0x1007
#define CAP_DEVICEONLINE             0x100f
#define CAP_FEEDERENABLED            0x1002
#define CAP_FEEDERLOADED             0x1003
#define CAP_INDICATORS               0x100b
#define CAP_SUPPORTEDCAPS            0x1005
#define CAP_UICONTROLLABLE           0x100e
#define CAP_XFERCOUNT                0x0001
#define DAT_CAPABILITY               0x0001
#define DAT_EVENT                    0x0002
#define DAT_IDENTITY                 0x0003
#define DAT_IMAGEFILEXFER            0x0105
#define DAT_IMAGEINFO                0x0101
#define DAT_IMAGELAYOUT              0x0102
#define DAT_IMAGEMEMXFER             0x0103
#define DAT_IMAGENATIVEXFER          0x0104
// Goes with MSG_XFERREADY and MSG_CLOSEDSREQ, the calls that travel from a source towards the
// application; they carry their meaning in the message and need no data record.
#define DAT_NULL                     0x0000
#define DAT_PALETTE8                 0x010a
#define DAT_PARENT                   0x0004
#define DAT_PENDINGXFERS             0x0005
#define DAT_SETUPFILEXFER            0x0007
#define DAT_SETUPMEMXFER             0x0006
#define DAT_STATUS                   0x0008
#define DAT_USERINTERFACE            0x0009
#define DAT_XFERGROUP                0x000a
#define DG_CONTROL                   0x0001
#define DG_IMAGE                     0x0002
#define ICAP_AUTOBRIGHT              0x1100
#define ICAP_BITDEPTH                0x112b
#define ICAP_BITDEPTHREDUCTION       0x112c
#define ICAP_BITORDER                0x111c
#define ICAP_BRIGHTNESS              0x1101
#define ICAP_COMPRESSION             0x0100
#define ICAP_CONTRAST                0x1103
#define ICAP_FRAMES                  0x1114
#define ICAP_HALFTONES               0x1109
#define ICAP_HIGHLIGHT               0x110a
#define ICAP_IMAGEFILEFORMAT         0x110c
#define ICAP_MAXFRAMES               0x111a
#define ICAP_MINIMUMHEIGHT           0x1130
#define ICAP_MINIMUMWIDTH            0x1131
#define ICAP_ORIENTATION             0x1110
#define ICAP_PHYSICALHEIGHT          0x1112
#define ICAP_PHYSICALWIDTH           0x1111
#define ICAP_PIXELFLAVOR             0x111f
#define ICAP_PIXELTYPE               0x0101
#define ICAP_PLANARCHUNKY            0x1120
#define ICAP_SHADOW                  0x1113
#define ICAP_SUPPORTEDSIZES          0x1122
#define ICAP_THRESHOLD               0x1123
#define ICAP_UNDEFINEDIMAGESIZE      0x112d
#define ICAP_UNITS                   0x0102
#define ICAP_XFERMECH                0x0103
#define ICAP_XNATIVERESOLUTION       0x1116
#define ICAP_XRESOLUTION             0x1118
#define ICAP_XSCALING                0x1124
#define ICAP_YNATIVERESOLUTION       0x1117
#define ICAP_YRESOLUTION             0x1119
#define ICAP_YSCALING                0x1125
#define MSG_CLOSEDS                  0x0402
#define MSG_CLOSEDSM                 0x0302
#define MSG_CLOSEDSREQ               0x0102
#define MSG_DISABLEDS                0x0501
#define MSG_ENABLEDS                 0x0502
#define MSG_ENABLEDSUIONLY           0x0503
#define MSG_ENDXFER                  0x0701
#define MSG_GET                      0x0001
#define MSG_GETCURRENT               0x0002
#define MSG_GETDEFAULT               0x0003
#define MSG_GETFIRST                 0x0004
#define MSG_GETNEXT                  0x0005
#define MSG_NULL                     0x0000
#define MSG_OPENDS                   0x0401
#define MSG_OPENDSM                  0x0301
// The application passes its window messages to the source with this while the source is enabled.
// The answer tells whether the source consumed the message, and TW_EVENT.TWMessage may bring a
// notification back.
#define MSG_PROCESSEVENT             0x0601
#define MSG_QUERYSUPPORT             0x0008
#define MSG_RESET                    0x0007
#define MSG_SET                      0x0006
#define MSG_USERSELECT               0x0403
#define MSG_XFERREADY                0x0101
#define TWBO_LSBFIRST                0
#define TWBO_MSBFIRST                1
#define TWCC_BADCAP                  6
#define TWCC_BADDEST                 12
#define TWCC_BADPROTOCOL             9
#define TWCC_BADVALUE                10
#define TWCC_BUMMER                  1
#define TWCC_CAPBADOPERATION         14
#define TWCC_CAPSEQERROR             15
#define TWCC_CAPUNSUPPORTED          13
#define TWCC_LOWMEMORY               2
#define TWCC_MAXCONNECTIONS          4
#define TWCC_NODS                    3
#define TWCC_OPERATIONERROR          5
#define TWCC_SEQERROR                11
#define TWCC_SUCCESS                 0
#define TWCP_NONE                    0
#define TWCY_USA                     1
#define TWFF_BMP                     2
#define TWFF_TIFF                    0
#define TWLG_USA                     13
// Flags for TW_MEMORY: one owner is combined with either TWMF_POINTER or TWMF_HANDLE. A buffer
// that the application allocated and passes by address has 0x0001 | 0x0008 = 0x0009.
#define TWMF_APPOWNS                 0x0001
#define TWMF_DSMOWNS                 0x0002
#define TWMF_DSOWNS                  0x0004
#define TWMF_HANDLE                  0x0010
#define TWMF_POINTER                 0x0008
// The TWON_ values go into TW_CAPABILITY.ConType and decide which container record the handle must
// be read as; the wrong record would misplace every field after ItemType.
#define TWON_ARRAY                   3
#define TWON_ENUMERATION             4
#define TWON_ONEVALUE                5
#define TWON_RANGE                   6
#define TWOR_ROT0                    0
#define TWPA_RGB                     0
#define TWPC_CHUNKY                  0
#define TWPC_PLANAR                  1
// With chocolate a pixel value of 0 is black, with vanilla it is white, so confusing the two
// inverts a black-and-white or gray image.
#define TWPF_CHOCOLATE               0
#define TWPF_VANILLA                 1
#define TWPT_BW                      0
#define TWPT_GRAY                    1
#define TWPT_RGB                     2
// The TWQC_ values are bits to be combined. A capability that can be read in all three ways, set
// and reset reports 0x01 + 0x02 + 0x04 + 0x08 + 0x10 = 0x1f.
#define TWQC_GET                     0x0001
#define TWQC_GETCURRENT              0x0008
#define TWQC_GETDEFAULT              0x0004
#define TWQC_RESET                   0x0010
#define TWQC_SET                     0x0002
// Only some TWRC_ values mean an error: TWRC_XFERDONE, TWRC_ENDOFLIST and TWRC_DSEVENT are normal
// outcomes, so testing for "not TWRC_SUCCESS" is wrong for transfers, lists and events.
#define TWRC_CANCEL                  3
#define TWRC_CHECKSTATUS             2
#define TWRC_DSEVENT                 4
#define TWRC_ENDOFLIST               7
#define TWRC_FAILURE                 1
#define TWRC_NOTDSEVENT              5
#define TWRC_SUCCESS                 0
#define TWRC_XFERDONE                6
#define TWSS_NONE                    0
#define TWSS_USLETTER                3
// The transfer mechanism decides which operation fetches the image: DAT_IMAGENATIVEXFER for
// native, DAT_IMAGEFILEXFER for file and DAT_IMAGEMEMXFER for memory.
#define TWSX_FILE                    1
#define TWSX_MEMORY                  2
#define TWSX_NATIVE                  0
// A TWTY_ value gives the type, and so the byte width, of the items in a container. The codes are
// not ordered by size, so the width has to be looked up, not computed.
#define TWTY_BOOL                    0x0006
#define TWTY_FIX32                   0x0007
#define TWTY_FRAME                   0x0008
#define TWTY_INT16                   0x0001
#define TWTY_INT32                   0x0002
#define TWTY_INT8                    0x0000
#define TWTY_STR128                  0x000b
#define TWTY_STR255                  0x000c
#define TWTY_STR32                   0x0009
#define TWTY_STR64                   0x000a
#define TWTY_UINT16                  0x0004
#define TWTY_UINT32                  0x0005
#define TWTY_UINT8                   0x0003
#define TWUN_CENTIMETERS             1
#define TWUN_INCHES                  0
#define TWUN_PIXELS                  5
#define TWSS_A4                      1
#define TWSS_JISB5                   2
#define TWSS_A4LETTER                TWSS_A4
#define TWSS_B5LETTER                TWSS_JISB5
#define TWOR_PORTRAIT                TWOR_ROT0

#pragma pack(push, 2)

// The value is Whole + Frac / 65536, with Frac always added. So 8.5 is Whole 8 and Frac 32768,
// while -1.5 is Whole -2 and Frac 32768.
typedef struct {
    TW_INT16 Whole;
    TW_UINT16 Frac;
} TW_FIX32, *pTW_FIX32;

// Edges are in the current ICAP_UNITS, measured from the top left. A US Letter page in inches has
// Right 8.5 and Bottom 11.
typedef struct {
    TW_FIX32 Left, Top, Right, Bottom;
} TW_FRAME, *pTW_FRAME;

typedef struct {
    TW_UINT16 MajorNum;
    TW_UINT16 MinorNum;
    TW_UINT16 Language;
    TW_UINT16 Country;
    TW_STR32 Info;
} TW_VERSION, *pTW_VERSION;

// Id is handed out by the Source Manager, which uses it to recognize the two sides in later calls;
// the name fields describe the product.
typedef struct {
    TW_UINT32 Id;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor;
    TW_UINT16 ProtocolMinor;
    TW_UINT32 SupportedGroups;
    TW_STR32 Manufacturer;
    TW_STR32 ProductFamily;
    TW_STR32 ProductName;
} TW_IDENTITY, *pTW_IDENTITY;

typedef struct {
    TW_BOOL ShowUI;
    TW_BOOL ModalUI;
    TW_HANDLE hParent;
} TW_USERINTERFACE, *pTW_USERINTERFACE;

// hContainer is a handle to global memory that must be locked before it is read. For MSG_GET the
// source allocates the container and the application frees it.
typedef struct {
    TW_UINT16 Cap;
    TW_UINT16 ConType;
    TW_HANDLE hContainer;
} TW_CAPABILITY, *pTW_CAPABILITY;

// Two-byte packing puts Item at offset 2; natural alignment would move it to 4. Item holds the raw
// bits of narrower types too: a TW_FIX32 of 1.5 has Whole in the low half on a little-endian
// machine and reads as 0x80000001.
typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 Item;
} TW_ONEVALUE, *pTW_ONEVALUE;

// ItemList marks where NumItems packed items begin, and both indexes count from 0. Three TW_UINT16
// items need 14 + 3 * 2 = 20 bytes, which is more than sizeof gives.
typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT32 CurrentIndex;
    TW_UINT32 DefaultIndex;
    TW_UINT8 ItemList[1];
} TW_ENUMERATION, *pTW_ENUMERATION;

typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 NumItems;
    TW_UINT8 ItemList[1];
} TW_ARRAY, *pTW_ARRAY;

// Stands for the values MinValue, MinValue + StepSize and so on up to MaxValue: 100 to 600 in
// steps of 100 is six values. The five fields hold raw bits of ItemType, so fixed-point ranges
// must be converted before any arithmetic.
typedef struct {
    TW_UINT16 ItemType;
    TW_UINT32 MinValue;
    TW_UINT32 MaxValue;
    TW_UINT32 StepSize;
    TW_UINT32 DefaultValue;
    TW_UINT32 CurrentValue;
} TW_RANGE, *pTW_RANGE;

// BitsPerPixel covers all samples together, 3 * 8 = 24 for 8-bit RGB. ImageWidth or ImageLength
// may be -1 when the source does not know the size before the transfer.
typedef struct {
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth;
    TW_INT32 ImageLength;
    TW_INT16 SamplesPerPixel;
    TW_INT16 BitsPerSample[8];
    TW_INT16 BitsPerPixel;
    TW_BOOL Planar;
    TW_INT16 PixelType;
    TW_UINT16 Compression;
} TW_IMAGEINFO, *pTW_IMAGEINFO;

typedef struct {
    TW_FRAME Frame;
    TW_UINT32 DocumentNumber;
    TW_UINT32 PageNumber;
    TW_UINT32 FrameNumber;
} TW_IMAGELAYOUT, *pTW_IMAGELAYOUT;

// The source's limits for a memory transfer buffer; the application picks a size from MinBufSize
// to MaxBufSize, best Preferred.
typedef struct {
    TW_UINT32 MinBufSize;
    TW_UINT32 MaxBufSize;
    TW_UINT32 Preferred;
} TW_SETUPMEMXFER, *pTW_SETUPMEMXFER;

typedef struct {
    TW_UINT32 Flags;
    TW_UINT32 Length;
    TW_MEMREF TheMem;
} TW_MEMORY, *pTW_MEMORY;

// Describes one strip or tile of the image. BytesPerRow includes padding, so step through rows
// with it and not with a width worked out from Columns: 1700 one-bit pixels need 213 bytes, but a
// row may take 216.
typedef struct {
    TW_UINT16 Compression;
    TW_UINT32 BytesPerRow;
    TW_UINT32 Columns;
    TW_UINT32 Rows;
    TW_UINT32 XOffset;
    TW_UINT32 YOffset;
    TW_UINT32 BytesWritten;
    TW_MEMORY Memory;
} TW_IMAGEMEMXFER, *pTW_IMAGEMEMXFER;

typedef struct {
    TW_STR255 FileName;
    TW_UINT16 Format;
    TW_INT16 VRefNum;
} TW_SETUPFILEXFER, *pTW_SETUPFILEXFER;

// Count tells the application whether to go on transferring; 0 ends the session's transfers, and
// 0xffff means that more follow but their number is unknown.
typedef struct {
    TW_UINT16 Count;
    TW_UINT32 Reserved;
} TW_PENDINGXFERS, *pTW_PENDINGXFERS;

typedef struct {
    TW_UINT16 ConditionCode;
    TW_UINT16 Reserved;
} TW_STATUS, *pTW_STATUS;

// On Windows pEvent points to the application's MSG structure. TWMessage is output, and the Source
// Manager may replace it with a notification it has queued.
typedef struct {
    TW_MEMREF pEvent;
    TW_UINT16 TWMessage;
} TW_EVENT, *pTW_EVENT;

typedef struct {
    TW_UINT8 Index;
    TW_UINT8 Channel1;
    TW_UINT8 Channel2;
    TW_UINT8 Channel3;
} TW_ELEMENT8, *pTW_ELEMENT8;

// The record is always 4 + 256 * 4 = 1028 bytes; NumColors says how many entries of Colors count.
typedef struct {
    TW_UINT16 NumColors;
    TW_UINT16 PaletteType;
    TW_ELEMENT8 Colors[256];
} TW_PALETTE8, *pTW_PALETTE8;

#pragma pack(pop)

#ifdef __cplusplus
// Stops the build when a record's size changes, with the record's name in the message. C++ and C
// spell the assertion differently, hence the two definitions.
#define TW_SIZE_CHECK(T, n) static_assert(sizeof(T) == (n), #T " layout")
#else
#define TW_SIZE_CHECK(T, n) _Static_assert(sizeof(T) == (n), #T " layout")
#endif
TW_SIZE_CHECK(TW_FIX32, 4);
TW_SIZE_CHECK(TW_FRAME, 16);
TW_SIZE_CHECK(TW_VERSION, 42);
TW_SIZE_CHECK(TW_IDENTITY, 156);
// 2 + 2 + 4 bytes: this holds only with 4-byte handles, so a 64-bit build stops here.
TW_SIZE_CHECK(TW_USERINTERFACE, 8);
TW_SIZE_CHECK(TW_CAPABILITY, 8);
TW_SIZE_CHECK(TW_ONEVALUE, 6);
TW_SIZE_CHECK(TW_ENUMERATION, 14 + 2);  // header plus the placeholder item, padded to 2
TW_SIZE_CHECK(TW_ARRAY, 6 + 2);
TW_SIZE_CHECK(TW_RANGE, 22);
TW_SIZE_CHECK(TW_IMAGEINFO, 42);
TW_SIZE_CHECK(TW_IMAGELAYOUT, 28);
TW_SIZE_CHECK(TW_SETUPMEMXFER, 12);
TW_SIZE_CHECK(TW_MEMORY, 12);
TW_SIZE_CHECK(TW_IMAGEMEMXFER, 38);
TW_SIZE_CHECK(TW_SETUPFILEXFER, 260);
TW_SIZE_CHECK(TW_PENDINGXFERS, 6);
TW_SIZE_CHECK(TW_STATUS, 4);
TW_SIZE_CHECK(TW_EVENT, 6);
TW_SIZE_CHECK(TW_ELEMENT8, 4);
TW_SIZE_CHECK(TW_PALETTE8, 1028);

// Header sizes of the variable-length containers (the item list starts there).
#define TW_ENUMERATION_HEADER 14
// Use this and not sizeof(TW_ARRAY) to find the items: sizeof is 8 because of the placeholder and
// its padding, and would skip the first two bytes of the list.
#define TW_ARRAY_HEADER 6

// Entry points: standard calling convention, undecorated names.
typedef TW_UINT16(TW_CALLINGSTYLE* DSMENTRYPROC)(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16,
                                                 TW_UINT16, TW_MEMREF);
// Has no destination argument, because the module that exports the function is itself the
// destination.
typedef TW_UINT16(TW_CALLINGSTYLE* DSENTRYPROC)(pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16,
                                                TW_MEMREF);
