#!/usr/bin/python3
"""What a screen reader hears of the utility, through the real accessibility bus.

Run with /usr/bin/python3. In a private desktop (see atspi_session) against a connected
kordex-sim, acting only through AT-SPI and keys sent through the registry:
- lists say their entry: values the simulator holds (set with kordexctl before the utility
  connects) are each list's text on the update and HDMI pages; a key changes a list and its
  text, and the popup marks the new entry;
- names are the controls' own labels (the serial lists by port and setting; on the sound page
  the start volume is named by its "set the volume at start" choice, the levels by their
  labels, the equaliser curve by its band), and no two neighbouring controls share a
  description on the pages walked;
- the equaliser curve is a slider whose value is the chosen band's gain, with its keys as
  description; a digit chooses a band and the curve keeps the focus;
- the link's state reaches assistive tools: "Ready: ..." once connected, and "Link lost: ..."
  when the simulator stops, with the focus taken to the connection bar as the pages lock.
Every wait has a deadline; nothing sleeps to decide an outcome.
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session as s  # noqa: E402

DEADLINE_S = 45.0


class Checks:
    """Collects failures so that one run reports all of them."""

    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        print(("ok:   " if ok else "FAIL: ") + what)
        if not ok:
            self.failures.append(what)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def controls(app):
    """The controls a keyboard user meets, in the tree's order, on what is showing now."""
    import pyatspi
    roles = (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
             pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PUSH_BUTTON,
             pyatspi.ROLE_TABLE, pyatspi.ROLE_ENTRY)
    return s.find_all(app, lambda n: n.getRole() in roles
                      and n.getState().contains(pyatspi.STATE_FOCUSABLE))


def focus(node, deadline):
    import pyatspi
    node.queryComponent().grabFocus()
    s.poll(lambda: node.getState().contains(pyatspi.STATE_FOCUSED) or None, deadline,
           "'%s' focused" % node.name)


def place(node):
    """Where a control is on the screen, rows first: neighbours as a user meets them."""
    import pyatspi
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (extents.y, extents.x)


def open_page(app, title, deadline):
    import pyatspi
    tab = s.poll(lambda: s.find(app, pyatspi.ROLE_PAGE_TAB, title), deadline, "page tab " + title)
    # The page's controls are looked for with deadlines of their own.
    tab.queryAction().doAction(0)


def is_range(node):
    """A number described by its own range (equal ranges of neighbours are no shifted text)."""
    try:
        value = node.queryValue()
    except NotImplementedError:
        return False
    bounds = ("%g" % value.minimumValue, "%g" % value.maximumValue)
    return node.description.startswith("%s – %s" % bounds)


def shared_descriptions(app, bar):
    """Neighbouring controls of the page told the same description (a shifted one repeats its
    neighbour's; numbers of equal range are told apart by their names). The connection bar's
    controls are left out: both tell the link's state."""
    out = []
    previous = None
    for node in sorted(controls(app), key=place):
        if node in bar:
            continue
        if previous is not None and node.description and node.description == previous.description \
                and not (is_range(node) and is_range(previous)):
            out.append("%s '%s' and '%s': '%s'" % (node.getRoleName(), previous.name, node.name,
                                                  node.description))
        previous = node
    return out


def popup_selected(combo):
    """The entries the list's popup marks as selected."""
    import pyatspi
    popup = combo.getChildAtIndex(0)
    return [popup.getChildAtIndex(i).name for i in range(popup.childCount)
            if popup.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]


