#!/usr/bin/env python3
"""Checks that a joined file keeps the logical structure, layers, article
threads and associated files of its inputs.

    check_tagged_parts.py OUTPUT INPUT[@PAGES]...

OUTPUT holds the pages of every INPUT in turn (a pair join has two, a list
join more); INPUT@PAGES stands for the pages of INPUT that a selection takes
(numbers from 1, in output order, repeats allowed), and its parts are then
expected as a selection keeps them: the elements that hold content on a page
taken (or an element below that does, or that are on no page and hold
nothing), each without its content on pages left out or its /Pg of one;
threads without their beads on pages left out. A page taken again carries
no key. The files are read through qpdf's JSON (qpdf 11); nothing is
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
    leads through the page's /StructParents to an element that holds it
    (of an input without a tree, to none),
    every element's marked content leads back to it, every annotation's
    /StructParent leads to the element that refers to it, and the keys of
    the pages and annotations of different inputs are distinct; the
    elements reached from an input's pages are that input's; every element
    the parent tree names is in the tree; the output has no more keys that
    lead to no entry, and no more entries of no key, than its inputs;
  - IDs: each element's /ID names it in the output's /IDTree, and every
    ID there names an element of the tree;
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
    def __init__(self, path, taken=None):
        self.path = path
        self.taken = taken  # the pages a selection takes, from 0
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

    def page_count(self):
        return len(self.pages) if self.taken is None else len(self.taken)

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

    def tree_pairs(self, root, key, keeps, name_of):
        """The pairs of a number or name tree whose leaves hold them under
        key ("/Nums", "/Names"): each key that keeps accepts, as name_of
        gives it; the first pair of a key counts."""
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
            entries = self.deref(node.get(key, []))
            entries = entries if isinstance(entries, list) else []
            for i in range(0, len(entries) - 1, 2):
                if keeps(entries[i]):
                    pairs.setdefault(name_of(entries[i]), entries[i + 1])
            pending.extend(reversed(self.list_at(node, "/Kids")))
        return pairs

    def number_tree(self, root):
        return self.tree_pairs(root, "/Nums", lambda k: isinstance(k, int), lambda k: k)

    def name_tree(self, root):
        return self.tree_pairs(root, "/Names", lambda k: True, text_of)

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

    def elements(self, first_page=0, taken=None):
        """Every structure element, depth first: (signature, reference, top,
        element). With taken (the source pages a selection takes, from 0, in
        output order), the elements and content that the selection keeps,
        pages counted in the output's order."""
        found = []
        if self.root is None:
            return found
        seen = set()
        position = None
        if taken is not None:
            position = {}
            for at, page in enumerate(taken):
                position.setdefault(page, at)

        def out_page(page):
            if page is None:
                return None
            return page if position is None else position.get(page)

        def stays(page):
            return position is None or page is None or page in position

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
                    if kind == "/Link" and not stays(self.link_target(target)):
                        kid_page = -1  # a link to a page left out goes
                    items.append(("objr", kid_page, kind))
            had = bool(items)
            items = [(k, out_page(p), v) for k, p, v in items if p != -1 and stays(p)]
            return had, [(k, None if p is None else p + first_page, v) for k, p, v in items]

        def walk(reference, page, depth, top):
            """Whether the element holds content that stays ("holds"), holds
            nothing at all and stays where its parent does ("empty"), or
            goes (None, also for no element); with its own entry and those
            below it that stay."""
            if len(found) > MAX_ELEMENTS or depth > MAX_DEPTH:
                return None, []
            if is_reference(reference):
                if reference in seen:
                    return None, []
                seen.add(reference)
            element = self.deref(reference)
            if not isinstance(element, dict) or "/S" not in element:
                return None, []
            own_page = None
            if "/Pg" in element:
                page = own_page = self.page_index.get(element["/Pg"])
            had_items, items = content_items(element, page)
            own = out_page(own_page)
            signature = {
                "type": self.mapped_type(element),
                "page": None if own is None else own + first_page,
                "items": items,
                "classes": self.class_attributes(element),
            }
            for key in ("/Alt", "/ActualText", "/E", "/T", "/Lang"):
                if key in element:
                    signature[key] = text_of(self.deref(element[key]))
            below, holding, had = [], bool(items), had_items
            kids = self.deref(element.get("/K"))
            for kid in kids if isinstance(kids, list) else [element.get("/K")]:
                value = self.deref(kid)
                if isinstance(value, dict) and "/S" in value:
                    state, entries = walk(kid, page, depth + 1, False)
                    below += entries
                    holding = holding or state == "holds"
                    had = had or state != "empty"
            # An element written in its parent's text is named by no reference.
            name = reference if is_reference(reference) else "direct %d" % id(element)
            entries = [(signature, name, top, element)] + below
            if holding:
                return "holds", entries
            if not had and stays(page):
                return "empty", entries
            return None, []

        kids = self.deref(self.root.get("/K"))
        for kid in kids if isinstance(kids, list) else [self.root.get("/K")]:
            found += walk(kid, None, 0, True)[1]
        return found

    def link_target(self, annotation):
        """The page index a link's explicit destination names, if any."""
        target = annotation.get("/Dest")
        action = self.deref(annotation.get("/A"))
        if target is None and isinstance(action, dict) and action.get("/S") == "/GoTo":
            target = action.get("/D")
        target = self.deref(target)
        if isinstance(target, list) and target:
            return self.page_index.get(target[0])
        return None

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

    def threads(self, first_page=0, taken=None):
        position = None
        if taken is not None:
            position = {}
            for at, page in enumerate(taken):
                position.setdefault(page, at)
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
                if position is not None:
                    page = position.get(page)
                    if page is None:
                        bead = value.get("/N")
                        continue
                pages.append(None if page is None else page + first_page)
                bead = value.get("/N")
            if pages or position is None:
                result.append((title, pages))
        return result

    def keyed_objects(self):
        """(key, kind) of every parent tree key the pages, their
        annotations and the XObjects they show carry."""
        keys, seen = [], set()

        def resources(holder, depth):
            xobjects = self.dict_at(self.dict_at(holder, "/Resources"), "/XObject")
            for reference in xobjects.values():
                if not is_reference(reference) or reference in seen or depth > 16:
                    continue
                seen.add(reference)
                xobject = self.deref(reference)
                if isinstance(xobject, dict):
                    for key in ("/StructParent", "/StructParents"):
                        if isinstance(xobject.get(key), int):
                            keys.append((xobject[key], "XObject"))
                    resources(xobject, depth + 1)

        for page in self.pages:
            page_dict = self.deref(page)
            if isinstance(page_dict.get("/StructParents"), int):
                keys.append((page_dict["/StructParents"], "page"))
            for annotation in self.list_at(page_dict, "/Annots"):
                value = self.deref(annotation)
                if isinstance(value, dict) and isinstance(value.get("/StructParent"), int):
                    keys.append((value["/StructParent"], "annotation"))
            resources(page_dict, 0)
        return keys

    def loose_keys(self):
        """Keys that lead to no parent tree entry, entries of no key."""
        tree = self.number_tree(self.root.get("/ParentTree")) if self.root else {}
        carried = {key for key, _ in self.keyed_objects()}
        return len(carried - set(tree)), len(set(tree) - carried)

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


