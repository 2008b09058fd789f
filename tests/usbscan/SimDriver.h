// Drives the simulator's core the way the library's USB transport does (select, announce, read,
// pairs, setup bytes), for the native tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "SimDevice.h"

namespace simtest {

using namespace usbsim;

// Keeps only a reference, so the device must outlive the driver. With open set to false, h stays 0
// and the test can open or fail to open by itself; a failed open is not reported here.
struct SimDriver {
    SimDevice& dev;
    uint64_t h = 0;
    uint32_t tid = 1;
    explicit SimDriver(SimDevice& d, bool open = true) : dev(d) {
        if (open) {
            uint32_t err;
            h = dev.Open("\\\\.\\UsbScan0", err);
        }
    }
    // The request goes in twice: rq holds all its fields, while raw stands for the caller's
    // 16-byte block and carries just the selector. The data pointer in rq is borrowed from the
    // argument and is good only during the call.
    IoResult VWrite(uint32_t sel, const std::vector<uint8_t>& data, uint32_t index = 0) {
        VendorRequest rq{sel, uint32_t(data.size()), data.data(), index};
        uint8_t raw[16] = {};
        memcpy(raw, &sel, 4);
        return dev.Ioctl(tid, h, kIoctlWriteRegisters, raw, 16, &rq, nullptr, 0, 0);
    }
    IoResult VRead(uint32_t sel, uint8_t& out, uint32_t index = 0) {
        VendorRequest rq{sel, 1, nullptr, index};
        uint8_t raw[16] = {};
        return dev.Ioctl(tid, h, kIoctlReadRegisters, raw, 16, &rq, &out, 1, 0);
    }
    void Write(std::vector<uint8_t> pairs) { VWrite(kSelRegister, pairs); }
    void Set(uint8_t reg, uint8_t v) { Write({reg, v}); }
    // Multi-byte values lie high byte first in consecutive registers: 0x0123 puts 0x01 in reg and
    // 0x23 in reg + 1. Bits above the sixteenth are dropped.
    void Set16(uint8_t reg, uint32_t v) { Write({reg, uint8_t(v >> 8), uint8_t(reg + 1), uint8_t(v)}); }
    void Set24(uint8_t reg, uint32_t v) {
        Write({reg, uint8_t(v >> 16), uint8_t(reg + 1), uint8_t(v >> 8), uint8_t(reg + 2), uint8_t(v)});
    }
    void Select(uint8_t reg) { VWrite(kSelRegister, {reg}); }
    // Leaves reg selected, so a bulk transfer afterwards needs its own Select. If the read
    // delivers nothing, the result is 0.
    uint8_t Reg(uint8_t reg) {
        Select(reg);
        uint8_t v = 0;
        VRead(kSelValue, v);
        return v;
    }
    // C++ does not fix the order of the three reads, which does no harm because each one selects
    // its own register.
    uint32_t Reg24(uint8_t reg) { return uint32_t(Reg(reg)) << 16 | uint32_t(Reg(reg + 1)) << 8 | Reg(reg + 2); }
    uint8_t Status(uint32_t index) {
        uint8_t v = 0;
        VRead(kSelStatus, v, index);
        return v;
    }
    void Setup(uint32_t index, uint8_t v) { VWrite(kSelSetup, {v}, index); }
    // The length goes low byte first here, the reverse of the registers.
    void Header(uint8_t dir, uint8_t kind, uint32_t len) {
        VWrite(kSelBulkHeader, {dir, 0, kind, 0, uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)});
    }
    IoResult Read(uint8_t* buf, uint32_t n) { return dev.Read(tid, h, buf, n, 0); }
    IoResult WriteBulk(const uint8_t* buf, uint32_t n) { return dev.Write(tid, h, buf, n); }
    // ReadData: select 0x45, announce, read in pieces of at most 61440.
    std::vector<uint8_t> ReadData(uint8_t sel, uint32_t len, bool* ok = nullptr) {
        Select(sel);
        Header(0, 0x82, len);
        // The 512 spare bytes are room past the announced length; the resize at the end cuts the
        // result to what arrived. Nothing is stripped, so len must include any bytes the device
        // sends ahead of the data.
        std::vector<uint8_t> out(len + 512);
        uint32_t got = 0;
        bool good = true;
        while (got < len) {
            // A length of 100000 is read as 61440 and then 38560. A short read that succeeds just
            // leads to another round.
            uint32_t ask = std::min<uint32_t>(len - got, 61440);
            IoResult r = Read(out.data() + got, ask);
            got += r.bytes;
            // Zero bytes must end the loop even with a good status, or it would never finish.
            // Bytes that came with a failure are already counted and are returned.
            if (r.status != IoStatus::Ok || r.bytes == 0) {
                good = false;
                break;
            }
        }
        out.resize(got);
        if (ok) *ok = good;
        return out;
    }
    // Only the low 16 bits of the address are sent.
    std::vector<uint8_t> ReadMemory(uint32_t address, uint32_t len) {
        Write({0x2A, uint8_t(address >> 8), 0x2B, uint8_t(address)});
        return ReadData(0x45, len);
    }
    std::vector<uint8_t> ReadTable(uint32_t address, uint32_t len) {
        Write({0x5B, uint8_t(address >> 8), 0x5C, uint8_t(address)});
        return ReadData(0x4E, len);
    }
    // The address and the target are set once, before the loop, so later pieces rely on the device
    // carrying on where the last one ended. Each piece still needs its own header.
    void WriteRegion(bool table, uint32_t address, const std::vector<uint8_t>& data) {
        if (table) Write({0x5B, uint8_t(address >> 8), 0x5C, uint8_t(address)});
        else Write({0x2A, uint8_t(address >> 8), 0x2B, uint8_t(address)});
        Select(table ? 0x28 : 0x3C);
        size_t pos = 0;
        while (pos < data.size()) {
            uint32_t n = uint32_t(std::min<size_t>(data.size() - pos, 61440));
            // Announces the true length, while the buffer sent is rounded up: 1000 bytes go out as
            // (1000 + 511) / 512 * 512 = 1024. A full piece of 61440 is 120 packets and needs no
            // padding.
            Header(1, table ? 0 : 0x82, n);
            std::vector<uint8_t> piece(data.begin() + pos, data.begin() + pos + n);
            piece.resize((n + 511) / 512 * 512, 0xEE);  // pad to the packet size
            WriteBulk(piece.data(), uint32_t(piece.size()));
            pos += n;
        }
    }
    void WriteMemory(uint32_t address, const std::vector<uint8_t>& data) { WriteRegion(false, address, data); }
    // The words are copied in the host's byte order, which is low byte first on a little-endian
    // machine.
    void WriteWords(uint32_t address, const std::vector<uint16_t>& words) {
        std::vector<uint8_t> b(words.size() * 2);
        memcpy(b.data(), words.data(), b.size());
        WriteMemory(address, b);
    }
    // 0x51 must come first, as it names the register that the two value bytes are for.
    void SetAfe(uint8_t reg, uint16_t v) { Write({0x51, reg, 0x3A, uint8_t(v >> 8), 0x3B, uint8_t(v)}); }
    // Writes fixed values, so a test that wants others must set them after this call.
    void PowerOn() {
        Setup(0x10, 0xA4);
        Setup(0x0F, 1);
        Set(0x09, 0x10);  // 30 MHz
        Set(0x06, 0xB8);  // pixel clock divider 15, shading gains x16384
        Set(0x05, 0x40);  // 1200 dpi hardware
        Set(0x17, 12);
        Set(0x1D, 3);
        Set(0x34, 18);
    }
};

}  // namespace simtest
