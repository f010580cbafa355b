#!/usr/bin/env bash
# Benchmark: corvex against qpdf, pdfunite and mutool on large inputs.
#   bash bench/run.sh [RUNS] [pairs|lists|labelled|many|tagged|appends|growing|big|all]
#                                       (default 5 runs per tool and case, all)
#   CORVEX_BEFORE=PATH bash bench/run.sh ...   (also times another corvex binary, such as one
#                                               built before a change)
# Builds the inputs with the corpus's make-bench-inputs.sh, an AES-256 copy
# of big-b that opens without a password (big-b-aes.pdf) and, for a pair full
# of named destinations, form fields and page labels, make-names-pair.py (once,
# into build/bench-inputs), builds corvex, then runs the tools alternating on
# each pair and reports the median wall time, the peak resident set size and
# the output size of each, how many times faster corvex is than each peer,
# what decrypting costs corvex: big-a + big-b-aes against big-a + big-b, and
# what repairing costs it: big-a-damaged (big-a with a line inserted after its
# header, so that every offset of its table is off by seven bytes) + big-b
# against big-a + big-b. The pairs are also joined by corvex --compact, by
# qpdf with object streams generated (qpdf-objstm) and by mutool with its
# compression (mutool-compress), copied by cat (the floor of a tool that
# copies the bytes), and huge-a (100 separate copies of the file big-a has
# five of: 39,700 pages) is joined with big-b, 41,698 pages in all.
# Lists: 50, 200, 800 and 3,200 copies of a small 5-page file and 100 copies
# of a 1 MB file, joined by corvex from a list file and by each peer from its
# command line; the same table, plus how the time grows per file.
# Many inputs: 10, 100 and 1,000 copies of the small file given as inputs on
# the command line (corvex -o OUT A B C ...), and 10 pages taken from a
# generated file of 40,000 pages (corvex -o OUT FILE 20001-20010; mutool and
# qpdf with their own page ranges; pdfunite has none).
# Tagged: pairs of tagged files of 25,000, 50,000 and 100,000 structure
# elements each (make-tagged-pair.py), joined by corvex, by the peers and by
# PDFBox's PDFMergerUtility (Debian libpdfbox2-java, its PDFMerger tool run
# with java -cp), the only peer that joins structure trees; the same table,
# plus corvex's time per thousand elements at each size.
# Labelled: lists of 800, 3,200 and 12,800 copies of a small file with page
# labels, joined by corvex from a list file and by mutool merge (whose run
# at the largest size is cut off after LABELLED_LIMIT seconds, 900 unless
# set, and reported as more than that); corvex's time per file shows whether
# it grows linearly.
# Appends: a 4-page file appended in place to 100 MB and 1 GB targets whose
# pages all differ (make-page-target.py), each run on the target cut back to
# its length before (the update leaves its bytes as they were), against the
# join of the 4-page file with itself; the ratios the update is held to.
# Growing: 1,000 appends of the 4-page file, one after another, to a target
# that starts as that file: total time and bytes written (the rewrite
# writes the whole target each time, an update only what it adds), by
# corvex and, with CORVEX_BEFORE, by the binary given.
# Not part of the test suite: timings depend on the machine and its load.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
parts="${2:-all}"
wants() { [ "$parts" = all ] || [ "$parts" = "$1" ]; }
inputs="$root/build/bench-inputs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ ! -x /usr/bin/time ]; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
    else
        echo "needs /usr/bin/time (Debian package time)" >&2
        exit 1
    fi
fi
for tool in qpdf pdfunite mutool; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

if wants pairs && [ ! -f "$inputs/big-b.pdf" ]; then
    bash "$root/tests/corpus/make-bench-inputs.sh" "$inputs" >/dev/null
fi
if wants pairs && [ ! -f "$inputs/names-b.pdf" ]; then
    python3 "$root/bench/make-names-pair.py" "$inputs"
fi
if wants pairs && [ ! -f "$inputs/big-b-aes.pdf" ]; then
    qpdf --encrypt "" owner 256 -- "$inputs/big-b.pdf" "$inputs/big-b-aes.pdf"
