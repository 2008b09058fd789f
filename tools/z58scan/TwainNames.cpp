/*
 * Turns TWAIN numbers into the names of their constants, for messages. Each kind of code has its
 * own table, searched by Find; a code the table lacks comes out as a prefix and its hexadecimal
 * value, so the caller gets readable text either way. TripletName joins three such lookups into
 * one operation name.
 */
#include "TwainNames.h"

#include <cstdio>

#include "twain.h"

namespace {

struct Name {
    uint32_t value;
    const char* text;
};

// The array reference lets the compiler deduce the table's length, so entries can be added without
// keeping a count. The search is linear and the first match wins. An unlisted capability 0x12
// gives "capability 0x0012".
template <size_t N>
std::string Find(const Name (&table)[N], uint32_t value, const char* prefix) {
    for (const Name& n : table)
        if (n.value == value) return n.text;
    // The longest prefix here has 15 characters; with "0x", eight digits and the terminator that
    // makes 26 bytes.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s0x%04lx", prefix, (unsigned long)value);
    return buf;
}

// #x takes the argument as written, before the preprocessor replaces the constant by its number,
// so value and text come from one spelling.
#define N(x) {x, #x}
const Name kReturn[] = {N(TWRC_SUCCESS), N(TWRC_FAILURE), N(TWRC_CHECKSTATUS), N(TWRC_CANCEL),
                        N(TWRC_DSEVENT), N(TWRC_NOTDSEVENT), N(TWRC_XFERDONE), N(TWRC_ENDOFLIST)};
const Name kCondition[] = {N(TWCC_SUCCESS),        N(TWCC_BUMMER),         N(TWCC_LOWMEMORY),
                           N(TWCC_NODS),           N(TWCC_MAXCONNECTIONS), N(TWCC_OPERATIONERROR),
                           N(TWCC_BADCAP),         N(TWCC_BADPROTOCOL),    N(TWCC_BADVALUE),
                           N(TWCC_SEQERROR),       N(TWCC_BADDEST),        N(TWCC_CAPUNSUPPORTED),
                           N(TWCC_CAPBADOPERATION), N(TWCC_CAPSEQERROR)};
const Name kGroup[] = {N(DG_CONTROL), N(DG_IMAGE)};
const Name kDat[] = {N(DAT_NULL),          N(DAT_CAPABILITY),      N(DAT_EVENT),         N(DAT_IDENTITY),
                     N(DAT_PARENT),        N(DAT_PENDINGXFERS),    N(DAT_SETUPMEMXFER),  N(DAT_SETUPFILEXFER),
                     N(DAT_STATUS),        N(DAT_USERINTERFACE),   N(DAT_XFERGROUP),     N(DAT_IMAGEINFO),
                     N(DAT_IMAGELAYOUT),   N(DAT_IMAGEMEMXFER),    N(DAT_IMAGENATIVEXFER), N(DAT_IMAGEFILEXFER),
                     N(DAT_PALETTE8)};
const Name kMsg[] = {N(MSG_NULL),        N(MSG_GET),          N(MSG_GETCURRENT),   N(MSG_GETDEFAULT),
                     N(MSG_GETFIRST),    N(MSG_GETNEXT),      N(MSG_SET),          N(MSG_RESET),
                     N(MSG_QUERYSUPPORT), N(MSG_XFERREADY),   N(MSG_CLOSEDSREQ),   N(MSG_OPENDSM),
                     N(MSG_CLOSEDSM),    N(MSG_OPENDS),       N(MSG_CLOSEDS),      N(MSG_USERSELECT),
                     N(MSG_DISABLEDS),   N(MSG_ENABLEDS),     N(MSG_ENABLEDSUIONLY), N(MSG_PROCESSEVENT),
                     N(MSG_ENDXFER)};
// Holds the capabilities the host negotiates, and two more. One added to the host but not here
// still prints, as a number.
const Name kCap[] = {N(CAP_XFERCOUNT), N(ICAP_PIXELTYPE), N(ICAP_BITDEPTH), N(ICAP_XRESOLUTION),
                     N(ICAP_YRESOLUTION), N(ICAP_XFERMECH), N(ICAP_UNITS), N(ICAP_FRAMES)};
#undef N

}  // namespace

std::string ReturnCodeName(uint16_t rc) { return Find(kReturn, rc, "return code "); }
std::string ConditionCodeName(uint16_t cc) { return Find(kCondition, cc, "condition code "); }
std::string GroupName(uint32_t dg) { return Find(kGroup, dg, "DG "); }
std::string DatName(uint16_t dat) { return Find(kDat, dat, "DAT "); }
std::string MsgName(uint16_t msg) { return Find(kMsg, msg, "MSG "); }
std::string CapName(uint16_t cap) { return Find(kCap, cap, "capability "); }

std::string TripletName(uint32_t dg, uint16_t dat, uint16_t msg) {
    return GroupName(dg) + " / " + DatName(dat) + " / " + MsgName(msg);
}
