// Resource numbers of the framework's own texts. A module's .rc includes this header and puts the
// texts into its string table, in its language; the framework loads them from the module's
// resources (and falls back to its English text where a module has none).
#pragma once

// Data exchange: a text that does not parse as the bound value.
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_REAL 0xF111
#define AFX_IDP_PARSE_UINT 0xF112
