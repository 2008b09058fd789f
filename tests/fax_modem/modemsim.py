#!/usr/bin/env python3
"""Fax modem simulator on a pseudo-terminal, for the fax sending tests.

Answers AT commands like a fax modem of class 1, 2 and 2.0. In class 1 it also plays the called
fax (T.30 frames: CSI, DIS, CFR/FTT, MCF/RTN). It captures each received page as
<dir>/page-<n>.g3 (DLE-unstuffed, first bit in the LSB) and logs every event as one JSON object a
line in <dir>/events.jsonl.

The scenario is <dir>/scenario.json, read again whenever it changes:
  classes        list of supported classes, e.g. ["1", "2", "2.0"]
  numbers        {"<number>": ["BUSY", "NO ANSWER", "NO CARRIER", "NO DIALTONE", "ANSWER", ...]}
                 results of successive dials of a number (the last one repeats); matched against the
                 end of the dial string; other numbers answer
  error_commands command prefixes answered with ERROR (e.g. a bad init string)
  need_x3        NO DIALTONE unless ATX3 was given
  csi            the called fax's identity
  fine, wide     capabilities of the called fax (default true)
  scan_time_ms   minimum scan-line time of the called fax: 0, 5, 10, 20 or 40
  ftt_rates      class 1 rates (bps) whose training the called fax rejects
  reject_page    the page is answered with RTN / +FPTS:2
  silent_after_page  no answer to the end of the page (class 1)
  stall_after_bytes  stops reading after this many bytes of page data, until the port is closed
  silent_after_connect  answers nothing after the CONNECT of the dial (class 1) or of +FDT
                 (class 2, 2.0), until the port is closed

The simulator keeps no handle of the terminal side open itself, so it sees the program close the
port (the modem's DTR drop): it then hangs up and is back in command mode, logged as
"port_closed".
"""
import argparse, json, os, select, signal, sys, time, tty, termios

DLE, ETX, XON = 0x10, 0x03, 0x11
DIS, CSI, DCS, TSI, CFR, FTT, MCF, RTN, EOP, DCN = 0x80, 0x40, 0x83, 0x43, 0x84, 0x44, 0x8C, 0x4C, 0x2F, 0xFB
ST_DIS = {20: 0, 40: 4, 10: 2, 5: 1, 0: 7}  # bits 21-23 of the DIS as (b21 | b22 << 1 | b23 << 2)
ST_CLASS2 = {0: 0, 5: 1, 10: 3, 20: 5, 40: 7}


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    crc ^= 0xFFFF
    return bytes([crc & 0xFF, crc >> 8])


def stuff(data):
    return data.replace(b"\x10", b"\x10\x10") + b"\x10\x03"


