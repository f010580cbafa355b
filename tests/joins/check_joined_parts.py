#!/usr/bin/env python3
"""Checks that a joined file keeps the document parts of its two inputs.

    check_joined_parts.py OUTPUT FIRST SECOND

Reads the three files through qpdf's JSON (qpdf 11) and compares, page by
page, what a reader of each input would see with what a reader of the
output sees:
  - links: every link annotation's target page (as an index; the second
    input's shifted by the first input's page count) and view;
  - outlines: the targets of the outline items, the first input's items
    followed by the second's;
  - form fields: each page's fields with their values; fully qualified names
    unique across the inputs (the distinct names of the output are as many
    as those of both inputs), the first input's unchanged, the second's
    unchanged or renamed at their top only ("a.b" to "a-2.b", or "a" under a
    top without a name to "a-2.a"); every field reachable from the output's
    /AcroForm /Fields;
  - page labels: when either input has labels, each page's label text (as
    qpdf finds it for the page) equals its source page's (a page without one
    shows its page number in its own document);
  - attachments: each input's files under their names (the second's possibly
    renamed), with the same contents.
A named destination is looked up as lenient viewers do (the name tree, then
the catalog's /Dests, whatever form the name has). Prints a summary line and
one line per difference; exits 1 when there is any.
"""

import json
import re
import subprocess
import sys


def run_qpdf_json(path):
    keys = ["pages", "acroform", "pagelabels", "attachments", "qpdf"]
    command = ["qpdf", "--json=2"] + ["--json-key=" + key for key in keys] + [path]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if done.returncode not in (0, 3):
        raise SystemExit("qpdf cannot read %s" % path)
    return json.loads(done.stdout)


def name_bytes(text):
    """The bytes of a JSON name ("/A#20B") or string ("u:..." or "b:hex")."""
    if text.startswith("/"):
        return re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]),
                      text[1:].encode("latin-1", "surrogateescape"))
    if text.startswith("b:"):
        return bytes.fromhex(text[2:])
    if text.startswith("u:"):
        return text[2:].encode("utf-8")
    return text.encode("utf-8")


def is_reference(value):
    return isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value) is not None


