"""PyKCS11 as an outside client: a token inserted with `zv-softtoken insert`
is reported by a blocking waitForSlotEvent.

Usage: pykcs11_wait_check.py ZV_SOFTTOKEN_TOOL  (run with /usr/bin/python3)
"""
import faulthandler
import os
import shutil
import subprocess
import sys
import tempfile

import PyKCS11

# A wait that never ends fails the check instead of hanging it.
faulthandler.dump_traceback_later(60, exit=True)

tool = sys.argv[1]
state = tempfile.mkdtemp(prefix="zv-softtoken-pykcs11.")
os.environ["ZV_SOFTTOKEN_DIR"] = state
try:
    subprocess.run([tool, "demo"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tool, "remove", "touch-key"], check=True, stdout=subprocess.DEVNULL)

    lib = PyKCS11.PyKCS11Lib()
    lib.load("libzvpkcs11vpx.so")
    labels = {lib.getTokenInfo(s).label.strip() for s in lib.getSlotList(tokenPresent=True)}
    assert "Touch Key" not in labels, labels

    # Insert from another process once the wait has started.
    inserter = subprocess.Popen(["sh", "-c", 'sleep 0.5; exec "$0" insert touch-key', tool],
                                stdout=subprocess.DEVNULL)
    slot = lib.waitForSlotEvent()
    inserter.wait()
    assert lib.getSlotInfo(slot).flags & PyKCS11.CKF_TOKEN_PRESENT, "the event's slot holds no token"
    label = lib.getTokenInfo(slot).label.strip()
    assert label == "Touch Key", label
    print("PyKCS11 waitForSlotEvent check passed")
finally:
    shutil.rmtree(state, ignore_errors=True)
