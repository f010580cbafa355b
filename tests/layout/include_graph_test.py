#!/usr/bin/env python3
"""The product's folders include one another one way only.

Each product source names the headers it includes by their room ("io/MergeInput.h")
or, for pdf/ and platform/, by their bare name. A room may include only itself and the
rooms below it in LAYERS; an include that points up, or names a header that no folder
holds, fails the test with the file and line.
"""
import os
import re
import sys

# From the top down: a folder may include the ones after it.
LAYERS = [
    ["cli", "component", "testapp"],
    ["merge/job"],
    ["merge/parts"],
    ["merge/duplicates"],
    ["merge/io"],
    ["merge/text"],
    ["merge/messages"],
    ["pdf"],
    ["platform"],
]
LEVEL = {room: level for level, rooms in enumerate(LAYERS) for room in rooms}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(root):
    for room in LEVEL:
        folder = os.path.join(root, room)
        for name in sorted(os.listdir(folder)):
            if name.endswith((".cpp", ".h")):
                yield room, os.path.join(folder, name)


def main(root):
    # Where each header lives: room headers by "room/Name.h", the others by name.
    home = {}
    for room, path in sources(root):
        name = os.path.basename(path)
        key = room[len("merge/"):] + "/" + name if room.startswith("merge/") else name
        home.setdefault(key, room)
    problems = []
    for room, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = home.get(match.group(1))
                where = f"{os.path.relpath(path, root)}:{number}"
                if target is None:
                    # Generated headers of the Windows build (the IDL's) live in no folder.
                    if room in ("component", "testapp") or not match.group(1).endswith(".h"):
                        continue
                    problems.append(f"{where}: includes {match.group(1)}, which no folder holds")
                elif LEVEL[target] < LEVEL[room] or (
                        LEVEL[target] == LEVEL[room] and target != room):
                    problems.append(f"{where}: {room} includes {match.group(1)} of {target}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
