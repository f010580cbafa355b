#!/usr/bin/env python3
"""Checks that a joined file keeps the logical structure, layers, article
threads and associated files of its inputs.

    check_tagged_parts.py OUTPUT INPUT...

OUTPUT holds the pages of every INPUT in turn (a pair join has two, a list
join more). The files are read through qpdf's JSON (qpdf 11); nothing is
matched by object number, only by what a reader of each file sees:
  - structure: every input's structure elements, in reading order (depth
    first), are the output's, in turn: each with its type after its
    document's role map, its page (as an index, shifted by the pages
    before its input), its marked-content ids with their pages, the kinds
    of objects it refers to with their pages (a page its ancestors give
    counts for the ids and objects, not for the element), its /Alt, /ActualText, /E,
    /T, /Lang and the attributes of its classes. The top elements of a
    later input may have become a /Part (when every input is one
    /Document) and may carry their input's /Lang;
  - parent tree: every marked-content id in every output page's content
    leads through the page's /StructParents to an element that holds it,
    every element's marked content leads back to it, every annotation's
    /StructParent leads to the element that refers to it, and the keys of
    the pages and annotations of different inputs are distinct; the
    elements reached from an input's pages are that input's;
  - IDs: each element's /ID names it in the output's /IDTree;
  - layers: the groups of every input, in turn, each with its name and its
    state, and the flattened /Order of every input, in turn; the groups of
    different inputs distinct;
  - threads: each input's threads in turn, with their titles and the pages
    of their beads;
  - associated files: each input's /AF entries in turn, with their names
    and contents;
  - the catalog: /Lang the first input's; /MarkInfo /Marked when any input
    is marked;
  - what a PDF/UA check asks of the structure, held by the output wherever
    every input holds it: marked, a document language, the title shown,
    every element of a standard type after role mapping (or of a
    namespace), one Document at the top of the tree.
Prints a summary line and one line per difference; exits 1 when there is
any.
"""

import base64
import json
import re
import subprocess
import sys

MAX_DEPTH = 2000
MAX_ELEMENTS = 2000000
sys.setrecursionlimit(20000)


def run_qpdf_json(path):
    command = ["qpdf", "--json=2", "--json-key=qpdf", "--json-key=pages",
               "--json-stream-data=inline", "--decode-level=generalized", path]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if done.returncode not in (0, 3):
        raise SystemExit("qpdf cannot read %s" % path)
    return json.loads(done.stdout)


def is_reference(value):
    return isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value) is not None


def text_of(value):
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return value


