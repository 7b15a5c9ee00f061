"""A private desktop for the utility on the real accessibility bus.

Shared by the accessibility tests and scripts/orca-walk. Run with /usr/bin/python3 (whose pyatspi
talks to at-spi2-core's registry). `isolated` starts Xvfb on a display number the server picks
(-displayfd) and runs a script again inside dbus-run-session with a runtime folder of its own, so
the session bus, the accessibility bus and its registry belong to that run alone and parallel runs
never meet. `Desk` then starts kordex-sim on a loopback port and the utility connected to it,
every folder it writes pointed into the run's work folder. Every wait has a deadline.
"""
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

    def wait_for(self, pattern, deadline, since=0):
        """The first line from index `since` on that matches, or None at the deadline."""
        regex = re.compile(pattern)
        for line in self.seen[since:]:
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

    def mark(self):
        """An index for wait_for(since=...): only lines that come after now."""
        while True:
            try:
                self.seen.append(self.lines.get_nowait())
            except queue.Empty:
                return len(self.seen)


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


def showing(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(root, role, name, need_enabled=True):
    import pyatspi
    def match(node):
        if node is None or node.getRole() != role or node.name != name:
            return False
        states = node.getState()
        return states.contains(pyatspi.STATE_SHOWING) and (
            not need_enabled or states.contains(pyatspi.STATE_ENABLED))
    return pyatspi.findDescendant(root, match, breadth_first=True)


def find_all(root, pred):
    """Every node under root that pred accepts, in tree order, hidden branches left out."""
    out = []

    def walk(node):
        if node is None:
            return
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None or not showing(child):
                continue
            if pred(child):
                out.append(child)
            walk(child)
    walk(root)
    return out


# X key names for the modifiers the walk may hold.
MODIFIERS = {"Control": "Control_L", "Ctrl": "Control_L", "Alt": "Alt_L", "Shift": "Shift_L"}


def keysym(name):
    """An X keysym from its name, from the X library's own table."""
    import ctypes
    import ctypes.util
    lib = ctypes.CDLL(ctypes.util.find_library("X11"))
    lib.XStringToKeysym.restype = ctypes.c_ulong
    lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    value = lib.XStringToKeysym(name.encode())
    if value == 0:
        raise ValueError("unknown key name %r" % name)
    return value


def keycode(name):
    import ctypes
    import ctypes.util
    lib = ctypes.CDLL(ctypes.util.find_library("X11"))
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = lib.XOpenDisplay(None)
    try:
        return lib.XKeysymToKeycode(display, keysym(name))
    finally:
        lib.XCloseDisplay(display)


def focus_window(pid):
    """Gives the X input focus to the process's mapped top-level window: Xvfb runs no window
    manager, and a window that never becomes active sends no focus for Orca to follow."""
    import ctypes
    import ctypes.util
    lib = ctypes.CDLL(ctypes.util.find_library("X11"))
    c_ulong_p = ctypes.POINTER(ctypes.c_ulong)
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, c_ulong_p, c_ulong_p,
                               ctypes.POINTER(c_ulong_p), ctypes.POINTER(ctypes.c_uint)]
    lib.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, c_ulong_p, ctypes.POINTER(ctypes.c_int), c_ulong_p,
        c_ulong_p, ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
    lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    lib.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                    ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long),
                    ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]
    lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(Attributes)]
    display = lib.XOpenDisplay(None)
    try:
        atom = lib.XInternAtom(display, b"_NET_WM_PID", 0)
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = c_ulong_p(), ctypes.c_uint()
        lib.XQueryTree(display, lib.XDefaultRootWindow(display), ctypes.byref(root),
                       ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
        found = None
        for i in range(count.value):
            window = children[i]
            kind, fmt = ctypes.c_ulong(), ctypes.c_int()
            items, after = ctypes.c_ulong(), ctypes.c_ulong()
            data = ctypes.POINTER(ctypes.c_ubyte)()
            if lib.XGetWindowProperty(display, window, atom, 0, 1, 0, 6, ctypes.byref(kind),
                                      ctypes.byref(fmt), ctypes.byref(items),
                                      ctypes.byref(after), ctypes.byref(data)) != 0:
                continue
            owner = ctypes.cast(data, c_ulong_p)[0] if items.value else None
            if data:
                lib.XFree(data)
            attributes = Attributes()
            lib.XGetWindowAttributes(display, window, ctypes.byref(attributes))
            if owner == pid and attributes.map_state == 2:
                found = window
        if found is not None:
            lib.XRaiseWindow(display, found)
            lib.XSetInputFocus(display, found, 2, 0)
            lib.XFlush(display)
        if children:
            lib.XFree(children)
        return found
    finally:
        lib.XCloseDisplay(display)


def press(combo):
    """Sends a key with its modifiers through the registry (X test events on this display)."""
    import pyatspi
    parts = combo.split("+")
    held = [keycode(MODIFIERS.get(p, p)) for p in parts[:-1]]
    for code in held:
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESS)
    code = keycode(parts[-1])
    pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESSRELEASE)
    for code in reversed(held):
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_RELEASE)


