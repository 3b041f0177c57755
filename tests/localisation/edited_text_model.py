#!/usr/bin/env python3
"""An independent model of how a typed translation takes the shape of its
English text. Reads lines "<edited> <reference>", each hex-encoded after "="
or "-" for no text, and writes one line per pair in the same encoding."""
import sys

LEADING = b" \t\n\v\f\r"
BLANKS = b" \t\n\r"


def trailing(text):
    # The blanks at the end, the first character excluded.
    body = text[:1] + text[1:].rstrip(BLANKS)
    return text[len(body):]


def reshape(edited, reference):
    if not edited:
        return None
    if reference is None:
        return edited
    lead = reference[: len(reference) - len(reference.lstrip(LEADING))]
    core = edited.lstrip(BLANKS)
    own, ref = trailing(core), trailing(reference)
    if own == ref:
        out = lead + core
    else:
        out = lead + core[: len(core) - len(own)] + ref
    if out.endswith(b"...") != reference.endswith(b"..."):
        out = out[:-3] if out.endswith(b"...") else out + b"..."
    return out


def decode(field):
    return None if field == "-" else bytes.fromhex(field[1:])


def encode(value):
    return "-" if value is None else "=" + value.hex()


for line in sys.stdin:
    edited, reference = line.split()
    print(encode(reshape(decode(edited), decode(reference))))