class Document:
    def __init__(self, path):
        self.path = path
        data = run_qpdf_json(path)
        self.objects = data["qpdf"][1]
        self.pages = [page["object"] for page in data["pages"]]
        self.page_index = {page: i for i, page in enumerate(self.pages)}
        self.catalog = self.deref(self.objects["trailer"]["value"].get("/Root")) or {}
        self.root = self.deref(self.catalog.get("/StructTreeRoot"))
        if not isinstance(self.root, dict):
            self.root = None
        self.role_map = self.dict_at(self.root, "/RoleMap")
        self.class_map = self.dict_at(self.root, "/ClassMap")

    def entry(self, reference):
        return self.objects.get("obj:" + reference) if is_reference(reference) else None

    def deref(self, value, hops=0):
        while is_reference(value) and hops < 16:
            entry = self.entry(value)
            value = None if entry is None else entry.get("value", entry.get("stream", {}).get("dict"))
            hops += 1
        return value

    def dict_at(self, holder, key):
        value = self.deref(holder.get(key)) if isinstance(holder, dict) else None
        return value if isinstance(value, dict) else {}

    def list_at(self, holder, key):
        value = self.deref(holder.get(key)) if isinstance(holder, dict) else None
        if isinstance(value, dict) or (value is not None and not isinstance(value, list)):
            return [value]
        return value or []

    def stream_data(self, reference):
        entry = self.entry(reference)
        data = entry.get("stream", {}).get("data") if entry else None
        return base64.b64decode(data) if data else b""

    def number_tree(self, root):
        pairs, pending, seen = {}, [root], set()
        while pending:
            node = pending.pop()
            if is_reference(node):
                if node in seen:
                    continue
                seen.add(node)
            node = self.deref(node)
            if not isinstance(node, dict):
                continue
            nums = self.deref(node.get("/Nums", []))
            nums = nums if isinstance(nums, list) else []
            for i in range(0, len(nums) - 1, 2):
                if isinstance(nums[i], int):
                    pairs.setdefault(nums[i], nums[i + 1])
            pending.extend(reversed(self.list_at(node, "/Kids")))
        return pairs

    def name_tree(self, root):
        pairs, pending, seen = {}, [root], set()
        while pending:
            node = pending.pop()
            if is_reference(node):
                if node in seen:
                    continue
                seen.add(node)
            node = self.deref(node)
            if not isinstance(node, dict):
                continue
            names = self.deref(node.get("/Names", []))
            names = names if isinstance(names, list) else []
            for i in range(0, len(names) - 1, 2):
                pairs.setdefault(text_of(names[i]), names[i + 1])
            pending.extend(reversed(self.list_at(node, "/Kids")))
        return pairs

    def mapped_type(self, element):
        role = element.get("/S")
        if "/NS" in element:
            return role
        for _ in range(8):
            if role not in self.role_map:
                break
            role = self.role_map[role]
        return role

    def class_attributes(self, element):
        attributes = []
        for name in self.list_at(element, "/C"):
            if isinstance(name, str) and name.startswith("/"):
                attributes.append(json.dumps(plain(self.deref(self.class_map.get(name))),
                                             sort_keys=True))
        return attributes

    def elements(self, first_page=0):
        """Every structure element, depth first: (signature, reference, top)."""
        found = []
        if self.root is None:
            return found
        seen = set()

        def content_items(element, page):
            items = []
            kids = element.get("/K")
            kids = self.deref(kids) if is_reference(kids) and not isinstance(
                self.deref(kids), dict) else kids
            for kid in kids if isinstance(kids, list) else [kids]:
                if isinstance(kid, int):
                    items.append(("mcid", page, kid))
                    continue
                value = self.deref(kid)
                if not isinstance(value, dict):
                    continue
                kid_page = self.page_index.get(value.get("/Pg"), page) if "/Pg" in value else page
                if value.get("/Type") == "/MCR":
                    items.append(("mcid", kid_page, value.get("/MCID")))
                elif value.get("/Type") == "/OBJR":
                    target = self.deref(value.get("/Obj"))
                    kind = target.get("/Subtype") if isinstance(target, dict) else None
                    items.append(("objr", kid_page, kind))
            return [(k, None if p is None else p + first_page, v) for k, p, v in items]

        def walk(reference, page, depth, top):
            if len(found) > MAX_ELEMENTS or depth > MAX_DEPTH:
                return
            if is_reference(reference):
                if reference in seen:
                    return
                seen.add(reference)
            element = self.deref(reference)
            if not isinstance(element, dict) or "/S" not in element:
                return
            own_page = None
            if "/Pg" in element:
                page = own_page = self.page_index.get(element["/Pg"])
            signature = {
                "type": self.mapped_type(element),
                "page": None if own_page is None else own_page + first_page,
                "items": content_items(element, page),
                "classes": self.class_attributes(element),
            }
            for key in ("/Alt", "/ActualText", "/E", "/T", "/Lang"):
                if key in element:
                    signature[key] = text_of(self.deref(element[key]))
            found.append((signature, reference, top, element))
            kids = self.deref(element.get("/K"))
            for kid in kids if isinstance(kids, list) else [element.get("/K")]:
                value = self.deref(kid)
                if isinstance(value, dict) and "/S" in value:
                    walk(kid, page, depth + 1, False)

        kids = self.deref(self.root.get("/K"))
        for kid in kids if isinstance(kids, list) else [self.root.get("/K")]:
            walk(kid, None, 0, True)
        return found

    def layers(self):
        """(name, state) of each group, and the flattened /Order."""
        properties = self.dict_at(self.catalog, "/OCProperties")
        groups = [g for g in self.list_at(properties, "/OCGs") if is_reference(g)]
        default = self.dict_at(properties, "/D")
        on = set(self.list_at(default, "/ON"))
        off = set(self.list_at(default, "/OFF"))
        base_off = default.get("/BaseState") == "/OFF"
        states = []
        for group in groups:
            state = group in on if base_off else group not in off
            states.append((text_of(self.dict_at({"g": group}, "g").get("/Name")), state))
        order = []

        def flatten(items, depth, seen):
            for item in items:
                if is_reference(item) and isinstance(self.deref(item), dict):
                    order.append((depth, text_of(self.deref(item).get("/Name"))))
                elif depth < 32 and (isinstance(item, list) or is_reference(item)):
                    if is_reference(item):
                        if item in seen:
                            continue
                        seen = seen | {item}
                    value = self.deref(item)
                    flatten(value if isinstance(value, list) else [], depth + 1, seen)
                else:
                    order.append((depth, text_of(item)))

        flatten(self.list_at(default, "/Order"), 0, frozenset())
        return groups, states, order

    def threads(self, first_page=0):
        result = []
        for thread in self.list_at(self.catalog, "/Threads"):
            thread = self.deref(thread)
            if not isinstance(thread, dict):
                continue
            title = text_of(self.dict_at(thread, "/I").get("/Title"))
            pages, bead, seen = [], thread.get("/F"), set()
            while is_reference(bead) and bead not in seen and len(seen) < 100000:
                seen.add(bead)
                value = self.deref(bead)
                if not isinstance(value, dict):
                    break
                page = self.page_index.get(value.get("/P"))
                pages.append(None if page is None else page + first_page)
                bead = value.get("/N")
            result.append((title, pages))
        return result

    def associated_files(self):
        files = []
        for spec in self.list_at(self.catalog, "/AF"):
            spec = self.deref(spec)
            if not isinstance(spec, dict):
                files.append(None)
                continue
            embedded = self.dict_at(spec, "/EF").get("/F")
            files.append((text_of(spec.get("/UF", spec.get("/F"))),
                          self.stream_data(embedded) if is_reference(embedded) else None))
        return files


