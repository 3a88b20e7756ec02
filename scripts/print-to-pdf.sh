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
test -s "$out/tasks.ps" || { echo "print-to-pdf: nothing was printed into $out/tasks.ps" >&2; exit 1; }
ps2pdf -sPAPERSIZE=a4 "$out/tasks.ps" "$out/tasks.pdf"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r96 -sOutputFile="$out/tasks-%d.png" "$out/tasks.pdf"
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile="$out/tasks.txt" "$out/tasks.pdf"
for text in "Tasks for the" "Prepare agenda" "Sign contract" "Overdue invoice"; do
  grep -q "$text" "$out/tasks.txt" || { echo "print-to-pdf: \"$text\" is not on the printed page" >&2; exit 1; }
done
echo "print-to-pdf: $(ls "$out"/tasks-*.png | wc -l) page(s) in $out"
for expect in "$out"/*.expect; do
  [ -e "$expect" ] || continue
  name=$(basename "$expect" .expect)
  test -s "$out/$name.ps" || { echo "print-to-pdf: nothing was printed into $out/$name.ps" >&2; exit 1; }
  ps2pdf -sPAPERSIZE=a4 "$out/$name.ps" "$out/$name.pdf"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r96 -sOutputFile="$out/$name-%d.png" "$out/$name.pdf"
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile="$out/$name.txt" "$out/$name.pdf"
  while IFS= read -r text; do
    [ -n "$text" ] || continue
    grep -qF -- "$text" "$out/$name.txt" || { echo "print-to-pdf: \"$text\" is not on the printed $name" >&2; exit 1; }
  done < "$expect"
  echo "print-to-pdf: $(ls "$out/$name"-*.png | wc -l) page(s) of $name in $out"
done
