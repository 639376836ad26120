#!/usr/bin/python3
"""Draws Dotwren's built-in pictures and its pointer files.

Every picture is a character map below, one character per pixel, with a key
from characters to colours. Edit a map and run

    /usr/bin/python3 pictures/draw_pictures.py [--preview DIR]

to write the pictures into pictures/ and the pointer file into private/.
With --preview, enlarged copies (8x, transparent pixels on a checkerboard)
go to DIR as pictures_<name>.png; that needs PIL, the pictures themselves
do not. The build does not run this script; the files it writes are kept
in the repository.
"""

import argparse
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def rows_of(text):
    rows = [line for line in text.strip("\n").split("\n")]
    width = len(rows[0])
    for n, row in enumerate(rows):
        if len(row) != width:
            sys.exit(f"row {n} is {len(row)} wide, not {width}")
    return rows


# --- Program icon: 32 x 32, the sixteen icon colours, transparent background.
# The ball is lit from the upper right; the red cord runs down its front and,
# behind it, from corner to corner.

# The icon colour table, in the order every Dotwren icon uses.
ICON_COLOURS = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128),
    (128, 0, 0), (128, 0, 128), (128, 128, 0), (192, 192, 192),
    (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255),
    (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255),
]

PROGRAM_ICON_KEY = {
    ".": None,
    "K": (0, 0, 0),
    "N": (0, 0, 128),
    "B": (0, 0, 255),
    "T": (0, 128, 128),
    "C": (0, 255, 255),
    "W": (255, 255, 255),
    "R": (255, 0, 0),
    "D": (128, 0, 0),
    "Y": (255, 255, 0),
    "G": (128, 128, 128),
}

PROGRAM_ICON = """
............DRRD.............DRR
...........GDRRDG..........GDRRD
...........GDRYDG.........GDRYDG
...........GDRRDG........GDRRDG.
...........GDRRDG.......GDRRDG..
...........GDRRDKKKK...GDRRDG...
..........KKDRRDWWWWKKGDRRDG....
.........KTTDRYDWWWWWWKRRDG.....
........KBTTDRYDWWWWWWWKDG......
.......KBBTTDRRDWWWWWWWWK.......
......KNBBTTDRRDWWWWWWWWWK......
......KNBBBTDRRDCWWWWWWWWK......
.....KNNBBBTDRRDCCWWWWWWWWK.....
.....KNNBBBBDRRDCCCWWWWWWWK.....
.....KNNNBBBDRRDCCCCWWWWWWK.....
.....KNNNBBBDRRDTCCCCCWWWCK.....
.....KNNNNBBDRRDTTCCCCCCCCK.....
.....KNNNNNBDRRDTTTTCCCCCCK.....
.....KNNNNNNDRRDTTTTTTCCCTK.....
.....KNNNNNNDRRDBBTTTTTTTTK.....
......KNNNNNDRRDBBBBTTTTTK......
......KNNNNNDRRDBBBBBBBBBK......
......GKNNNNDRRDNBBBBBBBK.......
.....GDRKNNNDRRDNNNNBBBK........
....GDRRDKNNDRRDNNNNNNK.........
...GDRRDG.KKDRRDNNNNKK..........
..GDRRDG...GDRRDKKKK............
.GDRRDG....GDRRDG...............
GDRYDG.....GDRRDG...............
DRRDG......GDRRDG...............
RRDG.......GDRRDG...............
RD..........DRRD................
"""

# --- Thick-brush icon: 16 x 16, a wooden palette with a brush across it.

THICK_BRUSH_TRANSPARENT = (190, 191, 189)

THICK_BRUSH_KEY = {
    ".": THICK_BRUSH_TRANSPARENT,
    "k": (120, 84, 48),     # palette rim and thumb hole
    "h": (248, 232, 196),   # lit rim
    "t": (232, 204, 152),   # wood
    "u": (200, 164, 112),   # shaded rim
    "p": (255, 168, 208),   # paints
    "m": (232, 0, 232),
    "r": (240, 16, 16),
    "o": (255, 140, 0),
    "y": (255, 236, 0),
    "v": (136, 40, 176),
    "g": (96, 224, 96),     # handle
    "G": (0, 128, 0),
    "c": (0, 232, 232),     # ferrule
    "C": (0, 160, 160),
    "R": (200, 0, 0),       # loaded tip
}