def plain(value):
    """A value without its references, to compare attributes by content."""
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items() if not is_reference(v)}
    if isinstance(value, list):
        return [plain(v) for v in value if not is_reference(v)]
    return value


def page_mcids(document, page):
    """The marked-content ids of a page's content streams."""
    contents = document.deref(page).get("/Contents")
    streams = contents if isinstance(contents, list) else [contents]
    ids = []
    for stream in streams:
        data = document.stream_data(stream) if is_reference(stream) else b""
        ids.extend(int(m) for m in re.findall(rb"/MCID\s+(\d+)", data))
    return ids


def check_parent_tree(output, elements, origin_of_page, origins, problems, counts):
    if output.root is None:
        return
    tree = output.number_tree(output.root.get("/ParentTree"))
    by_reference = {reference: i for i, (_, reference, _, _) in enumerate(elements)}
    keys_by_origin = {}
    for index, page in enumerate(output.pages):
        page_dict = output.deref(page)
        origin = origin_of_page[index]
        key = page_dict.get("/StructParents")
        if isinstance(key, int):
            keys_by_origin.setdefault(key, set()).add(origin)
            leads = output.deref(tree.get(key))
            leads = leads if isinstance(leads, list) else []
            for mcid in page_mcids(output, page):
                counts["marked contents"] += 1
                target = leads[mcid] if mcid < len(leads) else None
                at = by_reference.get(target)
                if at is None:
                    problems.append("page %d MCID %d leads to no element" % (index + 1, mcid))
                    continue
                signature = elements[at][0]
                if ("mcid", index, mcid) not in signature["items"]:
                    problems.append("page %d MCID %d leads to an element that lacks it (%s)" %
                                    (index + 1, mcid, signature["type"]))
                if at >= len(origins) or origins[at] != origin:
                    problems.append("page %d MCID %d leads to another input's element" %
                                    (index + 1, mcid))
        for annotation in output.list_at(page_dict, "/Annots"):
            value = output.deref(annotation)
            key = value.get("/StructParent") if isinstance(value, dict) else None
            if not isinstance(key, int):
                continue
            keys_by_origin.setdefault(key, set()).add(origin)
            at = by_reference.get(tree.get(key))
            if at is None or at >= len(origins) or origins[at] != origin:
                problems.append("page %d annotation's key %d leads to no element of its input" %
                                (index + 1, key))
    for key, from_inputs in keys_by_origin.items():
        if len(from_inputs) > 1:
            problems.append("parent tree key %d used by pages of inputs %s" %
                            (key, sorted(i + 1 for i in from_inputs)))
    for at, (signature, reference, _, element) in enumerate(elements):
        for kind, page, mcid in signature["items"]:
            if kind != "mcid" or page is None or page >= len(output.pages):
                continue
            key = output.deref(output.pages[page]).get("/StructParents")
            leads = output.deref(tree.get(key)) if isinstance(key, int) else None
            if not isinstance(leads, list) or mcid >= len(leads) or leads[mcid] != reference:
                problems.append("element %d (%s) on page %d: MCID %s does not lead back to it" %
                                (at + 1, signature["type"], page + 1, mcid))


