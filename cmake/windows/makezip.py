#!/usr/bin/python3
"""Packs the Windows folder into its zip, the same bytes from the same commit
wherever and whenever it is built:

    makezip.py FOLDER ZIP SOURCE_DIR

FOLDER's files go in under FOLDER's own name, in name order, each with the
time of the commit (SOURCE_DATE_EPOCH, or the last commit of SOURCE_DIR),
its mode, and no owner or other times: nothing of the machine or the hour.
"""

import os
import subprocess
import sys
import time
import zipfile


def commit_time(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout
        return int(out.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        # Not a checkout: the earliest time a zip can hold.
        return 315532800


def main():
    folder, target, source = sys.argv[1:4]
    folder = os.path.abspath(folder)
    top = os.path.basename(folder)
    # A zip keeps times to two seconds, from 1980 on.
    when = time.gmtime(max(commit_time(source), 315532800))[:6]
    names = []
    for root, dirs, files in os.walk(folder):
        for name in files:
            names.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    names.sort()
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name in names:
            path = os.path.join(folder, name)
            entry = zipfile.ZipInfo(top + "/" + name, date_time=when)
            entry.create_system = 3  # the mode below is a Unix one
            entry.external_attr = (0o100755 if os.access(path, os.X_OK) else 0o100644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(entry, data.read(), compresslevel=9)
    os.replace(partial, target)


if __name__ == "__main__":
    main()
