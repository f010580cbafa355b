#!/usr/bin/env python3
"""Fills the seed folders of the four fuzz targets from the test corpus
(tests/corpus) and the small fixtures of the test suite, the encrypted ones
(tests/fixtures/encryption) among them: the targets open every input with
the empty password, so the fixtures that it opens lead the fuzzers into
decryption.

    make-seeds.py CORPUS FIXTURES OUT

OUT/reader, OUT/parser, OUT/merge and OUT/flate receive small files only
(nothing is copied into the repository). Inputs larger than MAX_SEED are cut:
the fuzzers read at most that much of any input anyway.
"""
import os
import re
import sys
import zlib

MAX_SEED = 64 * 1024
# The merge target's inputs are two files with this line between them.
SEPARATOR = b"\n%%corvex-second-input%%\n"
# Fixture pairs of the merge tests that are meant to be merged together.
MERGE_PAIRS = [("plain-a", "plain-b"), ("objstm-a", "objstm-b"),
               ("font-mapped-a", "font-mapped-b"), ("generation1-a", "generation1-b"),
               ("usemode-a", "usemode-b"),
               # Encrypted inputs of each method, with the plain original and
               # with one another, object streams among them.
               ("rc4-40", "plain"), ("plain", "aes-128"), ("aes-256", "plain"),
               ("rc4-128-object-streams", "aes-256-object-streams"),
               ("aes-128-clear-metadata", "rc4-128-v4"), ("aes-256-r5", "aes-256")]
# Objects cut from each file for the parser target, at most.
OBJECTS_PER_FILE = 40


def pdf_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(".pdf"):
                found.append(os.path.join(root, name))
    return sorted(found)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data[:MAX_SEED])


def seed_name(path):
    return os.path.basename(path).replace(".pdf", "")


def objects_of(data):
    """The texts 'n g obj ... endobj' of a file, stream data included."""
    pieces = []
    for match in re.finditer(rb"\d+\s+\d+\s+obj\b", data):
        end = data.find(b"endobj", match.start())
        if end < 0:
            break
        pieces.append(data[match.start():end + 6])
        if len(pieces) >= OBJECTS_PER_FILE:
            break
    return pieces


def integer_entry(dictionary, key, default):
    found = re.search(rb"/" + key + rb"\s+(-?\d+)", dictionary)
    return int(found.group(1)) if found else default


def flate_header(predictor, columns, colors, bits, beyond=False):
    def word(value):
        return (value & 0xFFFFFFFF).to_bytes(4, "little")
    return bytes([1 if beyond else 0]) + word(predictor) + word(columns) + word(colors) + word(bits)


def flate_streams(data):
    """(parameters, compressed data) of the FlateDecode streams of a file
    whose Length is direct."""
    found = []
    for match in re.finditer(rb"<<((?:(?!>>\s*stream).)*?)>>\s*stream\r?\n", data, re.S):
        dictionary = match.group(1)
        if b"/FlateDecode" not in dictionary:
            continue
        length = re.search(rb"/Length\s+(\d+)(?!\s+\d+\s+R)", dictionary)
        if not length:
            continue
        body = data[match.end():match.end() + int(length.group(1))]
        parameters = (integer_entry(dictionary, b"Predictor", 1),
                      integer_entry(dictionary, b"Columns", 1),
                      integer_entry(dictionary, b"Colors", 1),
                      integer_entry(dictionary, b"BitsPerComponent", 8))
        found.append((parameters, body))
    return found


def png_rows(rows, columns, tag):
    return b"".join(bytes([tag]) + bytes((r * 7 + c * 13) & 0xFF for c in range(columns))
                    for r in range(rows))


def damaged_copies(data):
    """Copies of a file whose cross-reference the reader must repair: every
    offset off by a few bytes, and the table's start lost. They lead the
    reader and merge targets into the scan of the whole file."""
    marker = data.find(b"\n") + 1
    shifted = data[:marker] + b"%shift\n" + data[marker:]
    at = data.rfind(b"startxref")
    no_start = data[:at] + b"startxref\n0\n%%EOF\n" if at >= 0 else data
    return [("shifted", shifted), ("startxref0", no_start)]


def main():
    corpus, fixtures, out = sys.argv[1:4]
    files = pdf_files(corpus) + pdf_files(fixtures)
    contents = {path: open(path, "rb").read() for path in files}

    for path, data in contents.items():
        write(os.path.join(out, "reader"), seed_name(path), data)
        if len(data) <= MAX_SEED:
            for kind, damaged in damaged_copies(data):
                write(os.path.join(out, "reader"), "%s-%s" % (seed_name(path), kind), damaged)
                write(os.path.join(out, "merge"), "%s-%s" % (seed_name(path), kind), damaged)
        pieces = objects_of(data)
        for i, piece in enumerate(pieces):
            write(os.path.join(out, "parser"), "%s-%d" % (seed_name(path), i), piece)

    # A file merged with itself needs no separator; pairs of small files and
    # the fixture pairs of the merge tests get one.
    small = [path for path in files if len(contents[path]) <= MAX_SEED // 2]
    for path in small:
        write(os.path.join(out, "merge"), seed_name(path), contents[path])
    by_name = {seed_name(path): path for path in files}
    pairs = [(by_name[a], by_name[b]) for a, b in MERGE_PAIRS if a in by_name and b in by_name]
    pairs += list(zip(small, small[1:]))
    for first, second in pairs:
        joined = contents[first] + SEPARATOR + contents[second]
        if len(joined) <= MAX_SEED:
            write(os.path.join(out, "merge"),
                  "%s+%s" % (seed_name(first), seed_name(second)), joined)

    flate = os.path.join(out, "flate")
    count = 0
    for path, data in contents.items():
        for parameters, body in flate_streams(data)[:5]:
            write(flate, "%s-%d" % (seed_name(path), count), flate_header(*parameters) + body)
            count += 1
    # Every PNG tag and the TIFF predictor over small images, 1 to 16 bits.
    for tag in range(5):
        write(flate, "png-tag%d" % tag,
              flate_header(10 + tag, 5, 1, 8) + zlib.compress(png_rows(6, 5, tag)))
    for bits in (1, 2, 4, 8, 16):
        write(flate, "tiff-%dbit" % bits,
              flate_header(2, 7, 3, bits) + zlib.compress(bytes(range(200))))
    write(flate, "beyond-length", flate_header(12, 4, 1, 8, True) + zlib.compress(png_rows(3, 4, 2)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
