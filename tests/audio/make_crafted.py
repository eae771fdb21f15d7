#!/usr/bin/env python3
"""Writes the crafted music files in tests/audio/data/crafted/: small, well-formed Ogg Vorbis streams
(good pages, good checksums, headers in order) whose setup header asks the decoder for something
dangerous. Every one of them must fail to open.

    python3 tests/audio/make_crafted.py            # write the files
    python3 tests/audio/make_crafted.py --verify   # check the committed files match (ctest runs this)

Each stream is one mono 44100 Hz channel with 256-frame blocks; the setup header has book 0 (two
entries, scalar) for the floor and the residue's classes, and book 1 as the residue's value book; one
floor 1 with no partitions, one residue, one mapping, one mode; then four audio packets that give book 0
entry 1 and then code `pick` in book 1.

  wrapped_vq_60000.ogg  book 1: 131072 entries x 32769 dimensions, lookup type 2, 1-bit values, every
                        entry 17 bits long. The product is 2^32 + 131072: a decoder that multiplies in
                        32 bits sizes its table for 131072 values, and entry 60000 reads 7.8 GB past it.
  wrapped_vq_4.ogg      the same book, picking entry 4: reads just past the table's end (20 floats).
  product_overflow.ogg  book 1: 270595 entries x 44033 dimensions, lookup type 2: the product
                        overflows a signed int (what the fuzzer found first).
  codeword_31_bits.ogg  book 0's second entry is 31 bits long, and the packets pick it: a decoder that
                        looks up short books by `1 << length` shifts into the sign bit.
  overfull_code.ogg     book 0 (sparse) has three 1-bit codewords, more than a prefix code can hold: the
                        decoder refuses it, but with its tables on the heap it leaks them doing so (the
                        fuzzer found this once the tables moved to the heap for AddressSanitizer).
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "crafted")


class Bits:
    """Vorbis bit packing: values least significant bit first, bytes filled from their low bit."""

    def __init__(self):
        self.bytes = bytearray()
        self.count = 0

    def put(self, value, width):
        for i in range(width):
            if self.count % 8 == 0:
                self.bytes.append(0)
            if (value >> i) & 1:
                self.bytes[-1] |= 1 << (self.count % 8)
            self.count += 1

    def put_codeword(self, code, length):  # Huffman codewords go out most significant bit first
        for i in reversed(range(length)):
            self.put((code >> i) & 1, 1)


def ilog(x):
    return x.bit_length()


def identification():
    return (b"\x01vorbis" + struct.pack("<IBIiii", 0, 1, 44100, 0, 0, 0) + bytes([0x88, 1]))


def comment():
    return b"\x03vorbis" + struct.pack("<II", 0, 0) + b"\x01"


def setup(book1_entries, book1_dims, book1_length, book0_second_length, book0_extra):
    b = Bits()
    b.put(1, 8)  # two codebooks
    # book 0: one dimension, entries of lengths 1 and book0_second_length, no lookup. With book0_extra,
    # that many more 1-bit entries and then 13 unused ones: a sparse book, as the decoder keeps it
    # when fewer than a quarter of its entries are used.
    sparse = book0_extra > 0
    lengths = [1, book0_second_length] + [1] * book0_extra + ([None] * 13 if sparse else [])
    b.put(0x564342, 24)
    b.put(1, 16)
    b.put(len(lengths), 24)
    b.put(0, 1)  # not ordered
    b.put(1 if sparse else 0, 1)
    for length in lengths:
        if sparse:
            b.put(0 if length is None else 1, 1)
        if length is not None:
            b.put(length - 1, 5)
    b.put(0, 4)  # no lookup
    # book 1: every entry the same length (ordered, one run), lookup type 2 with 1-bit values
    b.put(0x564342, 24)
    b.put(book1_dims, 16)
    b.put(book1_entries, 24)
    b.put(1, 1)  # ordered
    b.put(book1_length - 1, 5)
    b.put(book1_entries, ilog(book1_entries))
    b.put(2, 4)  # lookup type 2
    b.put(0, 32)  # minimum value 0.0
    b.put(0, 32)  # delta 0.0
    b.put(0, 4)  # 1-bit values
    b.put(0, 1)  # no sequence
    values = (book1_entries * book1_dims) % (1 << 32)  # what a 32-bit product makes of it
    if values <= 1 << 20:
        for _ in range(values):
            b.put(0, 1)
    b.put(0, 6)  # one time slot
    b.put(0, 16)
    b.put(0, 6)  # one floor: type 1, no partitions, multiplier 1, range bits 8
    b.put(1, 16)
    b.put(0, 5)
    b.put(0, 2)
    b.put(8, 4)
    b.put(0, 6)  # one residue: type 1 over frames 0..16, one partition of 16, one class
    b.put(1, 16)
    b.put(0, 24)
    b.put(16, 24)
    b.put(15, 24)
    b.put(0, 6)
    b.put(0, 8)  # class book 0
    b.put(1, 3)  # class 0 uses a book in pass 0 only
    b.put(0, 1)
    b.put(1, 8)  # ... book 1
    b.put(0, 6)  # one mapping: one submap, no coupling
    b.put(0, 16)
    b.put(0, 1)
    b.put(0, 1)
    b.put(0, 2)
    b.put(0, 8)
    b.put(0, 8)
    b.put(0, 8)
    b.put(0, 6)  # one mode: short block, mapping 0
    b.put(0, 1)
    b.put(0, 16)
    b.put(0, 16)
    b.put(0, 8)
    b.put(1, 1)  # framing
    return b"\x05vorbis" + bytes(b.bytes)


def audio_packet(pick, book1_length, book0_second_length):
    b = Bits()
    b.put(0, 1)  # audio packet; one mode, so no mode bits
    b.put(1, 1)  # the floor is used
    b.put(100, 8)  # the floor's two end values
    b.put(100, 8)
    b.put_codeword(1 << (book0_second_length - 1), book0_second_length)  # book 0 entry 1: class 0
    b.put_codeword(pick, book1_length)
    b.put(0, 64)
    return bytes(b.bytes)


def crc(data):
    value = 0
    for byte in data:
        value ^= byte << 24
        for _ in range(8):
            value = ((value << 1) ^ 0x04C11DB7) if value & 0x80000000 else value << 1
            value &= 0xFFFFFFFF
    return value


def page(packets, flags, granule, sequence):
    lacing = bytearray()
    for p in packets:
        lacing += bytes([255]) * (len(p) // 255) + bytes([len(p) % 255])
    assert len(lacing) <= 255
    header = struct.pack("<4sBBqIIIB", b"OggS", 0, flags, granule, 0x43524654, sequence, 0, len(lacing))
    body = header + bytes(lacing) + b"".join(packets)
    return body[:22] + struct.pack("<I", crc(body)) + body[26:]


def stream(book1_entries, book1_dims, book1_length, pick, book0_second_length=1, book0_extra=0):
    packets = [audio_packet(pick, book1_length, book0_second_length) for _ in range(4)]
    book_setup = setup(book1_entries, book1_dims, book1_length, book0_second_length, book0_extra)
    return (page([identification()], 2, 0, 0) + page([comment(), book_setup], 0, 0, 1) +
            page(packets, 4, 3 * 128, 2))


FILES = {
    "wrapped_vq_60000.ogg": stream(131072, 32769, 17, 60000),
    "wrapped_vq_4.ogg": stream(131072, 32769, 17, 4),
    "product_overflow.ogg": stream(270595, 44033, 20, 5),
    "codeword_31_bits.ogg": stream(2, 1, 1, 0, book0_second_length=31),
    "overfull_code.ogg": stream(2, 1, 1, 0, book0_extra=1),
}


def main():
    verify = "--verify" in sys.argv[1:]
    os.makedirs(OUT, exist_ok=True)
    stale = []
    for name, data in FILES.items():
        path = os.path.join(OUT, name)
        if verify:
            with open(path, "rb") as f:
                if f.read() != data:
                    stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
            print(f"{path}: {len(data)} bytes")
    if stale:
        print("differs from what make_crafted.py writes: " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