fi
if wants pairs && [ ! -f "$inputs/big-a-damaged.pdf" ]; then
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); i = d.index(b"\n") + 1
open(sys.argv[2], "wb").write(d[:i] + b"%shift\n" + d[i:])' "$inputs/big-a.pdf" "$inputs/big-a-damaged.pdf"
fi
pdfbox_classpath=/usr/share/java/pdfbox2.jar:/usr/share/java/pdfbox2-tools.jar:/usr/share/java/fontbox2.jar:/usr/share/java/commons-logging.jar
if wants tagged; then
    [ -f /usr/share/java/pdfbox2-tools.jar ] && command -v java >/dev/null ||
        { echo "needs java and PDFBox (Debian packages default-jre-headless libpdfbox2-java)" >&2; exit 1; }
    for elements in 25000 50000 100000; do
        if [ ! -f "$inputs/tagged-$elements-b.pdf" ]; then
            python3 "$root/bench/make-tagged-pair.py" "$inputs" "$elements"
        fi
    done
fi
bash "$root/scripts/corvex.sh" --help >/dev/null
corvex="$root/build/native/cli/corvex"

if wants pairs && [ ! -f "$inputs/huge-a.pdf" ]; then
    copies="$(mktemp -d)"
    for i in $(seq 1 100); do cp "$root/tests/corpus/bench-src/valgrind-manual.pdf" "$copies/v$i.pdf"; done
    (cd "$copies" && qpdf --deterministic-id --object-streams=disable v1.pdf --pages . \
        $(for i in $(seq 2 100); do printf 'v%d.pdf ' "$i"; done) -- "$inputs/huge-a.pdf") || true
    rm -rf "$copies"
fi

pairs=("big-a big-b" "big-a big-b-aes" "big-a-damaged big-b" "bench-a bench-b" "bench-a-objstm bench-b-objstm" "names-a names-b" "huge-a big-b")
tools=(corvex corvex-compact)
if [ -n "${CORVEX_BEFORE:-}" ]; then
    tools+=(corvex-before)
fi
tools+=(cat qpdf qpdf-objstm pdfunite mutool mutool-compress)
# The lists, the many inputs and the tagged pairs: corvex and the command-line peers.
list_tools=(corvex qpdf pdfunite mutool)

# command TOOL A B OUT: sets cmd to one merge with the tool's own command line
command_for() {
    case "$1" in
    corvex) cmd=("$corvex" --quiet "$2" "$3" "$4") ;;
    corvex-compact) cmd=("$corvex" --quiet --compact "$2" "$3" "$4") ;;
    corvex-before) cmd=("$CORVEX_BEFORE" --quiet "$2" "$3" "$4") ;;
    cat) cmd=(sh -c 'cat "$1" "$2" > "$3"' cat "$2" "$3" "$4") ;;
    qpdf) cmd=(qpdf --empty --pages "$2" "$3" -- "$4") ;;
    qpdf-objstm) cmd=(qpdf --empty --pages "$2" "$3" -- --object-streams=generate "$4") ;;
    pdfunite) cmd=(pdfunite "$2" "$3" "$4") ;;
    mutool) cmd=(mutool merge -o "$4" "$2" "$3") ;;
    mutool-compress) cmd=(mutool merge -O compress -o "$4" "$2" "$3") ;;
    pdfbox) cmd=(java -cp "$pdfbox_classpath" org.apache.pdfbox.tools.PDFMerger "$2" "$3" "$4") ;;
    esac
}

# timed_run CASE TOOL OUT RESULTS: runs cmd, which writes OUT, and adds
# "CASE TOOL seconds peak-KiB output-bytes" to RESULTS.
timed_run() {
    # qpdf exits 3 after warnings; the output is still written. The wall
    # time is taken here, to the microsecond (time's own has 10 ms steps).
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%e %M" -o "$work/time" "${cmd[@]}" >/dev/null 2>&1 || true
    local end=$EPOCHREALTIME
    [ -s "$3" ] || { echo "$2 wrote no output for $1" >&2; exit 1; }
    read -r _ kilobytes < <(tail -1 "$work/time")
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    echo "$1 $2 $seconds $kilobytes $(wc -c < "$3")" >> "$4"
}

# run_pairs RESULTS TOOL...: every pair of $pairs joined by each tool.
run_pairs() {
    results="$1"
    shift
    local -a with=("$@")
    for ((r = 1; r <= runs; r++)); do
        for pair in "${pairs[@]}"; do
            set -- $pair
            for tool in "${with[@]}"; do
                # pdfunite refuses every encrypted input.
                [[ "$tool" == pdfunite ]] && [[ "$2" == *-aes ]] && continue
                # The huge pair is for corvex, cat and qpdf (it takes qpdf long).
                [[ "$1" == huge-a ]] && [[ "$tool" != corvex* ]] && [[ "$tool" != cat ]] &&
                    [[ "$tool" != qpdf ]] && continue
                out="$work/$tool.pdf"
                rm -f "$out"
                command_for "$tool" "$inputs/$1.pdf" "$inputs/$2.pdf" "$out"
                timed_run "$1+$2" "$tool" "$out" "$results"
            done
        done
    done
}

