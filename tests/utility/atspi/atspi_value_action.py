#!/usr/bin/python3
"""The utility through the real accessibility bus.

Run with /usr/bin/python3. In a private desktop (see atspi_session) it starts kordex-sim on a
loopback port and the utility connected to it, then acts only through AT-SPI: finds the
amplifier delay number on the start-up page by its accessible name, sets it through the Value
interface and waits for the simulator to receive the register write; then presses the
connect/disconnect button through the Action interface and waits for the disconnect frame.
Every wait has a deadline; nothing sleeps to decide an outcome.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_session import Desk, clean_label, find, isolated, language_text, poll  # noqa: E402

DEADLINE_S = 45.0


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
        return isolated(args.xvfb, args.dbus_run_session, __file__,
                        ["--kordex", args.kordex, "--sim", args.sim, "--languages",
                         args.languages], timeout=150)
    return run(args)


def run(args):
    import pyatspi
    desk = Desk(args.work, args.kordex, args.sim, "Korean")
    try:
        desk.start_sim()
        sim_out = desk.sim_out
        deadline = time.monotonic() + DEADLINE_S
        app = desk.start_utility(deadline)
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
        desk.report()
        raise
    finally:
        desk.close()


if __name__ == "__main__":
    sys.exit(main())