def check_parent_tree(output, elements, origin_of_page, origins, tagged, problems, counts):
    """tagged: by input, whether it has a tree (the keys of one that has
    none may lead nowhere, never to an element)."""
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
                    if tagged[origin]:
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
            if at is None and not tagged[origin]:
                continue
            if at is None or at >= len(origins) or origins[at] != origin:
                problems.append("page %d annotation's key %d leads to no element of its input" %
                                (index + 1, key))
    for key, value in sorted(tree.items()):
        value = output.deref(value) if isinstance(output.deref(value), list) else value
        for target in value if isinstance(value, list) else [value]:
            if is_reference(target) and target not in by_reference:
                problems.append("parent tree key %d names %s, no element of the tree" %
                                (key, target))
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
        for signature, _, top, _ in document.elements(start, document.taken):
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
        origin_of_page += [number] * document.page_count()
    check_parent_tree(output, elements, origin_of_page, origins,
                      [document.root is not None for document in inputs], problems, counts)
    loose = [sum(counts) for counts in zip(*(d.loose_keys() for d in inputs))]
    for got, wanted, what in zip(output.loose_keys(), loose,
                                 ("keys that lead to no parent tree entry",
                                  "parent tree entries of no key")):
        if got > wanted:
            problems.append("%d %s, the inputs have %d" % (got, what, wanted))
    ids = output.name_tree(output.root.get("/IDTree")) if output.root else {}
    for signature, reference, _, element in elements:
        if "/ID" in element and ids.get(text_of(element["/ID"])) != reference:
            problems.append("ID %s does not name its element" % text_of(element["/ID"]))
    in_tree = {reference for _, reference, _, _ in elements}
    for name, reference in sorted(ids.items()):
        if reference not in in_tree:
            problems.append("ID %s names no element of the tree" % name)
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


def open_input(argument):
    """An INPUT or INPUT@PAGES argument."""
    path, _, pages = argument.rpartition("@")
    if not path or not re.fullmatch(r"\d+(,\d+)*", pages):
        return Document(argument)
    return Document(path, [int(p) - 1 for p in pages.split(",")])


def check(output_path, input_paths):
    output = Document(output_path)
    inputs = [open_input(path) for path in input_paths]
    problems = []
    counts = {"structure elements": 0, "marked contents": 0, "layers": 0, "threads": 0,
              "associated files": 0}
    starts, total = [], 0
    for document in inputs:
        starts.append(total)
        total += document.page_count()
    if len(output.pages) != total:
        return ["pages: %d, expected %d" % (len(output.pages), total)], counts
    check_structure(output, inputs, starts, problems, counts)
    check_layers(output, inputs, problems, counts)
    want_threads = [t for d, s in zip(inputs, starts) for t in d.threads(s, d.taken)]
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