# The small file of the lists: 5 pages of a corpus file; the large one about 1 MB.
make_list_inputs() {
    mkdir -p "$inputs/lists"
    if [ ! -f "$inputs/lists/small5.pdf" ]; then
        qpdf --empty --pages "$root/tests/corpus/tcpdf-standard-fonts.pdf" 1-5 -- \
            "$inputs/lists/small5.pdf"
    fi
    if [ ! -f "$inputs/lists/large1mb.pdf" ]; then
        qpdf --empty --pages "$root/tests/corpus/lin-geotopo-117p.pdf" 1-90 -- \
            "$inputs/lists/large1mb.pdf" || true
    fi
}

# list_files SOURCE COUNT: COUNT copies of SOURCE, each a file of its own, in
# $work/copies, named in $work/files (and in $work/list.txt for corvex).
list_files() {
    rm -rf "$work/copies"
    mkdir "$work/copies"
    files=()
    for ((i = 1; i <= $2; i++)); do
        cp "$1" "$work/copies/$i.pdf"
        files+=("$work/copies/$i.pdf")
    done
    printf '%s\n' "${files[@]}" > "$work/list.txt"
}

list_command_for() {
    case "$1" in
    corvex) cmd=("$corvex" --quiet --append "$work/list.txt" "$2") ;;
    qpdf) cmd=(qpdf --empty --pages "${files[@]}" -- "$2") ;;
    pdfunite) cmd=(pdfunite "${files[@]}" "$2") ;;
    mutool) cmd=(mutool merge -o "$2" "${files[@]}") ;;
    esac
}

many_command_for() { # TOOL OUT [PAGES]: the files, or FILE and PAGES
    case "$1" in
    corvex) cmd=("$corvex" --quiet -o "$2" "${files[@]}" ${3:+"$3"}) ;;
    qpdf) cmd=(qpdf --empty --pages "${files[@]}" ${3:+"$3"} -- "$2") ;;
    pdfunite) cmd=(pdfunite "${files[@]}" "$2") ;;
    mutool) cmd=(mutool merge -o "$2" "${files[@]}" ${3:+"$3"}) ;;
    esac
}

run_many() {
    make_list_inputs
    if [ ! -f "$inputs/pages40000.pdf" ]; then
        python3 "$root/bench/make-many-pages.py" "$inputs/pages40000.pdf" 40000
    fi
    : > "$work/many-results"
    for count in 10 100 1000; do
        list_files "$inputs/lists/small5.pdf" "$count"
        for ((r = 1; r <= runs; r++)); do
            for tool in "${list_tools[@]}"; do
                out="$work/$tool.pdf"
                rm -f "$out"
                many_command_for "$tool" "$out"
                timed_run "${count}-inputs" "$tool" "$out" "$work/many-results"
            done
        done
    done
    files=("$inputs/pages40000.pdf")
    for ((r = 1; r <= runs; r++)); do
        for tool in corvex qpdf mutool; do
            out="$work/$tool.pdf"
            rm -f "$out"
            many_command_for "$tool" "$out" 20001-20010
            timed_run "10-of-40000-pages" "$tool" "$out" "$work/many-results"
        done
    done
}

run_lists() {
    make_list_inputs
    for list in "small5 50" "small5 200" "small5 800" "small5 3200" "large1mb 100"; do
        set -- $list
        list_files "$inputs/lists/$1.pdf" "$2"
        for ((r = 1; r <= runs; r++)); do
            for tool in "${list_tools[@]}"; do
                out="$work/$tool.pdf"
                rm -f "$out"
                list_command_for "$tool" "$out"
                timed_run "$2x$1" "$tool" "$out" "$work/list-results"
            done
        done
    done
}

# The median of a list of numbers separated by spaces, for the reports' awk.
awk_median='
function median(list, n,    i, j, t, a) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}'