class Document:
    def __init__(self, path):
        self.path = path
        data = run_qpdf_json(path)
        self.objects = data["qpdf"][1]
        self.pages = [page["object"] for page in data["pages"]]
        self.page_labels = [page.get("label") for page in data["pages"]]
        self.page_index = {page: i for i, page in enumerate(self.pages)}
        self.fields = data["acroform"]["fields"]
        self.label_ranges = data.get("pagelabels", [])
        self.attachments = data.get("attachments", {})
        self.catalog = self.deref(self.objects["trailer"]["value"].get("/Root"))
        self.tree_names = {}
        names = self.deref(self.catalog.get("/Names")) if isinstance(self.catalog, dict) else None
        if isinstance(names, dict) and "/Dests" in names:
            self.read_tree(names["/Dests"], self.tree_names)
        dests = self.deref(self.catalog.get("/Dests")) if isinstance(self.catalog, dict) else None
        self.dictionary_names = {}
        if isinstance(dests, dict):
            for key, value in dests.items():
                self.dictionary_names[name_bytes(key)] = value

    def deref(self, value, hops=0):
        while is_reference(value) and hops < 16:
            entry = self.objects.get("obj:" + value)
            value = None if entry is None else entry.get("value", entry.get("stream", {}).get("dict"))
            hops += 1
        return value

    def read_tree(self, root, into):
        pending, seen = [root], set()
        while pending:
            node = pending.pop()
            if is_reference(node):
                if node in seen:
                    continue
                seen.add(node)
            node = self.deref(node)
            if not isinstance(node, dict):
                continue
            pairs = self.deref(node.get("/Names", []))
            if isinstance(pairs, list):
                for i in range(0, len(pairs) - 1, 2):
                    if isinstance(pairs[i], str):
                        into.setdefault(name_bytes(pairs[i]), pairs[i + 1])
            kids = self.deref(node.get("/Kids", []))
            if isinstance(kids, list):
                pending.extend(reversed(kids))

    def lookup_name(self, key):
        if key in self.tree_names:
            return self.tree_names[key]
        return self.dictionary_names.get(key)

    def destination(self, value, depth=0):
        """(page index or None, view) of a destination, named or explicit."""
        value = self.deref(value)
        if isinstance(value, str) and depth < 4 and not is_reference(value):
            return self.destination(self.lookup_name(name_bytes(value)), depth + 1)
        if isinstance(value, dict) and "/D" in value:
            value = self.deref(value["/D"])
        if isinstance(value, list) and value:
            return self.page_index.get(value[0]), json.dumps(value[1:])
        return None, None

    def action_target(self, action):
        action = self.deref(action)
        if isinstance(action, dict) and action.get("/S") == "/GoTo":
            return self.destination(action.get("/D"))
        return None

    def item_target(self, item):
        if "/Dest" in item:
            return self.destination(item["/Dest"])
        if "/A" in item:
            return self.action_target(item["/A"])
        return None

    def links(self, page):
        """Targets of a page's link annotations, in order; None for other actions."""
        targets = []
        annotations = self.deref(self.deref(page).get("/Annots", []))
        for annotation in annotations if isinstance(annotations, list) else []:
            annotation = self.deref(annotation)
            if isinstance(annotation, dict) and annotation.get("/Subtype") == "/Link":
                targets.append(self.item_target(annotation))
        return targets

    def outline(self):
        """(title, target) of every outline item, depth first."""
        items = []
        root = self.deref(self.catalog.get("/Outlines")) if isinstance(self.catalog, dict) else None
        seen = set()

        def walk(first, depth):
            item_reference = first
            while is_reference(item_reference) and item_reference not in seen and depth < 64:
                seen.add(item_reference)
                item = self.deref(item_reference)
                if not isinstance(item, dict):
                    break
                items.append((self.deref(item.get("/Title")), self.item_target(item)))
                walk(item.get("/First"), depth + 1)
                item_reference = item.get("/Next")

        if isinstance(root, dict):
            walk(root.get("/First"), 0)
        return items

    def reachable_fields(self):
        form = self.deref(self.catalog.get("/AcroForm")) if isinstance(self.catalog, dict) else None
        reached = set()
        pending = list(self.deref(form.get("/Fields", []))) if isinstance(form, dict) else []
        while pending:
            node = pending.pop()
            if not is_reference(node) or node in reached:
                continue
            reached.add(node)
            value = self.deref(node)
            if isinstance(value, dict):
                kids = self.deref(value.get("/Kids", []))
                if isinstance(kids, list):
                    pending.extend(kids)
        return reached

    def labels(self):
        """The label text of every page, as qpdf finds it for the page; a page
        without one shows its page number."""
        result = []
        for i, label in enumerate(self.page_labels):
            if not isinstance(label, dict):
                result.append(str(i + 1))
                continue
            prefix = label.get("/P", "u:")
            prefix = prefix[2:] if isinstance(prefix, str) and prefix.startswith("u:") else ""
            start = label.get("/St", 1)
            result.append(prefix + format_number(label.get("/S"), start if isinstance(start, int) else 1))
        return result