def run(args):
    import pyatspi
    lang = lambda key: s.language_text(os.path.join(args.languages, "English.ini"), key)
    label = lambda key: s.clean_label(lang(key))
    checks = Checks()
    desk = s.Desk(args.work, args.kordex, args.sim, "English")
    try:
        desk.start_sim()
        # Values the simulator holds before the utility reads them, set through the protocol.
        held = ["ports.port1.baud=19200", "ports.port1.data_bits=9", "ports.port1.stop_bits=2",
                "hdmi.split.ratio=crop_left_right", "sound.mic.eq_type=parametric"]
        subprocess.run([args.kordexctl, "--host", desk.address, "--quiet", "set"] + held,
                       check=True, timeout=60, stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + DEADLINE_S
        app = desk.start_utility(deadline)
        s.poll(lambda: s.focus_window(desk.utility.pid), deadline, "the utility's window")

        # The link's state: a notice appears with it, or the connection bar's control that has
        # the focus is described by it.
        bar = [s.find(app, pyatspi.ROLE_COMBO_BOX, label("IDC_COMBO_CONTROLLER"), False),
               s.find(app, pyatspi.ROLE_PUSH_BUTTON, label("IDC_BUTTON_CONNECT"), False)]

        def told(text):
            if s.find(app, pyatspi.ROLE_NOTIFICATION, text, False) is not None:
                return "notice"
            for node in bar:
                state = node.getState()
                if state.contains(pyatspi.STATE_FOCUSED) and node.description == text:
                    return "the focused %s's description" % node.getRoleName()
            return None
        ready = lang("IDS_LINK_READY").replace("%s", lang("IDS_LINK_NETWORK") % desk.address)
        route = s.poll(lambda: told(ready), deadline, "'%s' told" % ready)
        checks.expect(route is not None, "the link's state is told (%s): %s" % (route, ready))

        # Update page: the serial lists of port 485 say the values the simulator held.
        open_page(app, lang("IDD_PAGEUPDATE"), deadline)
        port = label("IDC_CHECK_COMPORT1")
        lists = {}
        for key, entry in (("IDC_STATIC_PRS_BAUDRATE", "19200"), ("IDC_STATIC_PRS_DATABIT", "9"),
                           ("IDC_STATIC_PRS_STOPBIT", "2")):
            name = "%s: %s" % (port, label(key))
            combo = s.poll(lambda: s.find(app, pyatspi.ROLE_COMBO_BOX, name), deadline,
                           "list '%s'" % name)
            lists[key] = combo
            checks.expect(text_of(combo) == entry,
                          "list '%s' says '%s' (held '%s')" % (name, text_of(combo), entry))
        for problem in shared_descriptions(app, bar):
            checks.expect(False, "update page: neighbours share a description: " + problem)

        # A key changes a list: its text and its popup follow.
        speed = lists["IDC_STATIC_PRS_BAUDRATE"]
        focus(speed, deadline)
        s.press("Down")
        changed = s.poll(lambda: text_of(speed) if text_of(speed) != "19200" else None,
                         deadline, "the speed list's new entry")
        checks.expect(changed == "28800", "Down moves the speed list to '%s'" % changed)
        checks.expect(popup_selected(speed) == [changed],
                      "the popup marks %s as the list's entry" % popup_selected(speed))

        # HDMI page: a list written at once says what the simulator held, and its change
        # reaches the controller.
        open_page(app, lang("IDD_PAGEHDMI"), deadline)
        ratio_name = label("IDC_STATIC_HDMI_MV1")
        ratio = s.poll(lambda: s.find(app, pyatspi.ROLE_COMBO_BOX, ratio_name), deadline,
                       "list '%s'" % ratio_name)
        entries = [ratio.getChildAtIndex(0).getChildAtIndex(i).name
                   for i in range(ratio.getChildAtIndex(0).childCount)]
        checks.expect(len(entries) == 2 and text_of(ratio) == entries[1],
                      "list '%s' says '%s' of %s" % (ratio_name, text_of(ratio), entries))
        focus(ratio, deadline)
        mark = desk.sim_out.mark()
        s.press("Up")
        s.poll(lambda: text_of(ratio) == entries[0] or None, deadline, "the ratio's new entry")
        checks.expect(popup_selected(ratio) == [entries[0]],
                      "the popup marks %s after Up" % popup_selected(ratio))
        wrote = desk.sim_out.wait_for(r"rx \[0B\]", time.monotonic() + 15, since=mark)
        checks.expect(wrote is not None, "the ratio's change reached the controller")
        for problem in shared_descriptions(app, bar):
            checks.expect(False, "HDMI page: neighbours share a description: " + problem)

        # Sound page, MIC #1: each name is the control's own.
        open_page(app, lang("IDD_PAGESOUND"), deadline)
        # The eight channels are one choice: radio buttons, one of them checked.
        mic = s.poll(lambda: s.find(app, pyatspi.ROLE_RADIO_BUTTON, label("IDC_CHECK_SOUNDSET06")),
                     deadline, "the MIC #1 button, a radio button")
        # By keys, as the user chooses it.
        focus(mic, deadline)
        s.press("space")
        start_name = label("IDC_RADIO_SOUNDOPT_DEFVOL")
        start = s.poll(lambda: s.find(app, pyatspi.ROLE_SPIN_BUTTON, start_name, False),
                       deadline, "the start volume named '%s'" % start_name)
        checks.expect("volume" in start.name.lower(), "the start volume is a volume: " + start.name)
        levels = lang("IDC_STATIC_SND01").split("|")
        s.poll(lambda: s.find(app, pyatspi.ROLE_SPIN_BUTTON, levels[-1]), deadline,
               "the microphone's levels")
        spins = [n.name for n in controls(app) if n.getRole() == pyatspi.ROLE_SPIN_BUTTON]
        checks.expect(spins[:len(levels)] == levels and spins.count(levels[-1]) == 1,
                      "the levels are named by their labels: %s" % spins)
        value = s.find(app, pyatspi.ROLE_SPIN_BUTTON, levels[-1]).queryValue()
        checks.expect((value.minimumValue, value.maximumValue) == (-14.0, 14.0),
                      "the treble's range is %s to %s" % (value.minimumValue, value.maximumValue))
        for problem in shared_descriptions(app, bar):
            checks.expect(False, "sound page: neighbours share a description: " + problem)

        # The equaliser curve: a slider with the band's gain as its value and its keys told.
        curve_name = lang("IDS_PEQ_CURVE")
        curve = s.poll(lambda: s.find_all(app, lambda n: n.getRole() == pyatspi.ROLE_SLIDER
                                          and n.name.startswith(curve_name)) or None,
                       deadline, "the equaliser curve")[0]
        checks.expect(curve.description == lang("IDS_PEQ_KEYS"), "the curve tells its keys")
        curve_value = curve.queryValue()
        checks.expect((curve_value.minimumValue, curve_value.maximumValue) == (-25.0, 25.0),
                      "the curve's value is a gain from -25 to 25 dB")
        focus(curve, deadline)
        events = s.Events("object:state-changed:focused", "focus:")
        s.press("3")
        s.poll(lambda: "#3" in curve.name or None, deadline, "band #3 told by the curve's name")
        # Events still on their way arrive while the loop turns; a later key shows they did.
        told_3 = curve.name
        s.press("Right")

        def moved_on():
            events.pump(0.2)
            return curve.name if curve.name != told_3 else None
        s.poll(moved_on, deadline, "the band's new frequency told")
        events.close()
        moved = [e for e in events.seen if e[1] == 1 or e[0] == "focus:"]
        checks.expect(not moved and curve.getState().contains(pyatspi.STATE_FOCUSED),
                      "the curve keeps the focus while keys choose and move a band: %s" % moved)
        before = curve_value.currentValue
        s.press("Up")
        after = s.poll(lambda: curve_value.currentValue
                       if curve_value.currentValue != before else None,
                       deadline, "the band's gain after Up")
        checks.expect(after == before + 1, "Up raises band #3 from %s to %s dB" % (before, after))

        # The controller goes away: the link's state is told, and the focus leaves the pages.
        desk.stop_sim()
        lost = lang("IDS_LINK_LOST").replace("%s", lang("IDS_LINK_NETWORK") % desk.address, 1)
        route = s.poll(lambda: told(lost), time.monotonic() + 60, "'%s' told" % lost)
        checks.expect(route is not None, "the lost link is told (%s): %s" % (route, lost))
        checks.expect(bar[0].getState().contains(pyatspi.STATE_FOCUSED),
                      "the controller list has the focus once the pages lock")
        if checks.failures:
            raise AssertionError("%d checks failed" % len(checks.failures))
        print("OK")
        return 0
    except AssertionError:
        desk.report()
        raise
    finally:
        desk.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kordex", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--kordexctl", required=True)
    parser.add_argument("--languages", required=True, help="the language/utility folder")
    parser.add_argument("--xvfb", default="Xvfb")
    parser.add_argument("--dbus-run-session", default="dbus-run-session")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--work", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inner:
        return run(args)
    forward = ["--kordex", args.kordex, "--sim", args.sim, "--kordexctl", args.kordexctl,
               "--languages", args.languages]
    return s.isolated(args.xvfb, args.dbus_run_session, __file__, forward, timeout=240)


if __name__ == "__main__":
    sys.exit(main())
