#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program against the simulated encoder, in a home of its
# own (build/demo-home) so that your real configuration is never touched. Choose Encoder, Connect.
# With a real board, start build/bin/kv284control instead.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/tools/deps.sh"
"$top/tools/build.sh"

home="$top/build/demo-home"
mkdir -p "$home"
port="$home/kv284-encoder"

# The first run presets a few channels on the digital-mode calling frequencies of the HF bands and leaves
# the rest empty; once something has been stored, the simulator's EEPROM file keeps the channels as left.
eeprom="$home/encoder.eeprom"
channels=()
if [ ! -f "$eeprom" ]; then
    i=0
    for hz in 1840000 3573000 5357000 7074000 10136000 14074000 18100000 21074000 24915000 28074000; do
        channels+=(--channel "$i=$hz")
        i=$((i + 1))
    done
fi
# A link left behind by a simulator that did not end cleanly must not be taken for the new one.
if [ -L "$port" ]; then rm -f "$port"; fi

"$top/build/bin/kv284sim" --link "$port" --eeprom "$eeprom" --vfo 14074000 "${channels[@]}" \
    >"$home/kv284sim.log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    [ -e "$port" ] && break
    kill -0 "$sim" 2>/dev/null || { cat "$home/kv284sim.log" >&2; exit 1; }
    sleep 0.1
done
[ -e "$port" ] || { echo "The simulated encoder did not make $port" >&2; exit 1; }

config="$home/.KV284ControlConfig.xml"
if [ ! -f "$config" ]; then
    cat >"$config" <<XML
<?xml version="1.0" encoding="utf-8"?>
<KV284ControlConfig ConfigVersion="1">
  <SerialPort SerialPortName="$port"/>
  <ProgramConfig PollEncoder="True" LCDBacklight="True" USANumFormat="False" ProgStepValue="5000" BlinkingCursor="False" UseEncoderConf="True" ZeroSuppression="True"/>
</KV284ControlConfig>
XML
fi

echo "Simulated encoder on $port; choose Encoder, Connect."
HOME="$home" "$top/build/bin/kv284control" "$@"
