#!/usr/bin/env bash
# Takes the README's screenshots of the browser version (docs/screens/web_*.png) from the page's
# canvas in headless Chromium, building the site first (build/web). Look at them before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh build/web >/dev/null
/usr/bin/python3 scripts/readme-screenshots-web.py build/web/site
