"""Decodes the files named in manifest.txt with PIL and compares every pixel
with the .rgba file beside it. Exits 77 when PIL is not installed."""

import os
import sys

try:
    from PIL import Image
except ImportError:
    print("PIL is not installed: skipping")
    sys.exit(77)


def check(folder, name, width, height, kind):
    path = os.path.join(folder, name)
    with Image.open(path) as image:
        if image.format != kind:
            return f"{name}: decoded as {image.format}, not {kind}"
        if image.size != (width, height):
            return f"{name}: size {image.size}, expected {(width, height)}"
        decoded = image.convert("RGBA").tobytes()
    with open(path + ".rgba", "rb") as f:
        expected = f.read()
    if len(decoded) != len(expected):
        return f"{name}: {len(decoded)} bytes of pixels, expected {len(expected)}"
    if decoded == expected:
        return None
    for i in range(0, len(expected), 4):
        want, got = expected[i:i + 4], decoded[i:i + 4]
        transparent = want[3] == 0
        if (transparent and got[3] != 0) or (not transparent and got != want):
            x, y = (i // 4) % width, (i // 4) // width
            return f"{name}: pixel ({x}, {y}) is {tuple(got)}, expected {tuple(want)}"
    return None


def main():
    folder = sys.argv[1]
    failures = []
    count = 0
    with open(os.path.join(folder, "manifest.txt")) as manifest:
        for line in manifest:
            name, width, height, kind = line.split()
            count += 1
            problem = check(folder, name, int(width), int(height), kind)
            print(f"{'FAIL' if problem else 'ok  '} {name}" + (f": {problem}" if problem else ""))
            if problem:
                failures.append(problem)
    if count == 0:
        print("no files to check")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
