#!/usr/bin/env python3
"""What converters nobody here wrote make of every byte of the single-byte
code pages and of every two-byte pair of the double-byte ones.

Output, one line per input: "<code page> <input hex> <glibc> <python>", each
result the UTF-8 hex of the decoded text, "!" when that converter refuses
the input, or "-" when it has no such code page.

Single bytes go through the iconv command (one run per code page: every byte
on a line of its own, -c dropping what it refuses). Pairs go through glibc's
iconv() itself, called through ctypes, one conversion per pair: the command
cannot say which pairs it refused without one run per pair. Python's codecs
decode every input strictly."""
import ctypes
import ctypes.util
import subprocess
import sys

# code page: (glibc name, Python codec); None where that converter has none.
SINGLE_BYTE = {
    708: ("ASMO-708", "iso8859_6"), 720: (None, "cp720"), 28596: ("ISO-8859-6", "iso8859_6"),
    10004: (None, None), 1256: ("CP1256", "cp1256"), 775: ("CP775", "cp775"),
    28594: ("ISO-8859-4", "iso8859_4"), 1257: ("CP1257", "cp1257"), 852: ("IBM852", "cp852"),
    28592: ("ISO-8859-2", "iso8859_2"), 10029: ("MAC-CENTRALEUROPE", "mac_latin2"), 1250: ("CP1250", "cp1250"),
    866: ("CP866", "cp866"), 28595: ("ISO-8859-5", "iso8859_5"), 20866: ("KOI8-R", "koi8_r"),
    21866: ("KOI8-U", "koi8_u"), 10007: ("MAC-CYRILLIC", "mac_cyrillic"), 1251: ("CP1251", "cp1251"),
    737: ("CP737", "cp737"), 28597: ("ISO-8859-7", "iso8859_7"), 10006: (None, "mac_greek"),
    1253: ("CP1253", "cp1253"), 869: ("CP869", "cp869"), 862: ("CP862", "cp862"),
    38598: ("ISO-8859-8", "iso8859_8"), 28598: ("ISO-8859-8", "iso8859_8"), 10005: (None, None),
    1255: ("CP1255", "cp1255"), 20106: ("ISO646-DE", None), 20108: ("ISO646-NO", None),
    20107: ("ISO646-SE", None), 861: ("CP861", "cp861"), 10079: ("MAC-IS", "mac_iceland"),
    28593: ("ISO-8859-3", "iso8859_3"), 28605: ("ISO-8859-15", "iso8859_15"), 437: ("IBM437", "cp437"),
    874: ("CP874", "cp874"), 857: ("CP857", "cp857"), 28599: ("ISO-8859-9", "iso8859_9"),
    10081: (None, "mac_turkish"), 1254: ("CP1254", "cp1254"), 1258: ("CP1258", "cp1258"),
    850: ("IBM850", "cp850"), 20105: (None, None), 28591: ("ISO-8859-1", "latin_1"),
    10000: ("MACINTOSH", "mac_roman"), 1252: ("CP1252", "cp1252"),
}
DOUBLE_BYTE = {932: ("CP932", "cp932"), 936: ("CP936", "gbk"), 949: ("CP949", "cp949"), 950: ("CP950", "cp950")}


def python_decode(codec, data):
    if codec is None:
        return "-"
    try:
        return data.decode(codec).encode("utf-8").hex()
    except UnicodeDecodeError:
        return "!"


def iconv_command(name):
    """Every byte but the line feed, each on its own line."""
    if name is None:
        return {}
    bytes_in = [b for b in range(256) if b != 0x0A]
    text = b"".join(bytes([b]) + b"\n" for b in bytes_in)
    run = subprocess.run(["iconv", "-c", "-f", name, "-t", "UTF-8"], input=text, capture_output=True)
    lines = run.stdout.split(b"\n")[:-1]
    if len(lines) != len(bytes_in):
        sys.exit("iconv %s gave %d lines for %d bytes" % (name, len(lines), len(bytes_in)))
    return {b: (line.hex() if line else "!") for b, line in zip(bytes_in, lines)}


class Glibc:
    def __init__(self):
        libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.open = libc.iconv_open
        self.open.restype = ctypes.c_void_p
        self.open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.iconv = libc.iconv
        self.iconv.restype = ctypes.c_size_t
        self.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                               ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
        self.close = libc.iconv_close
        self.close.argtypes = [ctypes.c_void_p]

    def decoder(self, name):
        handle = self.open(b"UTF-8", name.encode())
        if handle in (None, ctypes.c_void_p(-1).value):
            return None
        out = ctypes.create_string_buffer(64)

        def decode(data):
            self.iconv(handle, None, None, None, None)  # back to the initial state
            src = ctypes.c_char_p(data)
            src_left = ctypes.c_size_t(len(data))
            dst = ctypes.cast(out, ctypes.c_char_p)
            dst_left = ctypes.c_size_t(64)
            result = self.iconv(handle, ctypes.byref(src), ctypes.byref(src_left), ctypes.byref(dst),
                                ctypes.byref(dst_left))
            if result == ctypes.c_size_t(-1).value or src_left.value != 0:
                return "!"
            return out.raw[: 64 - dst_left.value].hex()

        return decode


def main():
    out = sys.stdout
    for page, (glibc_name, codec) in SINGLE_BYTE.items():
        glibc = iconv_command(glibc_name)
        for b in range(256):
            if b == 0x0A:
                continue
            data = bytes([b])
            out.write("%d %02x %s %s\n" % (page, b, glibc.get(b, "-"), python_decode(codec, data)))
    libc = Glibc()
    for page, (glibc_name, codec) in DOUBLE_BYTE.items():
        decode = libc.decoder(glibc_name)
        for lead in range(0x81, 0xFF):
            for trail in range(0x40, 0xFF):
                data = bytes([lead, trail])
                out.write("%d %02x%02x %s %s\n" % (page, lead, trail, decode(data) if decode else "-",
                                                   python_decode(codec, data)))


main()
