#!/usr/bin/env bash
# Machine instructions of the barcode and typed line of 100,000 titles, ours and the plain
# reference's, counted by callgrind in one run, and their ratio.
#   bench/boleto/instrucoes_codigo_barra.sh [build folder]
set -euo pipefail
build=${1:-build}
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$pasta/cg.%p" \
  "$build/bench/boleto/bench_boleto" --instrucoes >/dev/null 2>"$pasta/log" ||
  { cat "$pasta/log" >&2; exit 1; }
contagem() {  # the instructions of the part dumped under that name
  grep -l "^desc: Trigger: Client Request: $1" "$pasta"/cg.* | head -1 |
    xargs awk '/^(summary|totals):/ { print $2; exit }'
}
ref=$(contagem referencia)
nosso=$(contagem orvex)
awk -v r="$ref" -v n="$nosso" 'BEGIN {
  printf "instruções por título: referência %.0f, CodigoBarra e LinhaDigitavel %.0f; razão %.2f\n",
    r / 100000, n / 100000, n / r }'
