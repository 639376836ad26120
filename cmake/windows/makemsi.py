#!/usr/bin/python3
"""Writes the Windows installer of the Windows folder with wixl:

    makemsi.py FOLDER MSI VERSION MAKER ICON SOURCE_DIR

A per-user install, which needs no administrator, into
%LOCALAPPDATA%\\Programs\\Dotwren, with a Start-menu shortcut and an entry in
the installed programs. Every code that Windows Installer tells packages,
products and components apart by comes from names and the version, never
from chance, so that two builds of one commit give the same installer, and
one version upgrades another in place.

Debian's wixl (msitools 0.101) leaves the database's code page unset, and
then crashes on Japanese texts, which the code page of its locale cannot
hold; it writes the summary's texts in UTF-8 whatever code page the summary
names, a random package code and the time of the build. So every text that
is not ASCII goes in as an ASCII stand-in of the same length in code page
932; msibuild then gives the database that code page, and the finished file
gets, in place, the texts' bytes in that code page (the string pool and the
summary keep only lengths), the package code and the commit's time.
"""

import os
import re
import struct
import time
import shutil
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

# Nothing is to be written into the source tree.
sys.dont_write_bytecode = True
from packagemembers import commit_time, members  # noqa: E402

# Dotwren's own name space for the codes; the upgrade code stays the same for
# every version, for ever.
NAMESPACE = uuid.UUID("5b0f2d55-3a6e-4c1b-9a2e-6f3d2c7a8b10")
PRODUCT = "Dotwren ドットレン"


CODEPAGE = "cp932"


class StandIns:
    """ASCII stand-ins for the texts that wixl cannot take."""

    def __init__(self):
        self.texts = {}

    def __call__(self, text):
        if text.isascii():
            return text
        if text not in self.texts:
            length = len(text.encode(CODEPAGE))
            mark = f"QZ{len(self.texts)}Q"
            if length < len(mark) + 2:
                sys.exit(f"makemsi.py: {text!r} is too short for a stand-in")
            self.texts[text] = (mark + "x" * length)[:length - 1] + "Q"
        return self.texts[text]

    def put_back(self, path):
        with open(path, "rb") as f:
            data = f.read()
        for text, stand_in in self.texts.items():
            old = stand_in.encode("ascii")
            # In the string pool, and in the summary, which is in the same code page.
            if old not in data:
                sys.exit(f"makemsi.py: the stand-in for {text!r} is not in {path}")
            data = data.replace(old, text.encode(CODEPAGE))
        with open(path, "wb") as f:
            f.write(data)


def filetime(t):
    return struct.pack("<Q", (t + 11644473600) * 10000000)


def put_in_place(path, replacements, what, at_least=1):
    with open(path, "rb") as f:
        data = f.read()
    found = 0
    for old, new in replacements.items():
        found += data.count(old)
        data = data.replace(old, new)
    if found < at_least:
        sys.exit(f"makemsi.py: {what} is not in {path}")
    with open(path, "wb") as f:
        f.write(data)


def code(*parts):
    return "{" + str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper() + "}"


def ident(kind, relative):
    # Identifiers take letters, digits, dots and underscores; a code keeps
    # them apart whatever the names hold.
    return kind + "_" + uuid.uuid5(NAMESPACE, relative).hex[:20]


def tree_of(names):
    """The package's members as folders, each its files and its subfolders."""
    top = ([], {})
    for name in names:
        *parents, leaf = name.split("/")
        node = top
        for part in parents:
            node = node[1].setdefault(part, ([], {}))
        node[0].append(leaf)
    return top


def folder_xml(node, folder, relative, components, depth, base, text):
    pad = "  " * depth
    lines = []
    files = sorted(node[0])
    subfolders = sorted(node[1])
    if files:
        # One component for a folder's files, its first file the key.
        component = ident("c", "files:" + relative)
        components.append(component)
        lines.append(f'{pad}<Component Id="{component}" Guid="{code("component", relative)}" Win64="yes">')
        for n, name in enumerate(files):
            # wixl takes sources by relative paths alone.
            path = os.path.relpath(os.path.join(folder, name), base)
            key = ' KeyPath="yes"' if n == 0 else ""
            lines.append(f'{pad}  <File Id="{ident("f", relative + "/" + name)}" Name={quoteattr(text(name))} '
                         f'Source={quoteattr(path)}{key}/>')
        lines.append(f"{pad}</Component>")
    for name in subfolders:
        sub = relative + "/" + name
        lines.append(f'{pad}<Directory Id="{ident("d", sub)}" Name={quoteattr(text(name))}>')
        lines.extend(folder_xml(node[1][name], os.path.join(folder, name), sub, components, depth + 1, base, text))
        lines.append(f"{pad}</Directory>")
    return lines


