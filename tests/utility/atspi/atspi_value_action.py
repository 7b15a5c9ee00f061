#!/usr/bin/python3
"""The utility through the real accessibility bus.

Run with /usr/bin/python3 (whose pyatspi talks to at-spi2-core's registry). It starts Xvfb on a
display number the server picks (-displayfd) and runs itself again inside dbus-run-session with
a runtime folder of its own, so the session bus, the accessibility bus and its registry belong
to this run alone and parallel runs never meet. It starts kordex-sim on a
loopback port and the utility connected to it, then acts only through AT-SPI: finds the
amplifier delay number on the start-up page by its accessible name, sets it through the Value
interface and waits for the simulator to receive the register write; then presses the
connect/disconnect button through the Action interface and waits for the disconnect frame.
Every wait has a deadline; nothing sleeps to decide an outcome.
"""
import argparse
import configparser
import os
import queue
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE_S = 45.0


def clean_label(text):
    """The name the utility derives from a label: mnemonic marks and a closing colon removed."""
    text = re.sub(r"&(&?)", r"\1", text)
    text = " ".join(text.split())
    text = re.sub(r"\s*\(\w?\)$", "", text)
    return text.rstrip(":：").strip()


def language_text(path, key):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    with open(path, encoding="utf-8") as handle:
        parser.read_file(handle)
    return parser.get("STRING", key)