THICK_BRUSH = """
.....kkkkkk...GG
...kkhhhhhhkGgG.
..khhrrtootGgG..
.khttrrrtoGgGuk.
.khpptvvtGgGtuk.
khtpmtvtGgGttuuk
khtmmttGgGtttuuk
khyyytGgGttttuuk
khyytGgGtttttuuk
khttccCttttttuuk
khtccCtttttttuuk
.kccCtttttkkuuk.
.RRRttttttkkuuk.
RRRuttttttuuuk..
R..kkuuuuuukk...
.....kkkkkk.....
"""

# --- Mouse body: 40 x 49, greys. The swatches of the two slots cover its
# top 20 rows, so the shading that shows is the lower half. White is the
# transparent entry, used only at the four corners.

MOUSE_BODY_KEY = {
    ".": (255, 255, 255),
    "1": (251, 251, 251),
    "2": (244, 244, 244),
    "3": (236, 236, 236),
    "4": (228, 228, 228),
    "5": (220, 220, 220),
    "6": (211, 211, 211),
    "7": (200, 200, 200),
    "8": (188, 188, 188),
    "9": (176, 176, 176),
    "a": (164, 164, 164),
    "b": (152, 152, 152),
    "c": (140, 140, 140),
    "d": (120, 120, 120),
    "e": (100, 100, 100),
    "#": (0, 0, 0),
}

MOUSE_BODY = """
.11111111111111111111111111111111112345.
1111111111111111111111111111111111123456
1111111111111111111111111111111111123456
1121212121212121212121212121212121224466
1222222222222222222222222222222222234567
1222222222222222222222222222222222234567
1222222222222222222222222222222222234567
2232323232323232323232323232323232335577
2333333333333333333333333333333333345678
2333333333333333333333333333333333345678
2333333333333333333333333333333333345678
3343434343434343434343434343434343446688
3444444444444444444444444444444444456789
3444444444444444444444444444444444456789
3444444444444444444444444444444444456789
3444444444444444444444444444444444456789
354545454545454545454545454545454546688a
455555555555555555555555555555555556789a
455555555555555555555555555555555556789a
455555555555555555555555555555555556789a
455555555555555555555555555555555556789a
455555555555555555555555555555555556789a
465656565656565656565656565656565657799b
56666666666666666666666666666666666789ab
56666666666666666666666666666666666789ab
56666666666666666666666666666666666789ab
56666666666666666666666666666666666789ab
66767676767676767676767676767676767799bb
6777777777777777777777777777777777789abc
6777777777777777777777777777777777789abc
6777777777777777777777777777777777789abc
6777777777777777777777777777777777789abc
6878787878787878787878787878787878799bbd
788888888888888888888888888888888889abcd
788888888888888888888888888888888889abcd
788888888888888888888888888888888889abcd
788888888888888888888888888888888889abcd
889898989898989898989898989898989899bbdd
89###9##9999###999#999#999####999###bcde
89#99#99#99#999#99#999#99#999999#99a#cde
89#99#99#99#999#99#999#999###999#####cde
a9#99#99#99#999#99#999#999999#99#99abcde
aa#a9#9a#a9a###a9a9####a9####a9a9####dde
baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcdee
baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabcdee
edcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcbcceeee
eeeddddddddddddddddddddddddddddddddeeeee
eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee
.eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee.
"""

# --- Eraser button: 50 x 20, greys, a raised block with a mottled end cap.
# The face is the transparent colour of the editor, so the button shows the
# colour it gives.

ERASER_KEY = {
    "#": (0, 0, 0),
    "1": (47, 47, 47),
    "2": (72, 72, 72),
    "3": (96, 96, 96),
    "4": (112, 112, 112),
    "5": (120, 120, 120),
    "6": (128, 128, 128),
    "7": (136, 136, 136),
    "8": (144, 144, 144),
    "9": (152, 152, 152),
    "a": (160, 160, 160),
    "b": (168, 168, 168),
    "-": (192, 192, 192),
    "l": (213, 213, 213),
    "t": (230, 230, 230),
    "w": (244, 244, 244),
}