def check_structure(output, inputs, starts, problems, counts):
    expected = []
    for number, (document, start) in enumerate(zip(inputs, starts)):
        for signature, _, top, _ in document.elements(start):
            signature = dict(signature)
            signature["origin"] = number
            signature["top"] = top
            expected.append(signature)
    elements = output.elements()
    counts["structure elements"] = len(expected)
    if len(elements) != len(expected):
        problems.append("structure elements: %d, expected %d" % (len(elements), len(expected)))
    first_language = inputs[0].catalog.get("/Lang")
    origins = [want["origin"] for want in expected]
    for at, want in enumerate(expected):
        if at >= len(elements):
            break
        got = dict(elements[at][0])
        if want["origin"] > 0 and want["top"]:
            # A later input's top: a Part of the first's Document, in its own language.
            if want["type"] == "/Document" and got["type"] == "/Part":
                got["type"] = "/Document"
            language = inputs[want["origin"]].catalog.get("/Lang")
            if "/Lang" not in want and language is not None and language != first_language:
                want = dict(want)
                want["/Lang"] = text_of(language)
        shown = {k: v for k, v in want.items() if k not in ("origin", "top")}
        if got != shown:
            problems.append("element %d: %s, expected %s" % (at + 1, got, shown))
            break
    origin_of_page = []
    for number, document in enumerate(inputs):
        origin_of_page += [number] * len(document.pages)
    check_parent_tree(output, elements, origin_of_page, origins, problems, counts)
    ids = output.name_tree(output.root.get("/IDTree")) if output.root else {}
    for signature, reference, _, element in elements:
        if "/ID" in element and ids.get(text_of(element["/ID"])) != reference:
            problems.append("ID %s does not name its element" % text_of(element["/ID"]))
    seen_ids = [text_of(e["/ID"]) for _, _, _, e in elements if "/ID" in e]
    if len(seen_ids) != len(set(seen_ids)):
        problems.append("IDs given twice")