# report RESULTS [TOOLS]: per case and tool (the tools given, or every tool
# in the results) the median time, peak memory and output size, and how
# many times corvex's and corvex --compact's time each tool takes ("corvex
# x", "compact x": more than 1 is slower than corvex); cat's row gives
# corvex's time over the time of copying the bytes.
report() {
    awk -v runs="$runs" -v toolnames="${2:-}" "$awk_median"'
    { key = $1 SUBSEP $2; times[key] = times[key] " " $3; rss[key] = rss[key] " " $4; size[key] = $5
      if (!($1 in seen)) { seen[$1] = 1; order[++pairs] = $1 }
      if (!($2 in known)) { known[$2] = 1; tools[++toolCount] = $2 } }
    END {
        if (toolnames != "") {
            toolCount = split(toolnames, tools, " ")
        }
        printf "%-30s %-16s %9s %10s %12s %10s %10s\n", "pair", "tool", "median s", "peak MiB", "output B", "corvex x", "compact x"
        for (p = 1; p <= pairs; p++) {
            base = median(times[order[p] SUBSEP "corvex"])
            compactKey = order[p] SUBSEP "corvex-compact"
            compact = (compactKey in times) ? median(times[compactKey]) : 0
            for (t = 1; t <= toolCount; t++) {
                key = order[p] SUBSEP tools[t]
                if (!(key in times)) {
                    printf "%-30s %-9s %9s\n", order[p], tools[t], "(not run here: encrypted input, no page ranges, or the huge pair)"
                    continue
                }
                m = median(times[key])
                ratio = (tools[t] == "corvex") ? "-" : sprintf("%.2fx", (base > 0 ? m / base : 0))
                ratioCompact = (compact > 0 && tools[t] != "corvex-compact") ? sprintf("%.2fx", m / compact) : "-"
                printf "%-30s %-16s %9.3f %10.1f %12d %10s %10s\n", order[p], tools[t], m, median(rss[key]) / 1024, size[key], ratio, ratioCompact
            }
            catKey = order[p] SUBSEP "cat"
            if ((catKey in times) && base > 0) {
                printf "%-30s corvex / cat %.2f, corvex --compact / cat %.2f\n", order[p], base / median(times[catKey]), compact / median(times[catKey])
            }
        }
        printf "(%d runs each; \"corvex x\" = tool median time / corvex median time, \"compact x\" = the same over corvex --compact)\n", runs
        plain = median(times["big-a+big-b" SUBSEP "corvex"])
        aes = median(times["big-a+big-b-aes" SUBSEP "corvex"])
        if (plain > 0 && aes > 0) {
            printf "decryption: corvex joins big-a + big-b-aes in %.3f s, %.2f times big-a + big-b\n", aes, aes / plain
        }
        damaged = median(times["big-a-damaged+big-b" SUBSEP "corvex"])
        if (plain > 0 && damaged > 0) {
            printf "repair: corvex joins big-a-damaged + big-b in %.3f s, %.2f times big-a + big-b\n", damaged, damaged / plain
        }
    }' "$1"
}

# How corvex's time grows along the small lists: seconds per file at each size.
report_growth() {
    awk "$awk_median"'
    $2 == "corvex" && $1 ~ /small5/ { n = $1; sub(/x.*/, "", n); t[n] = t[n] " " $3 }
    END {
        for (n in t) { m = median(t[n])
            printf "corvex list of %5d small files: %.2f s, %.2f ms per file\n", n, m, 1000 * m / n }
    }' "$1" | sort -k4 -n
}

# Inputs past 2 GiB: a generated 2.5 GiB file (mostly one stream of zeros,
# a hole on disk) joined with a small one, as first and as second input,
# against two small files; corvex only, with and without --compact. Memory must stay that of the small
# join (under 32 MiB), the time that of reading the file once or twice.
run_big() {
    generator="$root/tests/bigfiles/make-big-pdf.py"
    python3 "$generator" "$work/small-a.pdf" 20000 SMALLA
    python3 "$generator" "$work/small-b.pdf" 20000 SMALLB
    python3 "$generator" "$work/big.pdf" $((5 * 1024 * 1024 * 1024 / 2)) BIG --indirect-length
    big_pairs=("small-a small-b" "big small-b" "small-a big")
    : > "$work/big-results"
    for ((r = 1; r <= runs; r++)); do
        for pair in "${big_pairs[@]}"; do
            set -- $pair
            for mode in "" --compact; do
                rm -f "$work/out.pdf"
                /usr/bin/time -f "%e %M" -o "$work/time" "$corvex" --quiet $mode "$work/$1.pdf" \
                    "$work/$2.pdf" "$work/out.pdf" >/dev/null 2>&1 ||
                    { echo "corvex $mode failed on $1 + $2" >&2; exit 1; }
                read -r seconds kilobytes < <(tail -1 "$work/time")
                echo "$1+$2${mode:+,compact} $seconds $kilobytes" >> "$work/big-results"
            done
        done
    done
    rm -f "$work/big.pdf" "$work/out.pdf"
    awk -v runs="$runs" "$awk_median"'
    { times[$1] = times[$1] " " $2; rss[$1] = rss[$1] " " $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
        printf "\n%-30s %9s %10s\n", "pair (big: 2.5 GiB)", "median s", "peak MiB"
        for (p = 1; p <= n; p++) {
            printf "%-30s %9.2f %10.1f\n", order[p], median(times[order[p]]), median(rss[order[p]]) / 1024
        }
        printf "(%d runs each)\n", runs
    }' "$work/big-results"
}

