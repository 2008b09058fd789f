// TWAIN codes in words, for the host's messages.
#pragma once
#include <stdint.h>

#include <string>

std::string ReturnCodeName(uint16_t rc);
std::string ConditionCodeName(uint16_t cc);
std::string GroupName(uint32_t dg);
std::string DatName(uint16_t dat);
std::string MsgName(uint16_t msg);
std::string CapName(uint16_t cap);
// "DG_CONTROL / DAT_IDENTITY / MSG_OPENDS"
std::string TripletName(uint32_t dg, uint16_t dat, uint16_t msg);