def check_layers(output, inputs, problems, counts):
    want_states, want_order, group_count = [], [], 0
    for document in inputs:
        groups, states, order = document.layers()
        want_states += states
        want_order += order
        group_count += len(groups)
    groups, states, order = output.layers()
    counts["layers"] = len(want_states)
    if states != want_states:
        problems.append("layers: %s, expected %s" % (states, want_states))
    if order != want_order:
        problems.append("layer order: %s, expected %s" % (order, want_order))
    if len(set(groups)) != group_count:
        problems.append("distinct layers: %d, expected %d" % (len(set(groups)), group_count))


STANDARD_TYPES = set(
    "Document DocumentFragment Part Art Sect Div Aside BlockQuote Caption TOC TOCI Index "
    "NonStruct Private P H H1 H2 H3 H4 H5 H6 Title FENote L LI Lbl LBody Table TR TH TD THead "
    "TBody TFoot Span Quote Note Reference BibEntry Code Link Annot Ruby RB RT RP Warichu WT WP "
    "Figure Formula Form Sub Em Strong Artifact".split())


def accessibility(document):
    """The properties a PDF/UA check looks for that a join can keep or lose."""
    elements = document.elements()
    tops = [s for s, _, top, _ in elements if top]
    return {
        "marked": document.dict_at(document.catalog, "/MarkInfo").get("/Marked") is True,
        "language": "/Lang" in document.catalog,
        "title shown": document.dict_at(document.catalog, "/ViewerPreferences").get(
            "/DisplayDocTitle") is True,
        "standard types": bool(elements) and all(
            "/NS" in e or str(s["type"]).lstrip("/") in STANDARD_TYPES or
            re.fullmatch(r"/H\d+", str(s["type"])) for s, _, _, e in elements),
        "one Document at the top": len(tops) == 1 and tops[0]["type"] == "/Document",
    }


def check_accessibility(output, inputs, problems):
    got = accessibility(output)
    held = [accessibility(document) for document in inputs]
    for name, value in got.items():
        if all(properties[name] for properties in held) and not value:
            problems.append("PDF/UA: every input has %s, the output has not" % name)
    return got


def check(output_path, input_paths):
    output = Document(output_path)
    inputs = [Document(path) for path in input_paths]
    problems = []
    counts = {"structure elements": 0, "marked contents": 0, "layers": 0, "threads": 0,
              "associated files": 0}
    starts, total = [], 0
    for document in inputs:
        starts.append(total)
        total += len(document.pages)
    if len(output.pages) != total:
        return ["pages: %d, expected %d" % (len(output.pages), total)], counts
    check_structure(output, inputs, starts, problems, counts)
    check_layers(output, inputs, problems, counts)
    want_threads = [t for d, s in zip(inputs, starts) for t in d.threads(s)]
    counts["threads"] = len(want_threads)
    if output.threads() != want_threads:
        problems.append("threads: %s, expected %s" % (output.threads(), want_threads))
    want_files = [f for d in inputs for f in d.associated_files()]
    counts["associated files"] = len(want_files)
    if output.associated_files() != want_files:
        problems.append("associated files: %s, expected %s" %
                        ([f and f[0] for f in output.associated_files()],
                         [f and f[0] for f in want_files]))
    if output.catalog.get("/Lang") != inputs[0].catalog.get("/Lang"):
        problems.append("catalog /Lang %s, expected the first input's" %
                        output.catalog.get("/Lang"))
    counts["PDF/UA: " + ", ".join(
        name for name, value in check_accessibility(output, inputs, problems).items()
        if value) or "PDF/UA: none"] = ""
    marked = any(d.dict_at(d.catalog, "/MarkInfo").get("/Marked") is True and d.root is not None
                 for d in inputs)
    if marked and output.dict_at(output.catalog, "/MarkInfo").get("/Marked") is not True:
        problems.append("output not marked")
    return problems, counts


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    problems, counts = check(sys.argv[1], sys.argv[2:])
    print("checked: " + ", ".join(("%d %s" % (n, what)) if n != "" else what
                                  for what, n in counts.items()))
    for problem in problems[:40]:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
