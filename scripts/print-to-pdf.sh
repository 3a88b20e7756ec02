#!/usr/bin/env bash
# The launcher of the end-to-end print test (client_print_pdf_tests): the test program prints
# under Wine through Wine's PostScript driver into a PostScript file (a printer of our own,
# testdata/print/tidora-ps.ppd, whose port is that file); ghostscript then makes a PDF of it,
# a PNG of each page and the page's text, which must hold what was printed. Further printouts
# of the program print into N.ps of the folder and list the texts their pages must hold in
# N.expect (client/frame/tests/PrintPdfSupport.h); each is turned and checked the same way.
#   print-to-pdf.sh <wine launcher> <test program>
# The files stay in $TIDORA_PRINT_DIR (default: print-e2e in the current folder) to be looked at.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${TIDORA_PRINT_DIR:-$(pwd)/print-e2e}
rm -rf "$out"
mkdir -p "$out"
export TIDORA_PRINT_DIR="$out"
export TIDORA_PRINT_PS="$out/tasks.ps"
export TIDORA_PRINT_PPD="$here/testdata/print/tidora-ps.ppd"
"$@"
# Every PostScript file of the run: tasks.ps holds the task pane's list; another <name>.ps
# comes with <name>.expect, the texts (one a line) its page must hold.
shopt -s nullglob
for expect in "$out"/*.expect; do
  test -s "${expect%.expect}.ps" || { echo "print-to-pdf: nothing was printed into ${expect%.expect}.ps" >&2; exit 1; }
done
files=("$out"/*.ps)
[ ${#files[@]} -gt 0 ] || { echo "print-to-pdf: nothing was printed into $out" >&2; exit 1; }
for ps in "${files[@]}"; do
  name=$(basename "$ps" .ps)
  test -s "$ps" || { echo "print-to-pdf: nothing was printed into $ps" >&2; exit 1; }
  ps2pdf -sPAPERSIZE=a4 "$ps" "$out/$name.pdf"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r96 -sOutputFile="$out/$name-%d.png" "$out/$name.pdf"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile="$out/$name.txt" "$out/$name.pdf"
  texts=()
  if [ "$name" = tasks ]; then
    texts=("Tasks for the" "Prepare agenda" "Sign contract" "Overdue invoice")
  elif [ -f "$out/$name.expect" ]; then
    mapfile -t texts < <(tr -d '\r' < "$out/$name.expect")
  fi
  for text in "${texts[@]}"; do
    [ -n "$text" ] || continue
    grep -qF -- "$text" "$out/$name.txt" || { echo "print-to-pdf: \"$text\" is not on the printed page of $name" >&2; exit 1; }
  done
  echo "print-to-pdf: $(ls "$out/$name"-*.png | wc -l) page(s) of $name in $out"
done