ERASER = """
ttttttttttttttttttttttttttttttttttttttttttttttttt1
lb8967876lwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww31
l68967994l--------------------------------------31
l78967964l--------------------------------------31
l9688a984l--------------------------------------31
la8879b76l--------------------------------------31
l769a89b6l--#####-------------------------------31
laba98976l--#-----------------------------------31
labaa7784l--#------#-##--###--####---##---#-##--31
lb8a96785l--####---##------#-----#--#--#--##----31
lbaa77aa4l--#------#-----###---##---####--#-----31
laaa9b6a4l--#------#----#--#--#-----#-----#-----31
l7a69a895l--#####--#-----###--####---###--#-----31
la78a98a5l--------------------------------------31
l77656685l--------------------------------------31
l69969885l--------------------------------------31
l85585954l--------------------------------------31
l59596785l--------------------------------------31
l2222222233333333333333333333333333333333333333331
11111111111111111111111111111111111111111111111111
"""

# --- Cartoon face: 32 x 32, eight table entries of which six are drawn.

FACE_TRANSPARENT = (192, 192, 192)

FACE_KEY = {
    ".": FACE_TRANSPARENT,
    "h": (156, 135, 114),   # hair
    "d": (68, 68, 68),      # hair strands
    "k": (0, 0, 0),
    "s": (255, 204, 153),   # skin
    "w": (255, 255, 255),   # glints in the eyes
}
# Filler entries: the table has eight entries, the picture uses six.
FACE_SPARE = [(128, 0, 0), (0, 0, 128)]

FACE = """
.....k....k....kk....kk...k.....
....khk..khk..khhk..khk..khk....
....kdk..kdk..khdk..kdk..kdk....
...khdhhkhdhhkhhdhhkhdhhkhdhk...
.khdhhhhhhdhhhhhdhhhhdhhhhhdhhk.
.khhdhhhhdhhhhhhdhhhhhdhhhhdhhk.
.khdhhhhhdhkhhhdhhhkhhdhhhhhdhk.
.khdhhkhhhhhkhhdhhkhhhhhhkhhhhk.
.khhhhhhkhhhkhhhhhhkhhhkhhhhhhk.
.khhkkhkskhkskhkkhkskhkskhkkhhk.
.khhksksssksssksskssskssskskhhk.
.khhksssssssssssssssssssssskhhk.
.khhksskkkksssssssssskkkksskhhk.
.kksssksssskssssssssksssskssskk.
kssksssskkksssssssssskkksssskssk
kskssssskkwsssssssssskkwsssssksk
kskssssskkksssssssssskkksssssksk
kskssssskkksssssksssskkksssssksk
kssssssssssssssskssssssssssssssk
kssksssssssssssskssssssssssskssk
.kksssssssssssskssssssssssssskk.
..kssssssssssssssssssssssssssk..
..kssssssssssssssssssksssssssk..
..kssssssssksssssssskssssssssk..
..kssssssssskksssskksssssssssk..
..kssssssssssskkkksssssssssssk..
...kssssssssssssssssssssssssk...
....kssssssssssssssssssssssk....
.....kssssssssssssssssssssk.....
......kksssssssssssssssskk......
........kksssssssssssskk........
..........kkkkkkkkkkkk..........
"""

# --- Pointers: 32 x 32 monochrome, k black, w white, . transparent.

HAND_HOT_SPOT = (13, 9)

HAND = """
................................
................................
................................
................................
................................
................................
................................
................................
................................
............kk..................
...........kwwk.................
...........kwwk.................
...........kwwk.................
...........kwwk.................
...........kwwkkk...............
...........kwwkwwkkk............
...........kwwkwwkwwkk..........
........kk.kwwkwwkwwkwwk........
.......kwwkkwwkwwkwwkwwk........
.......kwwwkwwwwwwwwwwwk........
.......kwwwwwwwwwwwwwwwk........
........kwwwwwwwwwwwwwwk........
.........kwwwwwwwwwwwwwk........
..........kwwwwwwwwwwwk.........
..........kwwwwwwwwwwwk.........
..........kkkkkkkkkkkkk.........
..........kkkkkkkkkkkkk.........
..........kkkkkkkkkkkkk.........
................................
................................
................................
................................
"""

