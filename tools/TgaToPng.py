#!/usr/bin/env python3
"""Converts uncompressed or run-length TGA pictures (24 or 32 bits a pixel) to PNG, with zlib alone.

usage: tools/TgaToPng.py PICTURE.tga [...] [-o FOLDER]
Each PICTURE.tga becomes PICTURE.png beside it, or in FOLDER when one is given.
"""
import os
import struct
import sys
import zlib


def read_tga(path):
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) < 18:
        raise ValueError('%s: too short for a TGA header' % path)
    id_length, colour_map_type, image_type = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack_from('<HHBB', data, 12)
    if colour_map_type != 0 or image_type not in (2, 10) or bits not in (24, 32):
        raise ValueError('%s: only true-colour TGA pictures of 24 or 32 bits are read' % path)
    step = bits // 8
    pos = 18 + id_length
    count = width * height
    pixels = bytearray()
    if image_type == 2:
        pixels = data[pos:pos + count * step]
    else:
        while len(pixels) < count * step and pos < len(data):
            header = data[pos]
            pos += 1
            run = (header & 0x7F) + 1
            if header & 0x80:
                pixels += data[pos:pos + step] * run
                pos += step
            else:
                pixels += data[pos:pos + run * step]
                pos += run * step
    if len(pixels) < count * step:
        raise ValueError('%s: the pixels end early' % path)
    rows = [bytes(pixels[y * width * step:(y + 1) * width * step]) for y in range(height)]
    if not descriptor & 0x20:  # stored from the bottom row up
        rows.reverse()
    if descriptor & 0x10:  # stored from the right
        rows = [b''.join(r[x * step:(x + 1) * step] for x in reversed(range(width))) for r in rows]
    return width, height, step, rows


def write_png(path, width, height, step, rows):
    # TGA holds blue, green, red (alpha); PNG wants red, green, blue (alpha), each row behind a filter byte.
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for x in range(width):
            px = row[x * step:(x + 1) * step]
            raw += bytes((px[2], px[1], px[0])) + (px[3:4] if step == 4 else b'')

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    colour_type = 6 if step == 4 else 2
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def main(argv):
    out = None
    paths = []
    it = iter(argv)
    for arg in it:
        if arg == '-o':
            out = next(it, None)
        else:
            paths.append(arg)
    if not paths or (out is None and '-o' in argv):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path in paths:
        try:
            picture = read_tga(path)
        except (OSError, ValueError) as e:
            print('TgaToPng: %s' % e, file=sys.stderr)
            return 1
        name = os.path.splitext(os.path.basename(path))[0] + '.png'
        target = os.path.join(out if out else os.path.dirname(path), name)
        if out:
            os.makedirs(out, exist_ok=True)
        write_png(target, *picture)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
