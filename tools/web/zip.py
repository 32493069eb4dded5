"""Packs the site into one zip for a game portal: every file of the site
folder under its own name, so that index.html is at the root, in name order,
with one fixed time and fixed permissions, so that two builds of the same
sources give the same bytes.

    python3 tools/web/zip.py SITE OUT.zip debian/changelog

The time is SOURCE_DATE_EPOCH when it is set, else the date of the
changelog's newest entry."""

import email.utils
import os
import sys
import time
import zipfile

# The earliest time a zip can hold.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def build_time(changelog):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    with open(changelog, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith(" -- "):
                stamp = line.rsplit("  ", 1)[1].strip()
                return int(email.utils.parsedate_to_datetime(stamp).timestamp())
    sys.exit(f"zip: no dated entry in {changelog}")


def site_files(site):
    names = []
    for folder, _, files in os.walk(site):
        for file in files:
            names.append(os.path.relpath(os.path.join(folder, file), site).replace(os.sep, "/"))
    return sorted(names)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: zip.py SITE OUT.zip CHANGELOG")
    site, out, changelog = sys.argv[1:]
    when = max(EARLIEST, time.gmtime(build_time(changelog))[:6])
    partial = out + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in site_files(site):
            entry = zipfile.ZipInfo(name, date_time=when)
            entry.create_system = 3
            entry.external_attr = 0o100644 << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(site, name), "rb") as file:
                archive.writestr(entry, file.read(), compresslevel=9)
    os.replace(partial, out)


main()