# A large arrow pointing up and left; its tip is the top-left pixel.
ARROW_HOT_SPOT = (0, 0)

ARROW = """
wwwwwwwwwwwwwwwwww..............
wkkkkkkkkkkkkkkkkw..............
wkkkkkkkkkkkkkkkww..............
wkkkkkkkkkkkkkkww...............
wkkkkkkkkkkkkkww................
wkkkkkkkkkkkkww.................
wkkkkkkkkkkkww..................
wkkkkkkkkkkww...................
wkkkkkkkkkkww...................
wkkkkkkkkkkkww..................
wkkkkkkkkkkkkww.................
wkkkkkkwwkkkkkww................
wkkkkkwwwwkkkkkww...............
wkkkkww..wwkkkkkww..............
wkkkww....wwkkkkkww.............
wkkww......wwkkkkkww............
wkww........wwkkkkkww...........
www..........wwkkkkkww..........
..............wwkkkkkww.........
...............wwkkkkkww........
................wwkkkkkww.......
.................wwkkkkkww......
..................wwkkkkkw......
...................wwkkkww......
....................wwkww.......
.....................www........
................................
................................
................................
................................
................................
................................
"""


# --- Writers --------------------------------------------------------------

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def indexed_png(rows, key, transparent=None, spare=()):
    """An 8-bit palette PNG. The table holds the key's colours in key order,
    then the spare entries; `transparent` gets alpha 0 in a tRNS chunk."""
    table = list(dict.fromkeys(key.values())) + list(spare)
    index = {ch: table.index(colour) for ch, colour in key.items()}
    raw = b"".join(b"\0" + bytes(index[ch] for ch in row) for row in rows)
    ihdr = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 3, 0, 0, 0)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
    out += png_chunk(b"PLTE", b"".join(bytes(c) for c in table))
    if transparent is not None:
        t = table.index(transparent)
        out += png_chunk(b"tRNS", b"\xff" * t + b"\0")
    out += png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")
    return out


def rgba_png(rows, key):
    """A 32-bit PNG; characters keyed to None are fully transparent."""
    def pixel(ch):
        c = key[ch]
        return bytes((0, 0, 0, 0)) if c is None else bytes(c) + b"\xff"
    raw = b"".join(b"\0" + b"".join(pixel(ch) for ch in row) for row in rows)
    ihdr = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def mask_bits(rows):
    """AND mask, bottom row first, 1 where transparent."""
    out = b""
    for row in reversed(rows):
        bits = 0
        for ch in row:
            bits = (bits << 1) | (1 if ch == "." else 0)
        out += bits.to_bytes(len(row) // 8, "big")
    return out


def program_icon(rows):
    """ICO with one 32 x 32 image at 4 bits per pixel and its AND mask: 766 bytes."""
    index = {ch: (0 if c is None else ICON_COLOURS.index(c)) for ch, c in PROGRAM_ICON_KEY.items()}
    colour_bits = b""
    for row in reversed(rows):
        for x in range(0, 32, 2):
            colour_bits += bytes(((index[row[x]] << 4) | index[row[x + 1]],))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in ICON_COLOURS)
    header = struct.pack("<IiiHHIIiiII",
                         40,        # header size
                         32,        # width
                         64,        # height: colour rows and mask rows
                         1,         # planes
                         4,         # bits per pixel
                         0,         # no compression
                         512 + 128, # image size
                         0, 0,      # resolution
                         0,         # colours used: all sixteen
                         0)         # important colours
    image = header + table + colour_bits + mask_bits(rows)
    directory = struct.pack("<HHH", 0, 1, 1)            # reserved, icon, one image
    entry = struct.pack("<BBBBHHII",
                        32, 32,     # width, height
                        16, 0,      # colours, reserved
                        1, 4,       # planes, bits per pixel
                        len(image), 6 + 16)
    data = directory + entry + image
    assert len(data) == 766
    return data