class Events:
    """Accessibility events of some types as they arrive (the registry's listener, served by
    turning the main loop while a wait looks at them)."""

    def __init__(self, *types):
        import pyatspi
        self.types = types
        self.seen = []
        pyatspi.Registry.registerEventListener(self._take, *types)

    def _take(self, event):
        try:
            self.seen.append((event.type, event.detail1, event.source.getRoleName(),
                              event.source.name))
        except Exception:  # the source went away
            pass

    def pump(self, seconds):
        """Serves events for a while (what arrived is in seen)."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if not context.iteration(False):
                time.sleep(0.02)

    def close(self):
        import pyatspi
        pyatspi.Registry.deregisterEventListener(self._take, *self.types)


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


def isolated(xvfb, dbus_run_session, script, script_args, timeout):
    """Xvfb and a private runtime folder, then `script` again inside its own session bus with
    "--inner --work FOLDER" before script_args. Returns its exit code."""
    for tool in (xvfb, dbus_run_session):
        if shutil.which(tool) is None:
            raise AssertionError("%s is missing (scripts/setup installs it)" % tool)
    work = tempfile.mkdtemp(prefix="kordex-atspi-")
    xserver = None
    try:
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        xserver, display = start_xvfb(xvfb)
        env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "xdg"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"))
        command = [dbus_run_session, "--", sys.executable, os.path.abspath(script),
                   "--inner", "--work", work] + list(script_args)
        return subprocess.run(command, env=env, timeout=timeout).returncode
    finally:
        stop(xserver)
        shutil.rmtree(work, ignore_errors=True)


class Desk:
    """kordex-sim on a loopback port and the utility connected to it, inside an isolated run."""

    def __init__(self, work, kordex, sim, language="Korean", sim_commands=()):
        self.work = work
        self.kordex = kordex
        self.sim_path = sim
        self.language = language
        self.sim_commands = list(sim_commands)
        self.sim = self.utility = self.sim_out = None
        self.address = None

    def start_sim(self):
        self.sim = subprocess.Popen([self.sim_path, "--udp", "127.0.0.1:0", "--debug"],
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
        self.sim_out = Reader(self.sim.stdout)
        self.sim_out.start()
        line = self.sim_out.wait_for(r"^kordex-sim: udp 127\.0\.0\.1:\d+", time.monotonic() + 15)
        assert line, "kordex-sim did not report its port"
        self.address = line.split()[-1]
        for command in self.sim_commands:
            self.tell_sim(command)

    def tell_sim(self, command):
        """A console line to the simulator ("set 0100 B2", "status 02 01")."""
        self.sim.stdin.write((command + "\n").encode())
        self.sim.stdin.flush()

    def stop_sim(self):
        """The controller goes away: the utility's link is lost at its next unanswered frame."""
        if self.sim is not None and self.sim.poll() is None:
            try:
                self.tell_sim("quit")
            except OSError:
                pass
        stop(self.sim)

    def start_utility(self, deadline):
        import pyatspi
        # The accessibility bus and its registry up before the utility starts: Qt registers
        # its application once, at start, and one that came too early stays off the bus.
        poll(lambda: pyatspi.Registry.getDesktop(0).childCount >= 0 or None,
             time.monotonic() + 15, "the accessibility registry")
        data = os.path.join(self.work, "data")
        tmp = os.path.join(self.work, "tmp")
        os.makedirs(data, exist_ok=True)
        os.makedirs(tmp, exist_ok=True)
        with open(os.path.join(data, os.path.basename(self.kordex) + ".ini"), "w",
                  encoding="utf-8") as handle:
            handle.write("[ORVENT.KORDEX UTILITY]\nLanguage=%s\n" % self.language)
        env = dict(os.environ)
        env.update({
            "ORVENT_DATA_DIR": data,
            "LUMOR_TARGET": self.address,
            "LUMOR_AUTOSTART_DIR": os.path.join(self.work, "autostart"),
            # Temporary files (and a local socket named without a folder) stay in the run.
            "TMPDIR": tmp,
            # A runtime folder of its own (given by isolated): no other running utility answers
            # the single-instance check in its place.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        })
        env.pop("QT_SCALE_FACTOR", None)
        log = open(os.path.join(self.work, "kordex.log"), "wb")
        self.utility = subprocess.Popen([self.kordex, "/ip=" + self.address], env=env,
                                        stdout=log, stderr=subprocess.STDOUT)
        app = poll(lambda: find_app(self.utility.pid), deadline, "the utility on the bus")
        return app

    def report(self):
        """What the utility and the simulator said, for a failure's log."""
        log = os.path.join(self.work, "kordex.log")
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as handle:
                print("utility output:\n" + handle.read()[-4000:])
        if self.sim_out is not None:
            print("simulator output:\n" + "\n".join(self.sim_out.seen[-20:]))
        if self.utility is not None:
            print("utility exit code:", self.utility.poll())

    def close(self):
        stop(self.utility)
        self.stop_sim()
