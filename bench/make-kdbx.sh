#!/usr/bin/env bash
# Makes a peer database of N entries (100,000 by default) for side-by-side timing with keepassxc-cli:
# a KeePass 2 XML file shaped like `vk-bench populate` (four groups for the four preset categories,
# about one description in twenty names a bank, ten in a hundred carry longer notes), imported with
# `keepassxc-cli import` under a key file and no password, so that the timed commands ask nothing.
#
#   bash bench/make-kdbx.sh DIR [N]      -> DIR/peer.kdbx and DIR/peer.key
#   keepassxc-cli ls -R -q --no-password --key-file DIR/peer.key DIR/peer.kdbx
#   keepassxc-cli search -q --no-password --key-file DIR/peer.key DIR/peer.kdbx BANK
set -euo pipefail
dir=${1:?usage: make-kdbx.sh DIR [N]}
n=${2:-100000}
mkdir -p "$dir"
python3 - "$dir/peer.xml" "$n" <<'PY'
import base64, random, sys
from xml.sax.saxutils import escape
path, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(20150131)
words = ["Northwind", "Harbour", "Summit", "Riverside", "Oak", "Granite"]
groups = ["CREDIT CARD", "EQUIPMENT", "HOME", "WEB SITE"]
uid = iter(range(1, 10**9))
def uuid():
    return base64.b64encode(next(uid).to_bytes(16, "big")).decode()
def field(key, value):
    return "<String><Key>%s</Key><Value>%s</Value></String>" % (key, escape(value))
def b36(v):
    s = ""
    while v:
        v, r = divmod(v, 36)
        s = "0123456789abcdefghijklmnopqrstuvwxyz"[r] + s
    return s or "0"
entries = {g: [] for g in groups}
for i in range(n):
    word = rnd.choice(words)
    title = ("%s Bank account %d" if rnd.randrange(20) == 0 else "%s login %d") % (word, i)
    entries[groups[i % 4]].append(
        "<Entry><UUID>%s</UUID>%s%s%s%s%s</Entry>\n" % (
            uuid(), field("Title", title), field("UserName", "user%d@%s.example" % (i, word.lower())),
            field("Password", b36(rnd.getrandbits(64))),
            field("URL", "https://%s.example/%d" % (word.lower(), i)),
            field("Notes", "Owner's code %d\nCreated for the benchmark.\nLine two of the notes for entry %d."
                  % (rnd.randrange(10000), i))))
with open(path, "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<KeePassFile><Meta>'
              '<Generator>vk-bench</Generator><DatabaseName>peer</DatabaseName></Meta><Root>'
              '<Group><UUID>%s</UUID><Name>Root</Name>\n' % uuid())
    for g in groups:
        out.write("<Group><UUID>%s</UUID><Name>%s</Name>\n" % (uuid(), g))
        out.writelines(entries[g])
        out.write("</Group>\n")
    out.write("</Group></Root></KeePassFile>\n")
PY
[ -f "$dir/peer.key" ] || head -c 64 /dev/urandom >"$dir/peer.key"
rm -f "$dir/peer.kdbx"
keepassxc-cli import -q --set-key-file "$dir/peer.key" "$dir/peer.xml" "$dir/peer.kdbx" </dev/null
rm -f "$dir/peer.xml"
echo "$dir/peer.kdbx: $n entries"