# The small file with page labels (roman numerals with a prefix, then
# letters), made from small5 through qpdf's QDF form.
make_labelled_input() {
    make_list_inputs
    if [ ! -f "$inputs/lists/labelled5.pdf" ]; then
        qpdf --qdf --static-id "$inputs/lists/small5.pdf" "$work/labelled.qdf"
        python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); i = d.index(b"/Type /Catalog")
open(sys.argv[1], "wb").write(d[:i] + b"/PageLabels << /Nums [0 << /S /r /P (part-) >> 3 << /S /A >>] >>\n  " + d[i:])' \
            "$work/labelled.qdf"
        fix-qdf "$work/labelled.qdf" > "$inputs/lists/labelled5.pdf"
    fi
}

run_labelled() {
    make_labelled_input
    : > "$work/labelled-results"
    for count in 800 3200 12800; do
        list_files "$inputs/lists/labelled5.pdf" "$count"
        for ((r = 1; r <= runs; r++)); do
            out="$work/corvex.pdf"
            cp "$inputs/lists/labelled5.pdf" "$out"
            list_command_for corvex "$out"
            timed_run "${count}-labelled" corvex "$out" "$work/labelled-results"
        done
        # mutool's time grows faster than the list: once at the largest size, cut off.
        local mutool_runs=$runs
        [ "$count" -eq 12800 ] && mutool_runs=1
        for ((r = 1; r <= mutool_runs; r++)); do
            out="$work/mutool.pdf"
            rm -f "$out"
            list_command_for mutool "$out"
            cmd=(timeout "${LABELLED_LIMIT:-900}" "${cmd[@]}")
            local start=$EPOCHREALTIME
            if "${cmd[@]}" >/dev/null 2>&1; then
                echo "${count}-labelled mutool $(awk -v a="$start" -v b="$EPOCHREALTIME" \
                    'BEGIN { printf "%.4f", b - a }') 0 $(wc -c < "$out")" >> "$work/labelled-results"
            else
                echo "${count}-labelled mutool >${LABELLED_LIMIT:-900} 0 0" >> "$work/labelled-results"
            fi
        done
    done
    awk "$awk_median"'
    { key = $1 " " $2; t[key] = t[key] " " $3; if ($3 ~ /^>/) cut[key] = $3 }
    END {
        printf "\n%-18s %12s %12s %14s %10s\n", "labelled list", "corvex s", "mutool s", "corvex ms/file", "mutool x"
        split("800 3200 12800", sizes, " ")
        for (i = 1; i <= 3; i++) { n = sizes[i]; c = median(t[n "-labelled corvex"])
            m = (n "-labelled mutool") in cut ? cut[n "-labelled mutool"] : sprintf("%.2f", median(t[n "-labelled mutool"]))
            printf "%-18s %12.2f %12s %14.3f %10s\n", n " files", c, m, 1000 * c / n,
                m ~ /^>/ ? m "/" sprintf("%.2f", c) : sprintf("%.1f", m / c) }
    }' "$work/labelled-results"
}

# The 4-page file of the appends, and the targets of unique pages.
make_append_inputs() {
    mkdir -p "$inputs/appends"
    if [ ! -f "$inputs/appends/small4.pdf" ]; then
        qpdf --empty --pages "$root/tests/corpus/tcpdf-standard-fonts.pdf" 1-4 -- \
            "$inputs/appends/small4.pdf"
    fi
    for size in 100 1000; do
        if [ ! -f "$inputs/appends/target-${size}mb.pdf" ]; then
            python3 "$root/bench/make-page-target.py" "$inputs/appends/target-${size}mb.pdf" \
                $((size * 1000 * 1000))
        fi
    done
}

# elapsed START: milliseconds since START (an $EPOCHREALTIME).
elapsed() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", 1000 * (b - a) }'; }

