#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The maker's menu entry claims photos and albums only: a desktop without a
file manager must not make it the handler of every folder. The album type
it claims is the one data/lumenfold-album.xml defines.

Usage: desktop_claims.py DATA_DIR
"""
import configparser
import sys
import xml.etree.ElementTree as ElementTree

data = sys.argv[1]
entry = configparser.ConfigParser(interpolation=None)
entry.read(data + "/lumenfold-maker.desktop")
claimed = [t for t in entry["Desktop Entry"]["MimeType"].split(";") if t]
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
defined = [t.get("type") for t in ElementTree.parse(data + "/lumenfold-album.xml").getroot().findall("m:mime-type", ns)]
wrong = [t for t in claimed if not t.startswith("image/") and t not in defined]
failed = 0
if wrong:
    print("the maker claims what it is not for: " + ", ".join(wrong))
    failed += 1
if not set(defined) <= set(claimed):
    print("the album type is not claimed")
    failed += 1
if "image/jpeg" not in claimed:
    print("JPEG photos are not claimed")
    failed += 1
print("%d passed, %d failed" % (0 if failed else 1, 1 if failed else 0))
sys.exit(1 if failed else 0)