def roman(number):
    if number <= 0 or number >= 4000:
        return str(number)
    digits = [(1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
              (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]
    text = ""
    for value, letters in digits:
        while number >= value:
            text += letters
            number -= value
    return text


def letters(number):
    if number <= 0:
        return str(number)
    return chr(ord("a") + (number - 1) % 26) * ((number - 1) // 26 + 1)


def format_number(style, number):
    if style == "/D":
        return str(number)
    if style == "/r":
        return roman(number)
    if style == "/R":
        return roman(number).upper()
    if style == "/a":
        return letters(number)
    if style == "/A":
        return letters(number).upper()
    return ""


def attachment_contents(path, name):
    done = subprocess.run(["qpdf", "--show-attachment=" + name, path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return done.stdout


def check(output_path, first_path, second_path):
    output, first, second = Document(output_path), Document(first_path), Document(second_path)
    problems = []
    counts = {"links": 0, "outline items": 0, "fields": 0, "labels": 0, "attachments": 0}
    shift = len(first.pages)
    if len(output.pages) != shift + len(second.pages):
        problems.append("pages: %d, expected %d" % (len(output.pages), shift + len(second.pages)))
        return problems, counts

    def shifted(target, by):
        if target is None or target[0] is None:
            return target
        return (target[0] + by, target[1])

    sources = [(first, i, 0) for i in range(len(first.pages))] + \
              [(second, i, shift) for i in range(len(second.pages))]
    for out_index, (source, index, by) in enumerate(sources):
        expected = [shifted(t, by) for t in source.links(source.pages[index])]
        got = output.links(output.pages[out_index])
        counts["links"] += len(expected)
        if expected != got:
            problems.append("page %d links: %s, expected %s" % (out_index + 1, got, expected))

    expected_outline = first.outline() + [(title, shifted(t, shift)) for title, t in second.outline()]
    got_outline = output.outline()
    counts["outline items"] = len(expected_outline)
    if expected_outline != got_outline:
        for i, (got, want) in enumerate(zip(got_outline + [None] * len(expected_outline),
                                            expected_outline)):
            if got != want:
                problems.append("outline item %d: %s, expected %s" % (i + 1, got, want))
                break

    # Fields, page by page.
    first_names = {field["fullname"] for field in first.fields}
    second_names = {field["fullname"] for field in second.fields}
    output_names = {field["fullname"] for field in output.fields}
    counts["fields"] = len(first.fields) + len(second.fields)
    if len(output_names) != len(first_names) + len(second_names):
        problems.append("distinct field names: %d, expected %d + %d" %
                        (len(output_names), len(first_names), len(second_names)))

    def fields_on(document, page):
        return [f for f in document.fields if f.get("pageposfrom1") == page]

    reached = output.reachable_fields()
    for field in output.fields:
        if field["object"] not in reached and field["annotation"]["object"] not in reached:
            problems.append("field %s (%s) not in /AcroForm /Fields" %
                            (field["fullname"], field["object"]))
    output_first_names = set()
    for out_index, (source, index, by) in enumerate(sources):
        want = fields_on(source, index + 1)
        got = fields_on(output, out_index + 1)
        if len(want) != len(got):
            problems.append("page %d: %d fields, expected %d" % (out_index + 1, len(got), len(want)))
            continue
        for w, g in zip(want, got):
            if w["value"] != g["value"] or w["fieldtype"] != g["fieldtype"]:
                problems.append("page %d field %s: value %s, expected %s" %
                                (out_index + 1, g["fullname"], g["value"], w["value"]))
            if source is first:
                output_first_names.add(g["fullname"])
                if w["fullname"] != g["fullname"]:
                    problems.append("page %d field renamed: %s, was %s" %
                                    (out_index + 1, g["fullname"], w["fullname"]))
            elif w["fullname"] != g["fullname"]:
                # Renamed at its top: the top's name gets a number, or a top
                # without a name gets one made of the name under it.
                top_w, _, rest_w = w["fullname"].partition(".")
                top_g, _, rest_g = g["fullname"].partition(".")
                renamed_top = re.escape(top_w) + r"-\d+"
                if not (rest_w == rest_g and re.fullmatch(renamed_top, top_g)) and \
                        not (rest_g == w["fullname"] and re.fullmatch(renamed_top, top_g)):
                    problems.append("page %d field %s: renamed badly from %s" %
                                    (out_index + 1, g["fullname"], w["fullname"]))
    for field in output.fields:
        if field.get("pageposfrom1", 0) > shift and field["fullname"] in output_first_names:
            problems.append("second input's field %s has a first input's name" % field["fullname"])

    # Without labels in either input, every page shows its page number.
    labelled = first.label_ranges or second.label_ranges
    want_labels = first.labels() + second.labels() if labelled else []
    got_labels = output.labels() if labelled else []
    counts["labels"] = len(want_labels)
    if want_labels != got_labels:
        differing = [i + 1 for i, (w, g) in enumerate(zip(want_labels, got_labels)) if w != g]
        problems.append("labels differ on pages %s (first: %s, expected %s)" %
                        (differing[:10], got_labels[differing[0] - 1], want_labels[differing[0] - 1]))

    counts["attachments"] = len(first.attachments) + len(second.attachments)
    if len(output.attachments) != counts["attachments"]:
        problems.append("attachments: %d, expected %d" % (len(output.attachments),
                                                          counts["attachments"]))
    for name in first.attachments:
        if name not in output.attachments:
            problems.append("first input's attachment %s missing" % name)
        elif attachment_contents(output_path, name) != attachment_contents(first_path, name):
            problems.append("attachment %s: contents differ" % name)
    for name in second.attachments:
        candidates = [n for n in output.attachments if n == name or
                      re.fullmatch(re.escape(name) + r"-\d+", n)]
        contents = attachment_contents(second_path, name)
        if not any(attachment_contents(output_path, n) == contents for n in candidates
                   if n not in first.attachments or n != name):
            problems.append("second input's attachment %s missing" % name)
    return problems, counts


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    problems, counts = check(*sys.argv[1:])
    print("checked: " + ", ".join("%d %s" % (n, what) for what, n in counts.items()))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
