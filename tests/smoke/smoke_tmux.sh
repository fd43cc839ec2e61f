#!/usr/bin/env bash
# Smoke test of the real program on a real terminal: a fresh office, the
# program in tmux at 80x25, the main menu and the listings sub-menu read back
# at their rows and columns, then the orderly exit, which must leave the
# settings file.
#
# Usage: smoke_tmux.sh PROGRAM DELIVERED_DIR DATA_SOURCE_DIR
set -u
program=$(realpath "$1") delivered=$2 data_src=$3
export LC_ALL=C.UTF-8 LANG=C.UTF-8

office=$(mktemp -d "${TMPDIR:-/tmp}/libratex-smoke.XXXXXX")
socket="libratex-smoke-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$office"
}
trap cleanup EXIT

fail() {
  echo "FALLO: $*" >&2
  echo "--- pantalla ---" >&2
  tmux -L "$socket" capture-pane -p -t smoke 2>/dev/null >&2
  exit 1
}

# A fresh office: whatever the build has delivered so far, and at least the
# delivered settings.
if [ -d "$delivered" ]; then cp -p "$delivered"/* "$office"/ 2>/dev/null; fi
[ -f "$office/RENMEMOR.RES" ] || cp "$data_src/RENMEMOR.RES" "$office/"

tmux -L "$socket" -f /dev/null new-session -d -s smoke -x 80 -y 25 \
  "cd '$office' && TERM=xterm-256color exec '$program'" || fail "tmux no arranca"

# Row `r` (0-based) of the pane.
row() { tmux -L "$socket" capture-pane -p -t smoke | sed -n "$(($1 + 1))p"; }

# Waits (at most 10 s) until row `r` holds `text` at column `c`.
wait_at() {
  local r=$1 c=$2 text=$3 line
  for _ in $(seq 100); do
    line=$(row "$r")
    [ "${line:$c:${#text}}" = "$text" ] && return 0
    sleep 0.1
  done
  fail "no aparece '$text' en fila $r columna $c"
}

keys() { tmux -L "$socket" send-keys -t smoke "$@"; }

# The first start puts the delivered tables in place and says so first.
for _ in $(seq 100); do
  line=$(row 23)
  case "$line" in
    *"Pulse cualquier tecla para continuar"*) break ;;
    *"Primera instalación"*) keys x; sleep 0.2 ;;
    *) sleep 0.1 ;;
  esac
done
wait_at 23 4 "Pulse cualquier tecla para continuar . . ."
keys x
wait_at 3 29 " MENU DE LIBRATEX-17 "
wait_at 8 18 "[1] Preparar Declaraciones"
wait_at 10 18 "[2] Imprimir Rentas"
wait_at 12 18 "[3] Imprimir Patrimonios"
wait_at 14 18 "[4] Listados Informativos"
wait_at 16 18 "[5] Mantenimiento de Ficheros"
wait_at 18 18 "[6] Utilidades Despacho"
wait_at 23 4 "¿ OPCION ?    [ ]  [-] Salir"

keys 4
wait_at 3 26 " 4.- LISTADOS INFORMATIVOS "
wait_at 6 18 "[1] De Declaraciones Inacabadas"
wait_at 20 18 "[8] Para Solicitud de Datos 2018"
keys -- -
wait_at 3 29 " MENU DE LIBRATEX-17 "

keys -- -
wait_at 3 29 " SALIR DEL PROGRAMA "
wait_at 23 4 "¿ SEGURO ?    [ ]  [+] Sí / [-] Volver al Menú"
keys +

# The program ends and the session with it.
for _ in $(seq 100); do
  tmux -L "$socket" has-session -t smoke 2>/dev/null || break
  sleep 0.1
done
tmux -L "$socket" has-session -t smoke 2>/dev/null && fail "el programa no termina"
[ -f "$office/RENMEMOR.MEM" ] || fail "no queda RENMEMOR.MEM"
[ -f "$office/RENMEMOR.RES" ] && fail "RENMEMOR.RES no se renombró"
grep -q '^MMEMDIRANT C "RENTA16"$' "$office/RENMEMOR.MEM" || fail "RENMEMOR.MEM incompleto"
echo "smoke: correcto"