def main():
    folder, target, version, maker, icon, source = sys.argv[1:7]
    if not os.path.isfile(icon):
        sys.exit(f"makemsi.py: no icon file {icon}")
    text = StandIns()
    epoch = commit_time(source)
    names = members(folder)
    # The cabinet keeps each file's time.
    for name in names:
        os.utime(os.path.join(folder, name), (epoch, epoch))
    work = tempfile.mkdtemp()
    components = []
    files = folder_xml(tree_of(names), os.path.abspath(folder), "", components, 5, work, text)
    icon = os.path.relpath(os.path.abspath(icon), work)
    components += ["c_userprograms", "c_shortcut"]
    refs = "\n".join(f'      <ComponentRef Id="{c}"/>' for c in components)
    wxs = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{code("product", version)}" Name={quoteattr(text(PRODUCT))} Version="{version}"
           Manufacturer={quoteattr(text(maker))} UpgradeCode="{code("upgrade")}" Language="1041" Codepage="932">
    <Package InstallerVersion="500" Compressed="yes"
             InstallScope="perUser" Languages="1041" SummaryCodepage="932"
             Description={quoteattr(text(PRODUCT + " " + version))} Manufacturer={quoteattr(text(maker))}/>
    <MajorUpgrade DowngradeErrorMessage={quoteattr(text("これより新しい Dotwren ドットレンが入っています。"))}/>
    <Media Id="1" Cabinet="dotwren.cab" EmbedCab="yes"/>
    <Icon Id="dotwren.ico" SourceFile={quoteattr(icon)}/>
    <Property Id="ARPPRODUCTICON" Value="dotwren.ico"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="LocalAppDataFolder">
        <Directory Id="UserPrograms" Name="Programs">
          <!-- The folder for per-user programs goes with the last of them:
               removed only when empty, so never with what another put there. -->
          <Component Id="c_userprograms" Guid="{code("component", "Programs")}" Win64="yes">
            <RemoveFolder Id="remove_userprograms" On="uninstall"/>
            <RegistryValue Root="HKCU" Key="Software\\Dotwren" Name="UserPrograms" Type="integer" Value="1"
                           KeyPath="yes"/>
          </Component>
          <Directory Id="INSTALLDIR" Name="Dotwren">
{chr(10).join(files)}
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Component Id="c_shortcut" Guid="{code("component", "shortcut")}" Win64="yes">
          <Shortcut Id="menu" Name={quoteattr(text(PRODUCT))} Target="[INSTALLDIR]dotwren.exe"
                    WorkingDirectory="INSTALLDIR" Icon="dotwren.ico" Description={quoteattr(text(PRODUCT))}/>
          <RegistryValue Root="HKCU" Key="Software\\Dotwren" Name="StartMenuShortcut" Type="integer" Value="1"
                         KeyPath="yes"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id="Dotwren" Level="1">
{refs}
    </Feature>
  </Product>
</Wix>
"""
    try:
        source_file = os.path.join(work, "dotwren.wxs")
        with open(source_file, "w", encoding="utf-8") as out:
            out.write(wxs)
        partial = os.path.abspath(target + ".part")
        started = int(time.time()) - 1
        subprocess.run(["wixl", "-a", "x64", "-o", partial, source_file], check=True, cwd=work)
        force = os.path.join(work, "_ForceCodepage.idt")
        with open(force, "w", newline="") as out:
            out.write("\r\n\r\n932\t_ForceCodepage\r\n")
        subprocess.run(["msibuild", partial, "-i", force], check=True)
        ended = int(time.time()) + 1
        summary = subprocess.run(["msiinfo", "suminfo", partial], check=True, capture_output=True).stdout
        revision = re.search(rb"\{[0-9A-F-]{36}\}", summary).group(0)
        text.put_back(partial)
        put_in_place(partial, {revision: code("package", version, str(epoch)).encode("ascii")},
                     "the package code")
        # The package's language is the product's.
        put_in_place(partial, {b"x64;1033": b"x64;1041"}, "the languages")
        # wixl's two times, created and last saved, from the seconds it ran.
        stamps = {filetime(t): filetime(epoch) for t in range(started, ended + 1)}
        put_in_place(partial, stamps, "the build's time", at_least=2)
        os.replace(partial, target)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