class Reader(threading.Thread):
    """Collects a process's output lines so that waits can look at them with a deadline."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = queue.Queue()
        self.seen = []

    def run(self):
        for raw in iter(self.stream.readline, b""):
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))

    def wait_for(self, pattern, deadline):
        regex = re.compile(pattern)
        for line in self.seen:
            if regex.search(line):
                return line
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.0, min(0.5, deadline - time.monotonic())))
            except queue.Empty:
                continue
            self.seen.append(line)
            if regex.search(line):
                return line
        return None


def poll(fn, deadline, what):
    """Calls fn until it returns something, or fails at the deadline."""
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = fn()
            if found is not None:
                return found
        except Exception as error:  # the tree changes while it is walked
            last_error = error
        time.sleep(0.1)
    raise AssertionError("%s: not found before the deadline (%s)" % (what, last_error))


def find_app(pid):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(root, role, name, need_enabled=True):
    import pyatspi
    def match(node):
        if node is None or node.getRole() != role or node.name != name:
            return False
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and (
            not need_enabled or states.contains(pyatspi.STATE_ENABLED))
    return pyatspi.findDescendant(root, match, breadth_first=True)


def describe(root, depth=0, out=None, limit=60):
    """A few named controls of the tree, for the log."""
    import pyatspi
    out = [] if out is None else out
    if root is None or len(out) >= limit:
        return out
    if root.name and root.getRole() in (pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PUSH_BUTTON,
                                        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_CHECK_BOX,
                                        pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_PAGE_TAB):
        out.append("%s '%s' %s" % (root.getRoleName(), root.name, root.description or ""))
    for i in range(root.childCount):
        describe(root.getChildAtIndex(i), depth + 1, out, limit)
    return out


def start_xvfb(xvfb):
    """Xvfb on a free display: the server writes the number it took to a pipe."""
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write_fd,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    deadline = time.monotonic() + 20
    number = b""
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    if not number.strip():
        stop(server)
        raise AssertionError("Xvfb did not report its display")
    return server, ":" + number.decode().strip()


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=10)


def isolated(args):
    """Xvfb and a private runtime folder, then this script again inside its own session bus."""
    work = tempfile.mkdtemp(prefix="kordex-atspi-")
    xserver = None
    try:
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        xserver, display = start_xvfb(args.xvfb)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
        command = [args.dbus_run_session, "--", sys.executable, os.path.abspath(__file__),
                   "--inner", "--work", work, "--kordex", args.kordex, "--sim", args.sim,
                   "--languages", args.languages]
        return subprocess.run(command, env=env, timeout=150).returncode
    finally:
        stop(xserver)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kordex", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--languages", required=True, help="the language/utility folder")
    parser.add_argument("--xvfb", default="Xvfb")
    parser.add_argument("--dbus-run-session", default="dbus-run-session")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--work", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if not args.inner:
        return isolated(args)
    return run(args)


def run(args):
    import pyatspi
    work = args.work
    sim = utility = sim_out = None
    try:
        sim = subprocess.Popen([args.sim, "--udp", "127.0.0.1:0", "--debug"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        sim_out = Reader(sim.stdout)
        sim_out.start()
        line = sim_out.wait_for(r"^kordex-sim: udp 127\.0\.0\.1:\d+", time.monotonic() + 15)
        assert line, "kordex-sim did not report its port"
        address = line.split()[-1]

        # The accessibility bus and its registry up before the utility starts: Qt registers
        # its application once, at start, and one that came too early stays off the bus.
        poll(lambda: pyatspi.Registry.getDesktop(0).childCount >= 0 or None,
             time.monotonic() + 15, "the accessibility registry")

        runtime = os.environ["XDG_RUNTIME_DIR"]
        env = dict(os.environ)
        env.update({
            "ORVENT_DATA_DIR": os.path.join(work, "data"),
            "XDG_DATA_HOME": os.path.join(work, "xdg"),
            # A runtime folder of its own: no other running utility answers the single-instance
            # check in its place.
            "XDG_RUNTIME_DIR": runtime,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        })
        env.pop("QT_SCALE_FACTOR", None)
        utility_log = open(os.path.join(work, "kordex.log"), "wb")
        utility = subprocess.Popen([args.kordex, "/ip=" + address], env=env,
                                   stdout=utility_log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + DEADLINE_S
        app = poll(lambda: find_app(utility.pid), deadline, "the utility on the bus")
        print("application:", app.name)

        # The utility starts in Korean; the number's name is the label beside it.
        korean = os.path.join(args.languages, "Korean.ini")
        amp_name = clean_label(language_text(korean, "IDC_STATIC_AMPCTRL_DELAY"))
        spin = poll(lambda: find(app, pyatspi.ROLE_SPIN_BUTTON, amp_name), deadline,
                    "spin button '%s' (enabled once the controller is read)" % amp_name)
        print("found spin button:", spin.name, "|", spin.description)
        for entry in describe(app):
            print("  tree:", entry)

        value = spin.queryValue()
        target = 3.0 if value.currentValue != 3.0 else 4.0
        assert value.minimumValue <= target <= value.maximumValue, (value.minimumValue,
                                                                    value.maximumValue)
        value.currentValue = target
        # FA 13 0B, address 0x0003, one byte: the amplifier delay reaches the controller.
        wrote = sim_out.wait_for(r"rx \[0B\].*FA 13 0B 03 00 00 00 01 00",
                                 time.monotonic() + 15)
        assert wrote, "the simulator received no write of the amplifier delay"
        print("simulator:", wrote.strip())

        button_name = clean_label(language_text(korean, "IDC_BUTTON_CONNECT"))
        button = poll(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, button_name), deadline,
                      "push button '%s'" % button_name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        press = names.index("Press") if "Press" in names else 0
        print("pressing:", button.name, names)
        action.doAction(press)
        closed = sim_out.wait_for(r"rx \[50\].*FA 13 50 00", time.monotonic() + 15)
        assert closed, "the simulator received no disconnect"
        print("simulator:", closed.strip())
        print("OK")
        return 0
    except AssertionError:
        log = os.path.join(work, "kordex.log")
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as handle:
                print("utility output:\n" + handle.read()[-4000:])
        if sim_out is not None:
            print("simulator output:\n" + "\n".join(sim_out.seen[-20:]))
        if utility is not None:
            print("utility exit code:", utility.poll())
        raise
    finally:
        stop(utility)
        if sim is not None and sim.poll() is None:
            try:
                sim.stdin.write(b"quit\n")
                sim.stdin.flush()
            except OSError:
                pass
        stop(sim)


if __name__ == "__main__":
    sys.exit(main())
