#!/usr/bin/env bash
# Program code never waits: no sleep, no fixed pause, no processEvents, no nested event loop and no blocking
# socket wait and no wait for a thread in app/, core/, link/, radio/, rigctl/, session/, store/ or ui/ (the radio
# link's worker thread is left to end on its own). The only event loops are the
# application's own (app/main.cpp) and the operator's modal boxes and dialogs (ui/qtseams.cpp).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
pattern='sleep_for|sleep_until|usleep|nanosleep|(^|[^_[:alnum:]])sleep[[:space:]]*\(|pauseFor|processEvents|QEventLoop|qWait|waitForReply|readReplyFrom|waitFor(ReadyRead|BytesWritten|Connected|Disconnected|NewConnection)|(\.|->)exec[[:space:]]*\(|(\.|->)wait[[:space:]]*\(|std::thread'
found=$(git grep -nE "$pattern" -- app core link radio rigctl session store ui ':!ui/qtseams.cpp' |
    grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' |
    grep -vE '^app/main\.cpp:[0-9]+:[[:space:]]*return app\.exec\(\);$' || true)
if [ -n "$found" ]; then
    echo "Program code must not wait (use a timer or a queued request instead):" >&2
    echo "$found" >&2
    exit 1
fi
