#!/usr/bin/env bash
# A signed target keeps every signature valid through in-place appends: the
# update leaves the bytes each signature covers as they are. Targets are
# signed here, once and twice, with a throw-away certificate (certutil makes
# it in a scratch NSS database, pdfsig signs); then a file, a file with form
# fields (whose joined form lists the signature fields first) and a list are
# appended, and pdfsig must find every signature valid.
#   signed_update_test.sh CORVEX CORPUS
set -u
corvex="$1"
corpus="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool certutil pdfsig qpdf

case "$corvex" in /*) ;; *) corvex="$PWD/$corvex" ;; esac
case "$corpus" in /*) ;; *) corpus="$PWD/$corpus" ;; esac
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

mkdir nss
certutil -N -d sql:nss --empty-password || fatal "cannot make the NSS database"
head -c 64 /dev/urandom >noise
certutil -S -x -d sql:nss -n signer -s "CN=Corvex test signer" -t "CT,C,C" -k rsa -g 2048 \
    -z noise -v 12 --keyUsage digitalSignature,nonRepudiation >/dev/null 2>&1 ||
    fatal "cannot make the certificate"

# sign IN OUT: OUT is IN with one more signature.
sign() { pdfsig -add-signature -nssdir sql:nss -nick signer "$1" "$2" >/dev/null 2>&1; }

# The signatures pdfsig finds, and how many of them are valid.
signatures() { pdfsig -nssdir sql:nss "$1" 2>/dev/null | grep -c "^Signature #"; }
valid() { pdfsig -nssdir sql:nss "$1" 2>/dev/null | grep -c "Signature Validation: Signature is Valid."; }

printf '%s\n%s\n' "$corpus/pdftex-outline.pdf" "$corpus/incr-acrobat-formfill.pdf" >list.txt
# A classic table and a cross-reference stream, signed once and twice.
for source in lo-writer-trivial.pdf firefox-3pages.pdf; do
    sign "$corpus/$source" once.pdf || fatal "pdfsig cannot sign $source"
    sign once.pdf twice.pdf || fatal "pdfsig cannot sign $source again"
    for signed in once.pdf twice.pdf; do
        count=$(signatures "$signed")
        check "$source, $signed: signatures before" "$([ "$signed" = once.pdf ] && echo 1 || echo 2)" "$count"
        for input in "$corpus/nested-outline.pdf" "$corpus/incr-acrobat-formfill.pdf" list.txt; do
            what="$source signed ${signed%.pdf} + $(basename "$input")"
            cp "$signed" target.pdf
            "$corvex" --quiet --append "$input" target.pdf >out.txt 2>&1 ||
                fail "$what: $(cat out.txt)"
            cmp -s -n "$(stat -c %s "$signed")" "$signed" target.pdf ||
                fail "$what: the signed bytes changed"
            check "$what: signatures" "$count" "$(signatures target.pdf)"
            check "$what: valid" "$count" "$(valid target.pdf)"
            qpdf --check target.pdf >check.txt 2>&1 || fail "$what: $(tail -3 check.txt)"
        done
    done
done
finish