class Sim:
    def __init__(self, folder, fd):
        self.dir, self.fd = folder, fd
        self.scn_path = os.path.join(folder, "scenario.json")
        self.scn_mtime = None
        self.scn = {}
        self.dials = {}
        self.pages = 0
        self.reset()
        self.mode = "cmd"
        self.buf = b""
        self.data = bytearray()
        self.pending_frames = []

    def reset(self):
        self.echo, self.fclass, self.x3 = True, "0", False
        self.in_call = False
        self.stalled = self.silent = False

    def port_closed(self, discarded):
        """The terminal side closed the port: the call (if any) ends, command mode again."""
        self.log(event="port_closed", in_call=self.in_call, mode=self.mode, stalled=self.stalled,
                 silent=self.silent, discarded=discarded)
        self.in_call = self.stalled = self.silent = False
        self.mode, self.buf, self.data, self.pending_frames = "cmd", b"", bytearray(), []
        self.expect = None

    def load(self):
        try:
            m = os.stat(self.scn_path).st_mtime_ns
        except OSError:
            return
        if m != self.scn_mtime:
            self.scn_mtime = m
            with open(self.scn_path) as f:
                self.scn = json.load(f)
            self.dials = {}
            self.reset()  # a new scenario is a freshly powered modem

    def log(self, **kw):
        kw["t"] = round(time.time(), 3)
        with open(os.path.join(self.dir, "events.jsonl"), "a") as f:
            f.write(json.dumps(kw) + "\n")

    def out(self, data):
        while data:
            try:
                n = os.write(self.fd, data)
            except OSError:  # the port was closed meanwhile
                return
            data = data[n:]

    def say(self, *lines):
        for line in lines:
            self.out(b"\r\n" + line.encode("latin-1") + b"\r\n")

    def frame(self, fcf, fif=b"", final=True):
        f = bytes([0xFF, 0x13 if final else 0x03, fcf]) + fif
        return stuff(f + crc16(f))

    def send_frame(self, fr):
        self.out(fr)
        self.say("OK")

    def save_page(self, data):
        self.pages += 1
        path = os.path.join(self.dir, "page-%d.g3" % self.pages)
        with open(path, "wb") as f:
            f.write(bytes(data))
        self.log(event="page", file=path, bytes=len(data))

    # --- data modes -------------------------------------------------------------------------
    def feed_data(self, chunk):
        """DLE-unstuffs into self.data; returns the bytes after DLE ETX, or None if not ended."""
        limit = self.scn.get("stall_after_bytes")
        page = self.mode == "page2" or (self.mode == "ftm" and getattr(self, "expect", None) == "page")
        i = 0
        while i < len(chunk):
            if page and limit is not None and len(self.data) >= limit:
                self.stalled = True
                self.log(event="stall", bytes=len(self.data))
                return None
            b = chunk[i]
            if self.dle:
                self.dle = False
                if b == ETX:
                    return chunk[i + 1:]
                if b == DLE:
                    self.data.append(DLE)
            elif b == DLE:
                self.dle = True
            else:
                self.data.append(b)
            i += 1
        return None

    def enter_data(self, mode):
        self.mode, self.data, self.dle = mode, bytearray(), False

    def data_done(self):
        mode, data = self.mode, self.data
        self.mode = "cmd"
        if mode == "page2":
            self.save_page(data)
            self.say("OK")
        elif mode == "hdlc":
            self.on_frame(bytes(data))
        elif mode == "ftm":
            self.on_ftm(bytes(data))

    # --- class 1 as the called fax ---------------------------------------------------------
    def dis_fif(self):
        b2 = 0x02 | 0x04 | 0x08 | (0x40 if self.scn.get("fine", True) else 0)
        b3 = (0x01 if self.scn.get("wide", True) else 0) | (ST_DIS[self.scn.get("scan_time_ms", 0)] << 4)
        return bytes([0x00, b2, b3])

    def csi_fif(self):
        return self.scn.get("csi", "REMOTE FAX").ljust(20)[:20][::-1].encode("latin-1")

    def on_frame(self, f):
        final = len(f) >= 2 and f[1] & 0x10
        fcf = f[2] if len(f) > 2 else None
        if fcf == TSI:
            self.log(event="tsi", id=f[3:][::-1].decode("latin-1").rstrip())
        elif fcf == DCS:
            fif = f[3:]
            rate = {0x04: 9600, 0x0C: 7200, 0x08: 4800, 0x00: 2400}.get(fif[1] & 0x3C, 0)
            st_code = (fif[2] >> 4) & 7
            self.dcs = dict(rate=rate, fine=bool(fif[1] & 0x40), wide=bool(fif[2] & 0x01),
                            st={0: 20, 4: 40, 2: 10, 1: 5, 7: 0}.get(st_code, -1))
            self.log(event="dcs", **self.dcs)
            self.expect = "tcf"
        elif fcf == EOP:
            self.log(event="eop")
            if not self.scn.get("silent_after_page"):
                self.pending_frames = [self.frame(RTN if self.scn.get("reject_page") else MCF)]
        elif fcf == DCN:
            self.log(event="dcn")
            self.in_call = False
        else:
            self.log(event="frame", hex=f.hex())
        self.say("OK" if final else "CONNECT")
        if not final:
            self.enter_data("hdlc")

    def on_ftm(self, data):
        if getattr(self, "expect", None) == "tcf":
            rate = self.ftm_rate
            zeros = len(data) - len(data.lstrip(b"\x00"))
            ok = data.count(0) == len(data) and zeros * 8 >= rate * 1.35 and rate == self.dcs["rate"]
            self.log(event="tcf", bytes=len(data), rate=rate, ok=ok)
            good = ok and rate not in self.scn.get("ftt_rates", [])
            self.pending_frames = [self.frame(CFR if good else FTT)]
            self.expect = "page" if good else "tcf"
        else:
            self.save_page(data)
        self.say("OK")

    # --- commands --------------------------------------------------------------------------
    def dial_result(self, number):
        for key, seq in self.scn.get("numbers", {}).items():
            if number.endswith(key):
                n = self.dials.get(key, 0)
                self.dials[key] = n + 1
                return seq[min(n, len(seq) - 1)]
        return "ANSWER"

    def command(self, line):
        self.load()
        up = line.upper()
        self.log(event="cmd", cmd=line)
        if not up.startswith("AT"):
            return
        for prefix in self.scn.get("error_commands", []):
            if line.startswith(prefix):
                return self.say("ERROR")
        body = line[2:]
        ub = up[2:]
        classes = self.scn.get("classes", ["1", "2", "2.0"])
        if ub.startswith("D"):
            return self.dial(body[1:].lstrip("TtPp"))
        if ub == "+FCLASS=?":
            return self.say(",".join(["0"] + classes), "OK")
        if ub.startswith("+FCLASS="):
            c = body[8:]
            if c in classes or c == "0":
                self.fclass = c
                return self.say("OK")
            return self.say("ERROR")
        if ub.startswith("+FLID=") or ub.startswith("+FLI="):
            self.log(event="station", id=body.split("=", 1)[1].strip('"'))
            return self.say("OK")
        if ub.startswith("+FDCC=") or ub.startswith("+FCC="):
            self.log(event="dcc", value=body.split("=", 1)[1])
            self.dcc = [int(x or 0) for x in body.split("=", 1)[1].split(",")]
            return self.say("OK")
        if ub == "+FDT":
            return self.fdt()
        if ub.startswith("+FET="):
            self.log(event="fet", value=body[5:])
            rej = self.scn.get("reject_page")
            if self.fclass == "2":
                self.say("+FPTS:%d" % (2 if rej else 1), "+FHNG:0", "OK")
            else:
                self.say("+FPS:%d,0,0,0,0" % (2 if rej else 1), "+FHS:00", "OK")
            self.in_call = False
            return
        if ub.startswith("+FTH="):
            self.say("CONNECT")
            return self.enter_data("hdlc")
        if ub.startswith("+FRH="):
            if self.pending_frames:
                self.say("CONNECT")
                self.send_frame(self.pending_frames.pop(0))
            else:
                self.say("NO CARRIER")
            return
        if ub.startswith("+FTM="):
            self.ftm_rate = int(body[5:]) * 100
            self.say("CONNECT")
            return self.enter_data("ftm")
        if ub.startswith("+FTS=") or ub.startswith("+FBOR") or ub.startswith("+FBO") or ub.startswith("+FNR"):
            return self.say("OK")
        if ub in ("+FK", "+FKS"):
            self.log(event="abort", cmd=line)
            self.in_call = False
            return self.say("OK")
        # Basic commands, possibly several on one line: E0 V1 Q0 X3 H0 Z &F.
        i = 0
        while i < len(ub):
            c = ub[i]
            arg = ""
            if c == "&":
                c, i = ub[i:i + 2], i + 1
            i += 1
            while i < len(ub) and ub[i].isdigit():
                arg += ub[i]
                i += 1
            if c == "E":
                self.echo = arg != "0"
            elif c == "X":
                self.x3 = arg == "3"
            elif c == "H":
                self.log(event="hangup", in_call=self.in_call)
                self.in_call = False
            elif c in ("Z", "&F"):
                self.reset()
                self.echo = True
        self.say("OK")

    def dial(self, number):
        result = self.dial_result(number)
        if self.scn.get("need_x3") and not self.x3:
            result = "NO DIALTONE"
        self.log(event="dial", number=number, result=result, fclass=self.fclass)
        if result != "ANSWER":
            return self.say(result)
        self.in_call = True
        csi = self.scn.get("csi", "REMOTE FAX")
        st = ST_CLASS2.get(self.scn.get("scan_time_ms", 0), 0)
        caps = "%d,5,%d,2,0,0,0,%d" % (1 if self.scn.get("fine", True) else 0, 1 if self.scn.get("wide", True) else 0, st)
        if self.fclass == "2":
            self.say("+FCON", '+FCSI:"%s"' % csi, "+FDIS:" + caps, "OK")
        elif self.fclass == "2.0":
            self.say("+FCO", '+FCI:"%s"' % csi, "+FIS:" + caps, "OK")
        elif self.fclass == "1":
            self.say("CONNECT")
            self.expect = None
            if self.go_silent():
                return
            self.out(self.frame(CSI, self.csi_fif(), final=False))
            self.say("OK")
            self.pending_frames = [self.frame(DIS, self.dis_fif())]
        else:
            self.say("CONNECT")

    def fdt(self):
        st = ST_CLASS2.get(self.scn.get("scan_time_ms", 0), 0)
        d = getattr(self, "dcc", [0, 3, 0, 2, 0, 0, 0, 0])
        dcs = "%d,3,%d,2,0,0,0,%d" % (d[0] if d else 0, d[2] if len(d) > 2 else 0, st)
        if self.fclass == "2":
            self.say("+FDCS:" + dcs, "CONNECT")
            self.out(bytes([XON]))
        else:
            self.say("+FCS:" + dcs, "CONNECT")
        self.enter_data("page2")
        self.go_silent()

    def go_silent(self):
        if self.scn.get("silent_after_connect"):
            self.silent = True
            self.log(event="silent")
        return self.silent

    def feed(self, chunk):
        while chunk and not self.stalled:
            if self.silent:
                return
            if self.mode != "cmd":
                rest = self.feed_data(chunk)
                if rest is None:
                    return
                self.data_done()
                chunk = rest
                continue
            i = chunk.find(b"\r")
            if i < 0:
                self.buf += chunk
                return
            line = (self.buf + chunk[:i]).decode("latin-1").strip("\n\x00 ")
            self.buf = b""
            chunk = chunk[i + 1:]
            if self.echo:
                self.out(line.encode("latin-1") + b"\r")
            if line:
                self.command(line)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--link", required=True)
    a = ap.parse_args()
    master, slave = os.openpty()
    tty.setraw(slave)
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    tty.setraw(master)
    name = os.ttyname(slave)
    os.close(slave)  # the poll then reports the terminal side's closing as a hang-up
    try:
        os.unlink(a.link)
    except OSError:
        pass
    os.symlink(name, a.link)
    sim = Sim(a.dir, master)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    with open(os.path.join(a.dir, "ready"), "w") as f:
        f.write(name + "\n")
    poller = select.poll()
    poller.register(master, select.POLLIN)
    attached = False

    def read_some(timeout_ms):
        r = poller.poll(timeout_ms)
        if not r or not r[0][1] & select.POLLIN:
            return b""
        try:
            return os.read(master, 65536)
        except OSError:
            return b""

    def serve(chunk):
        try:
            sim.feed(chunk)
        except Exception as e:  # keep serving; the test sees the error in the log
            sim.log(event="error", what=repr(e))
            sim.mode = "cmd"

    while not stop:
        # A stalled modem takes nothing: the port's buffers fill and its writes wait.
        poller.modify(master, 0 if sim.stalled else select.POLLIN)
        r = poller.poll(200)
        flags = r[0][1] if r else 0
        if flags & select.POLLHUP:
            if attached:
                # What the program wrote before it closed the port still counts, unless stalled.
                poller.modify(master, select.POLLIN)
                discarded = 0
                while True:
                    chunk = read_some(0)
                    if not chunk:
                        break
                    if sim.stalled or sim.silent:
                        discarded += len(chunk)
                    else:
                        serve(chunk)
                sim.port_closed(discarded)
                attached = False
            time.sleep(0.02)  # nobody has the port open
            continue
        attached = True
        if flags & select.POLLIN:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                continue
            serve(chunk)
    os.close(master)


if __name__ == "__main__":
    main()
