"""What the Windows package holds, for the zip and the installer alike: the
files of the installed folder, named as they go in, and the time of the
commit that every one of them carries."""

import os
import subprocess

# The earliest time a zip can hold, for a source that is not a checkout.
EARLIEST = 315532800


def commit_time(source):
    """SOURCE_DATE_EPOCH, or the time of the last commit of `source`."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout
        return int(out.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        return EARLIEST


def members(folder):
    """Every file below `folder`, as a path relative to it with forward
    slashes, in name order."""
    names = []
    for root, _, files in os.walk(folder):
        for name in files:
            names.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return sorted(names)
