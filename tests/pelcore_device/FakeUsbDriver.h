// A scripted still-image USB driver behind a UsbDriverTable: it records every request with its
// raw bytes and answers from a small register file and an endless bulk stream.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <mutex>
#include <vector>

#include "UsbDriverTable.h"

namespace fakeusb {

enum Kind { kCtrlWrite, kCtrlRead, kDescriptor, kEvent, kBulkRead, kBulkWrite, kCancel };

struct Request {
    Kind kind;
    uint32_t selector = 0, index = 0, length = 0;  // bulk: the size asked of the driver
    std::vector<uint8_t> data;                      // bytes written (control or bulk)
};

inline uint8_t StreamByte(uint64_t k) { return uint8_t(k * 13 + (k >> 9)); }

struct State {
    std::mutex mutex;
    std::vector<Request> log;
    bool fullSpeed = false;
    uint16_t vendor = 0xF058, product = 0x0842, release = 0x0200;
    bool ack = true;
    uint8_t regs[256] = {};  // 0x84 answers; pair writes land here too, except the status registers
    uint8_t selected = 0;
    uint8_t input = 0x7E;
    uint32_t memoryBusyReads = 0;
    uint32_t announced = 0;
    uint64_t streamOffset = 0;
    uint32_t deliverMax = 0xFFFFFFFFu;  // bytes per bulk read at most
    bool pendingReads = false;          // bulk reads stay pending until cancelled
    HANDLE pendingRead = nullptr;
    bool eventFailsAtOnce = false;
    HANDLE pendingEvent = nullptr;
};

State& S();
void Reset();
const UsbDriverTable* Table();
// Requests of one kind (and selector, when given).
std::vector<Request> Filter(Kind kind, int selector = -1);
HANDLE DeviceHandle();

}  // namespace fakeusb