run_appends() {
    make_append_inputs
    local small="$inputs/appends/small4.pdf" runs_here=$((runs * 10))
    : > "$work/append-results"
    for size in 100 1000; do
        cp "$inputs/appends/target-${size}mb.pdf" "$work/target-$size.pdf"
    done
    sync
    for ((r = 1; r <= runs_here; r++)); do
        for size in 100 1000; do
            local target="$work/target-$size.pdf" length
            length=$(stat -c %s "$target")
            local start=$EPOCHREALTIME
            "$corvex" --quiet --append "$small" "$target" || { echo "append failed" >&2; exit 1; }
            echo "append-${size}mb $(elapsed "$start")" >> "$work/append-results"
            truncate -s "$length" "$target"
        done
        rm -f "$work/self.pdf"
        local start=$EPOCHREALTIME
        "$corvex" --quiet "$small" "$small" "$work/self.pdf"
        echo "self-join $(elapsed "$start")" >> "$work/append-results"
    done
    rm -f "$work"/target-*.pdf
    awk "$awk_median"'
    { t[$1] = t[$1] " " $2 }
    END {
        a = median(t["append-100mb"]); b = median(t["append-1000mb"]); s = median(t["self-join"])
        printf "\n%-34s %10s\n", "4-page file (median of " NR / 3 ")", "ms"
        printf "%-34s %10.2f\n%-34s %10.2f\n%-34s %10.2f\n", "appended to 100 MB", a,
            "appended to 1 GB", b, "joined with itself", s
        printf "1 GB append / self-join: %.2f (at most 3); 1 GB / 100 MB append: %.2f (at most 1.5)\n", b / s, b / a
    }' "$work/append-results"
}

# grow BINARY: 1,000 appends of the 4-page file to a target that starts as
# it; prints the seconds and the bytes written.
grow() {
    local target="$work/growing.pdf" small="$inputs/appends/small4.pdf" written=0 before after
    cp "$small" "$target"
    local start=$EPOCHREALTIME
    for ((i = 1; i <= 1000; i++)); do
        before=$(stat -c '%s %i' "$target")
        "$1" --quiet --append "$small" "$target" || { echo "$1: append $i failed" >&2; exit 1; }
        after=$(stat -c '%s %i' "$target")
        # A rewrite makes a new file (another inode): all of it is written.
        if [ "${before#* }" = "${after#* }" ]; then
            written=$((written + ${after% *} - ${before% *}))
        else
            written=$((written + ${after% *}))
        fi
    done
    echo "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') $written $(stat -c %s "$target")"
    rm -f "$target"
}

run_growing() {
    make_append_inputs
    printf "\n%-16s %10s %16s %14s\n" "1,000 appends" "seconds" "bytes written" "final bytes"
    local binaries=("corvex $corvex")
    if [ -n "${CORVEX_BEFORE:-}" ]; then
        binaries=("before $CORVEX_BEFORE" "${binaries[@]}")
    fi
    for entry in "${binaries[@]}"; do
        read -r seconds bytes final < <(grow "${entry#* }")
        printf "%-16s %10s %16s %14s\n" "${entry%% *}" "$seconds" "$bytes" "$final"
    done
}

# Corvex's time per thousand structure elements of the two inputs.
report_elements() {
    awk "$awk_median"'
    $2 == "corvex" { n = $1; sub(/^tagged-/, "", n); sub(/-.*/, "", n); t[n] = t[n] " " $3 }
    END {
        for (n in t) { m = median(t[n])
            printf "corvex tagged pair of 2 x %6d elements: %.2f s, %.2f ms per 1000 elements\n", n, m, 1000 * m / (2 * n / 1000) }
    }' "$1" | sort -k6 -n
}

if wants pairs; then
    run_pairs "$work/results" "${tools[@]}"
    report "$work/results"
fi
if wants tagged; then
    pairs=("tagged-25000-a tagged-25000-b" "tagged-50000-a tagged-50000-b" "tagged-100000-a tagged-100000-b")
    run_pairs "$work/tagged-results" "${list_tools[@]}" pdfbox
    report "$work/tagged-results" "corvex qpdf pdfunite mutool pdfbox"
    report_elements "$work/tagged-results"
fi
if wants lists; then
    run_lists
    report "$work/list-results"
    report_growth "$work/list-results"
fi
if wants many; then
    run_many
    report "$work/many-results"
fi
if wants labelled; then
    run_labelled
fi
if wants appends; then
    run_appends
fi
if wants growing; then
    run_growing
fi
if wants big; then
    run_big
fi
