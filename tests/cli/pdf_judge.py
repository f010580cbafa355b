"""What the command-line tests ask of a PDF file, through qpdf's JSON, its
normal form and pdftotext: its pages' text, labels, outline, fields, and
whether anything in it refers to an object it does not hold or to a page
outside its page tree.
"""

import json
import re
import subprocess

REFERENCE = re.compile(r"^(\d+) (\d+) R$")


def qpdf_json(path):
    done = subprocess.run(["qpdf", "--json", path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    return json.loads(done.stdout)


def qdf_text(path, result):
    """The bytes of the file as qpdf rewrites it in its normal form (QDF,
    deterministic /ID, no object streams, no original numbers) into result;
    None when qpdf cannot read it."""
    done = subprocess.run(["qpdf", "--qdf", "--deterministic-id", "--object-streams=disable",
                           "--no-original-object-ids", path, result],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode not in (0, 3):
        return None
    try:
        with open(result, "rb") as f:
            return f.read()
    except OSError:
        return None


def check_clean(path):
    """'' when qpdf --check finds nothing wrong, else what it says."""
    done = subprocess.run(["qpdf", "--check", path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    return "" if done.returncode == 0 else done.stdout.decode(errors="replace")[-400:]


def page_texts(path, count):
    texts = []
    for page in range(1, count + 1):
        done = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        texts.append(done.stdout)
    return texts


def objects(document):
    table = {}
    for entry in document["qpdf"][1:]:
        for key, value in entry.items():
            if key.startswith("obj:"):
                table[key[4:]] = value.get("value", value.get("stream", {}).get("dict"))
    return table


def references(value):
    if isinstance(value, str):
        if REFERENCE.match(value):
            yield value
    elif isinstance(value, list):
        for item in value:
            yield from references(item)
    elif isinstance(value, dict):
        for item in value.values():
            yield from references(item)


def dangling(document):
    """References to objects the file lacks, and to pages not in its page tree."""
    table = objects(document)
    pages = {page["object"] for page in document["pages"]}
    problems = []
    for name, value in table.items():
        for ref in references(value):
            target = table.get(ref)
            if ref not in table:
                problems.append("%s refers to missing %s" % (name, ref))
            elif isinstance(target, dict) and target.get("/Type") == "/Page" and ref not in pages:
                problems.append("%s refers to page %s outside the page tree" % (name, ref))
    return problems


def outline(document):
    """The outline as (title, page position from 1 or None, kids)."""
    def item(entry):
        return (entry["title"], entry["destpageposfrom1"], [item(k) for k in entry["kids"]])
    return [item(entry) for entry in document["outlines"]]


def labels(document):
    return [page.get("label") for page in document["pages"]]


def fields(document):
    return sorted((f["fullname"], f["pageposfrom1"]) for f in document["acroform"]["fields"])
