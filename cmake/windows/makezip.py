#!/usr/bin/python3
"""Packs the Windows folder into its zip, the same bytes from the same commit
wherever and whenever it is built:

    makezip.py FOLDER ZIP SOURCE_DIR

FOLDER's files go in under FOLDER's own name, in name order, each with the
time of the commit (SOURCE_DATE_EPOCH, or the last commit of SOURCE_DIR),
its mode, and no owner or other times: nothing of the machine or the hour.
"""

import os
import sys
import time
import zipfile

# Nothing is to be written into the source tree.
sys.dont_write_bytecode = True
from packagemembers import EARLIEST, commit_time, members  # noqa: E402


def main():
    folder, target, source = sys.argv[1:4]
    folder = os.path.abspath(folder)
    top = os.path.basename(folder)
    # A zip keeps times to two seconds, from 1980 on.
    when = time.gmtime(max(commit_time(source), EARLIEST))[:6]
    names = members(folder)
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
