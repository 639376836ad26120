#!/usr/bin/python3
"""Writes the seed corpus of the fuzz targets: small pictures of every kind the
loader meets, drawn here so the corpus holds nothing from elsewhere.

    /usr/bin/python3 fuzz/make_corpus.py

Bitmaps, icons and cursors are put together byte by byte, so every depth,
compression and header the readers take apart is there; PNG, GIF and JPEG
come from Pillow, and the Netpbm and X formats that Qt also reads are written
as text or by Pillow. Each input of fuzz_open starts with one byte that picks the
file's extension (see Suffixes in fuzz_open.cpp); the pointer file's inputs
are plain cursor files.
"""

import io
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OPEN = os.path.join(HERE, "corpus", "fuzz_open")
POINTER = os.path.join(HERE, "corpus", "fuzz_pointerfile")

# Must match the order in fuzz_open.cpp.
SUFFIXES = ["", ".ico", ".bmp", ".dib", ".cur", ".gif", ".jpg", ".png"]


def colour(x, y):
    return ((x * 37 + y * 11) & 255, (y * 23 + 64) & 255, (x * y * 5 + 128) & 255)


def index(x, y, colours):
    return (x // 2 + y // 3) % colours


def palette(colours):
    return [((i * 53) & 255, (i * 97 + 40) & 255, (i * 29 + 200) & 255) for i in range(colours)]


# --- Bitmaps -----------------------------------------------------------------


def rows(w, h, bits, pixel, colours, top_down=False):
    """Pixel rows as stored: padded to 4 bytes, bottom-up unless top_down."""
    out = b""
    order = range(h) if top_down else range(h - 1, -1, -1)
    for y in order:
        row = bytearray()
        if bits in (1, 4, 8):
            per_byte = 8 // bits
            for x0 in range(0, w, per_byte):
                byte = 0
                for k in range(per_byte):
                    x = x0 + k
                    v = index(x, y, colours) if x < w else 0
                    byte |= v << (8 - bits * (k + 1))
                row.append(byte)
        else:
            for x in range(w):
                r, g, b = colour(x, y)
                if bits == 16:
                    row += struct.pack("<H", ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
                elif bits == 24:
                    row += bytes((b, g, r))
                else:
                    row += bytes((b, g, r, (x * 16) & 255))
        while len(row) % 4:
            row.append(0)
        out += bytes(row)
    return out


def info40(w, h, bits, compression=0, size_image=0, colours_used=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, size_image, 2835, 2835, colours_used, 0)


def colour_table(colours, entry=4):
    out = b""
    for r, g, b in palette(colours):
        out += bytes((b, g, r, 0))[:entry]
    return out


def bmp(info, table, pixels, extra=b""):
    offset = 14 + len(info) + len(extra) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + extra + table + pixels


def rle8(w, h):
    """Runs, a literal stretch, a jump and an early end of line."""
    out = bytearray()
    for y in range(h):
        if y == 3:
            out += bytes((0, 2, 3, 1))  # jump 3 right, 1 down
            continue
        out += bytes((5, y % 16))
        literal = [(y + k) % 16 for k in range(4)]
        out += bytes((0, len(literal))) + bytes(literal)
        if y % 4 == 1:
            out += bytes((0, 0))  # end of line before the row is full
            continue
        out += bytes((w - 9, 7))
        out += bytes((0, 0))
    out += bytes((0, 1))
    return bytes(out)


def rle4(w, h):
    out = bytearray()
    for y in range(h):
        out += bytes((6, 0x12 + y % 8))
        out += bytes((0, 4, 0x34, 0x56))  # literal of four pixels
        out += bytes((w - 10, 0x9A))
        out += bytes((0, 0))
    out += bytes((0, 1))
    return bytes(out)


def bitmaps():
    w, h = 16, 12
    yield "bmp-1bit", 2, bmp(info40(w, h, 1), colour_table(2), rows(w, h, 1, None, 2))
    yield "bmp-4bit", 2, bmp(info40(w, h, 4), colour_table(16), rows(w, h, 4, None, 16))
    yield "bmp-8bit", 2, bmp(info40(w, h, 8), colour_table(256), rows(w, h, 8, None, 200))
    yield "bmp-8bit-20-colours", 2, bmp(info40(w, h, 8, colours_used=20), colour_table(20), rows(w, h, 8, None, 20))
    stream = rle8(w, h)
    yield "bmp-rle8", 2, bmp(info40(w, h, 8, 1, len(stream)), colour_table(256), stream)
    stream = rle4(w, h)
    yield "bmp-rle4", 2, bmp(info40(w, h, 4, 2, len(stream)), colour_table(16), stream)
    yield "bmp-16bit-555", 2, bmp(info40(w, h, 16), b"", rows(w, h, 16, None, 0))
    masks565 = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    yield "bmp-16bit-565-bitfields", 2, bmp(info40(w, h, 16, 3), b"", rows(w, h, 16, None, 0), masks565)
    yield "bmp-24bit", 2, bmp(info40(w, h, 24), b"", rows(w, h, 24, None, 0))
    yield "bmp-24bit-top-down", 2, bmp(info40(w, -h, 24), b"", rows(w, h, 24, None, 0, top_down=True))
    yield "bmp-32bit", 2, bmp(info40(w, h, 32), b"", rows(w, h, 32, None, 0))
    masks32 = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    yield "bmp-32bit-bitfields", 2, bmp(info40(w, h, 32, 3), b"", rows(w, h, 32, None, 0), masks32)
    # Version 4 and 5 headers, with an alpha mask.
    v4 = struct.pack("<IiiHHIIiiII", 108, w, h, 1, 32, 3, 0, 0, 0, 0, 0)
    v4 += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000) + b"sRGB"[::-1] + bytes(36) + bytes(12)
    yield "bmp-v4-alpha", 2, bmp(v4, b"", rows(w, h, 32, None, 0))
    v5 = v4[:0] + struct.pack("<I", 124) + v4[4:] + struct.pack("<IIII", 4, 0, 0, 0)
    yield "bmp-v5-alpha", 2, bmp(v5, b"", rows(w, h, 32, None, 0))
    # The old 12-byte header, its colour table of three-byte entries.
    old = struct.pack("<IhhHH", 12, w, h, 1, 8)
    yield "bmp-old-header-8bit", 2, bmp(old, colour_table(256, 3), rows(w, h, 8, None, 256))
    old24 = struct.pack("<IhhHH", 12, w, h, 1, 24)
    yield "bmp-old-header-24bit", 2, bmp(old24, b"", rows(w, h, 24, None, 0))
    os2 = struct.pack("<IiiHHIIiiII", 64, w, h, 1, 4, 0, 0, 0, 0, 0, 0) + bytes(24)
    yield "bmp-os2-64-byte-header", 2, bmp(os2, colour_table(16), rows(w, h, 4, None, 16))
    # The same without the file header, named .dib.
    yield "dib-24bit", 3, info40(w, h, 24) + rows(w, h, 24, None, 0)
    yield "dib-8bit", 3, info40(w, h, 8) + colour_table(256) + rows(w, h, 8, None, 256)


# --- Icons and cursors -------------------------------------------------------


def icon_image(w, h, bits, masked=lambda x, y: x < 2):
    """The bitmap of one icon image: header of twice the height, colours, mask."""
    colours = 1 << bits if bits <= 8 else 0
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, 0, 0, 0, 0, 0)
    mask = b""
    for y in range(h - 1, -1, -1):
        row = bytearray((w + 31) // 32 * 4)
        for x in range(w):
            if masked(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return header + colour_table(colours) + rows(w, h, bits, None, colours) + mask


def png_image(w, h, mode="RGBA"):
    image = Image.new(mode, (w, h))
    for y in range(h):
        for x in range(w):
            # Bands of eight, so that large ones compress to little.
            r, g, b = colour(x // 8, y // 8)
            image.putpixel((x, y), (r, g, b, (x * 255) // max(1, w - 1)) if mode == "RGBA" else (r, g, b))
    out = io.BytesIO()
    image.save(out, "PNG", optimize=True)
    return out.getvalue()


def directory(kind, entries):
    """entries: (width, height, colours, planes or hot x, bits or hot y, data)."""
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for w, h, colours, a, b, data in entries:
        out += struct.pack("<BBBBHHII", w & 255, h & 255, colours, 0, a, b, len(data), offset)
        offset += len(data)
        body += data
    return out + body


def icons():
    yield "ico-several-depths", 1, directory(1, [
        (16, 16, 16, 1, 4, icon_image(16, 16, 4)),
        (32, 32, 0, 1, 8, icon_image(32, 32, 8)),
        (32, 32, 0, 1, 24, icon_image(32, 32, 24)),
        (32, 32, 0, 1, 32, icon_image(32, 32, 32, lambda x, y: False)),
        (48, 48, 0, 1, 32, png_image(48, 48)),
    ])
    yield "ico-1bit", 1, directory(1, [(32, 32, 2, 1, 1, icon_image(32, 32, 1))])
    yield "ico-16bit-beside-8bit", 1, directory(1, [
        (32, 32, 0, 1, 16, icon_image(32, 32, 16)),
        (32, 32, 0, 1, 8, icon_image(32, 32, 8)),
    ])
    yield "ico-png-256", 1, directory(1, [(0, 0, 0, 1, 32, png_image(256, 256, "RGB"))])
    yield "ico-4bit-32", 1, directory(1, [(32, 32, 16, 1, 4, icon_image(32, 32, 4, lambda x, y: (x + y) % 5 == 0))])


def cursors():
    yield "cur-monochrome", directory(2, [(32, 32, 2, 3, 5, icon_image(32, 32, 1))])
    yield "cur-several", directory(2, [
        (16, 16, 2, 0, 0, icon_image(16, 16, 1)),
        (32, 32, 0, 15, 15, icon_image(32, 32, 32, lambda x, y: False)),
    ])
    yield "cur-png", directory(2, [(32, 32, 0, 8, 8, png_image(32, 32))])
    yield "cur-8bit", directory(2, [(24, 24, 0, 1, 2, icon_image(24, 24, 8))])


# --- Pillow's formats --------------------------------------------------------


def picture(w, h, mode="RGB"):
    image = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            image.putpixel((x, y), colour(x, y))
    return image.convert(mode) if mode != "RGB" else image


def saved(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def pillow_files():
    png = 7
    yield "png-rgb", png, saved(picture(16, 16), "PNG")
    rgba = picture(16, 16).convert("RGBA")
    rgba.putalpha(Image.linear_gradient("L").resize((16, 16)))
    yield "png-rgba", png, saved(rgba, "PNG")
    yield "png-palette", png, saved(picture(16, 16).convert("P"), "PNG", transparency=0)
    yield "png-grey", png, saved(picture(16, 16, "L"), "PNG")
    yield "png-grey-alpha", png, saved(rgba.convert("LA"), "PNG")
    yield "png-16bit", png, saved(picture(16, 16, "L").convert("I;16"), "PNG")
    yield "png-unnamed", 0, saved(picture(8, 8), "PNG")

    gif = 5
    pal = picture(16, 16).convert("P", palette=Image.ADAPTIVE, colors=16)
    yield "gif-16-colours", gif, saved(pal, "GIF")
    yield "gif-transparent", gif, saved(pal, "GIF", transparency=3)
    yield "gif-interlaced", gif, saved(pal, "GIF", interlace=True)
    frames = [pal, pal.rotate(90)]
    yield "gif-two-frames", gif, saved(frames[0], "GIF", save_all=True, append_images=frames[1:], duration=50, loop=0)
    small = picture(4, 4).convert("P", palette=Image.ADAPTIVE, colors=4)
    data = bytearray(saved(small, "GIF"))
    data[6:10] = struct.pack("<HH", 40, 30)  # a screen larger than its one frame
    yield "gif-small-frame", gif, bytes(data)

    jpg = 6
    yield "jpeg-baseline", jpg, saved(picture(16, 16), "JPEG", quality=80)
    yield "jpeg-progressive", jpg, saved(picture(24, 24), "JPEG", quality=80, progressive=True)
    yield "jpeg-grey", jpg, saved(picture(16, 16, "L"), "JPEG", quality=80)
    yield "jpeg-420", jpg, saved(picture(24, 16), "JPEG", quality=70, subsampling=2)
    yield "jpeg-exif", jpg, saved(picture(16, 16), "JPEG", quality=80, exif=b"Exif\x00\x00" + bytes(16))


def netpbm_and_x_files():
    """The other formats Qt reads, opened through the all-files filter."""
    image = picture(8, 6)
    yield "ppm-raw", 0, saved(image, "PPM")
    yield "pgm-raw", 0, saved(image.convert("L"), "PPM")
    yield "pbm-raw", 0, saved(image.convert("1"), "PPM")
    ascii_ppm = "P3\n8 6\n255\n" + "\n".join(
        " ".join("%d %d %d" % colour(x, y) for x in range(8)) for y in range(6)) + "\n"
    yield "ppm-ascii", 0, ascii_ppm.encode()
    yield "pbm-ascii", 0, ("P1\n8 6\n" + "\n".join(
        " ".join(str((x + y) % 2) for x in range(8)) for y in range(6)) + "\n").encode()
    yield "xbm", 0, saved(image.convert("1"), "XBM")
    xpm = ['/* XPM */', 'static char *picture[] = {', '"8 6 3 1",', '"  c None",', '". c #FF0000",', '"+ c #0000FF",']
    xpm += ['"' + "".join(" .+"[(x + y) % 3] for x in range(8)) + '",' for y in range(6)]
    xpm += ['};']
    yield "xpm", 0, ("\n".join(xpm) + "\n").encode()


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    count = 0
    for name, suffix, data in list(bitmaps()) + list(icons()) + list(pillow_files()) + list(netpbm_and_x_files()):
        write(OPEN, name, bytes((suffix,)) + data)
        count += 1
    for name, data in cursors():
        write(OPEN, name, bytes((4,)) + data)
        write(POINTER, name, data)
        count += 2
    # An icon as a pointer file is refused; the reader still has to cope.
    write(POINTER, "ico-not-a-cursor", next(icons())[2])
    print(f"wrote {count + 1} inputs")


if __name__ == "__main__":
    main()
