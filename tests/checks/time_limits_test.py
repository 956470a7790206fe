#!/usr/bin/env python3
"""Every test CTest lists has a time limit (TIMEOUT), so that a loop that never ends fails
its own test instead of stalling the whole run. Usage: time_limits_test.py CTEST BUILD_DIR"""

import json
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True,
                         text=True, check=True, timeout=60)
tests = json.loads(listing.stdout)["tests"]
missing = [test["name"] for test in tests
           if not any(p["name"] == "TIMEOUT" for p in test.get("properties", []))]
for name in missing:
    print("FAIL: %s has no TIMEOUT" % name)
print("%d tests, %d without a time limit" % (len(tests), len(missing)))
sys.exit(1 if missing or not tests else 0)