def cursor(rows, hot_spot):
    """CUR with one 32 x 32 monochrome image; the hot spot sits where an icon
    entry keeps its planes and bit count."""
    for row in rows:
        for ch in row:
            if ch not in ".kw":
                sys.exit(f"pointer maps use only . k w, not {ch!r}")
    xor_bits = b""
    for row in reversed(rows):
        bits = 0
        for ch in row:
            bits = (bits << 1) | (1 if ch == "w" else 0)
        xor_bits += bits.to_bytes(4, "big")
    header = struct.pack("<IiiHHIIiiII",
                         40,        # header size
                         32,        # width
                         64,        # height: XOR rows and AND rows
                         1,         # planes
                         1,         # bits per pixel
                         0,         # no compression
                         128 + 128, # image size
                         0, 0,      # resolution
                         2,         # colours used
                         0)         # important colours
    table = bytes((0, 0, 0, 0, 255, 255, 255, 0))      # black, white
    image = header + table + xor_bits + mask_bits(rows)
    directory = struct.pack("<HHH", 0, 2, 1)            # reserved, cursor, one image
    entry = struct.pack("<BBBBHHII",
                        32, 32,     # width, height
                        2, 0,       # colours, reserved
                        hot_spot[0], hot_spot[1],
                        len(image), 6 + 16)
    return directory + entry + image


POINTER_KEY = {".": None, "k": (0, 0, 0), "w": (255, 255, 255)}


def preview(rows, key, path, transparent=None, scale=8):
    from PIL import Image
    height, width = len(rows), len(rows[0])
    im = Image.new("RGB", (width * scale, height * scale))
    px = im.load()
    for y in range(height * scale):
        for x in range(width * scale):
            c = key[rows[y // scale][x // scale]]
            if c is None or c == transparent:
                c = (204, 204, 204) if (x // 4 + y // 4) % 2 else (240, 240, 240)
            px[x, y] = c
    im.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--preview", metavar="DIR", help="also write enlarged previews to DIR")
    args = parser.parse_args()

    icon = rows_of(PROGRAM_ICON)
    brush = rows_of(THICK_BRUSH)
    mouse = rows_of(MOUSE_BODY)
    eraser = rows_of(ERASER)
    face = rows_of(FACE)
    hand = rows_of(HAND)
    arrow = rows_of(ARROW)

    files = {
        os.path.join(HERE, "program.ico"): program_icon(icon),
        os.path.join(HERE, "program.png"): rgba_png(icon, PROGRAM_ICON_KEY),
        os.path.join(HERE, "thickbrush.png"): indexed_png(brush, THICK_BRUSH_KEY, THICK_BRUSH_TRANSPARENT),
        os.path.join(HERE, "mousebody.png"): indexed_png(mouse, MOUSE_BODY_KEY, MOUSE_BODY_KEY["."]),
        os.path.join(HERE, "eraser.png"): indexed_png(eraser, ERASER_KEY),
        os.path.join(HERE, "face.png"): indexed_png(face, FACE_KEY, FACE_TRANSPARENT, FACE_SPARE),
        os.path.join(HERE, "hand.cur"): cursor(hand, HAND_HOT_SPOT),
        os.path.join(ROOT, "private", "Lgbarrow.cur"): cursor(arrow, ARROW_HOT_SPOT),
    }
    for path, data in files.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"{os.path.relpath(path, ROOT)}: {len(data)} bytes")

    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        shots = [
            ("program", icon, PROGRAM_ICON_KEY, None),
            ("thickbrush", brush, THICK_BRUSH_KEY, THICK_BRUSH_TRANSPARENT),
            ("mousebody", mouse, MOUSE_BODY_KEY, MOUSE_BODY_KEY["."]),
            ("eraser", eraser, ERASER_KEY, None),
            ("face", face, FACE_KEY, FACE_TRANSPARENT),
            ("hand", hand, POINTER_KEY, None),
            ("lgbarrow", arrow, POINTER_KEY, None),
        ]
        for name, rows, key, transparent in shots:
            preview(rows, key, os.path.join(args.preview, f"pictures_{name}.png"), transparent)


if __name__ == "__main__":
    main()
