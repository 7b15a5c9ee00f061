#!/usr/bin/env python3
"""The kordex.classroom collection run by the real ansible-playbook against a fleet of
kordex-sim units on 127.0.0.1.

usage: test_collection.py KORDEX_SIM KORDEXCTL COLLECTIONS_ROOT [unittest arguments]

Every path Ansible and kordexctl write (home, Ansible's home and temporary folders, the data
folder) is a temporary folder of the test; nothing leaves loopback.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

SIM, CTL, ROOT = None, None, None

SETTINGS_PLAY = """
- hosts: {hosts}
  gather_facts: false
  tasks:
    - kordex.classroom.settings:
        settings: "{{{{ room_settings | default(common_settings) }}}}"
  vars:
    common_settings:
      startup.amp_delay: 5 s
      startup.pad_beep: muted
"""


class Fleet(object):
    """kordex-sim --units N as a child process, its controller list and an inventory for it."""

    def __init__(self, folder, units, per_place, extra=()):
        self.folder = folder
        self.list = os.path.join(folder, "ORVENT-LIST.csv")
        self.proc = subprocess.Popen(
            [SIM, "--units", str(units), "--per-place", str(per_place), "--list-out", self.list,
             "--place", "Block {p}/West", "--name", "KDX-{n:03}"] + list(extra),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            universal_newlines=True)
        line = self.proc.stdout.readline()
        if "fleet %d units" % units not in line:
            raise RuntimeError("kordex-sim did not start: %s %s" % (line, self.proc.stderr.read()))
        with open(os.path.join(folder, "fleet.kordex.yml"), "w") as f:
            f.write("plugin: kordex.classroom.orvent_list\n")
        self.units = units
        self.dumps = 0

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def dump(self):
        """Every unit's configuration file, by unit name, as the simulator writes it."""
        self.dumps += 1
        folder = os.path.join(self.folder, "dump%d" % self.dumps)
        os.mkdir(folder)
        self.command("dump " + folder)
        names = ["KDX-%03d.env" % n for n in range(1, self.units + 1)]
        deadline = time.monotonic() + 60
        while not all(os.path.exists(os.path.join(folder, n)) for n in names):
            if time.monotonic() > deadline:
                raise RuntimeError("the simulator wrote no dump into " + folder)
            time.sleep(0.02)
        result = {}
        for n in names:
            with open(os.path.join(folder, n), "rb") as f:
                result[n[:-4]] = f.read()
        return result

    def stop(self):
        self.proc.stdin.close()
        self.proc.terminate()
        self.proc.wait(30)
        self.proc.stdout.close()
        self.proc.stderr.close()


class CollectionCase(unittest.TestCase):
    UNITS = 6
    PER_PLACE = 3
    SIM_EXTRA = ()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kordex-ansible-")
        home = os.path.join(self.tmp, "home")
        for sub in ("home", "home/.ansible/tmp", "data", "run", "config"):
            os.makedirs(os.path.join(self.tmp, sub))
        env = dict(os.environ)
        env.update(
            HOME=home,
            ANSIBLE_HOME=os.path.join(home, ".ansible"),
            ANSIBLE_LOCAL_TEMP=os.path.join(home, ".ansible", "tmp"),
            ANSIBLE_REMOTE_TEMP=os.path.join(home, ".ansible", "tmp"),
            ANSIBLE_COLLECTIONS_PATH=ROOT,
            ANSIBLE_NOCOLOR="1",
            ANSIBLE_FORCE_COLOR="0",
            ANSIBLE_RETRY_FILES_ENABLED="0",
            ANSIBLE_STDOUT_CALLBACK="default",
            ANSIBLE_CONFIG=os.path.join(self.tmp, "ansible.cfg"),
            ORVENT_DATA_DIR=os.path.join(self.tmp, "data"),
            XDG_RUNTIME_DIR=os.path.join(self.tmp, "run"),
            XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
            PATH=os.path.dirname(CTL) + os.pathsep + env.get("PATH", ""),
            LANG="C.UTF-8",
        )
        env.pop("ANSIBLE_INVENTORY", None)
        self.env = env
        with open(env["ANSIBLE_CONFIG"], "w") as f:
            f.write("[defaults]\nforks = 8\nhost_key_checking = False\n")
        self.fleet = Fleet(self.tmp, self.UNITS, self.PER_PLACE, self.SIM_EXTRA)
        self.inventory = os.path.join(self.tmp, "fleet.kordex.yml")

    def tearDown(self):
        self.fleet.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def write(self, name, text):
        path = os.path.join(self.tmp, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_tool(self, args, check=True, cwd=None):
        proc = subprocess.run(args, env=self.env, cwd=cwd or self.tmp, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, universal_newlines=True, timeout=600)
        if check:
            self.assertEqual(proc.returncode, 0, "%s\n%s\n%s" % (args, proc.stdout, proc.stderr))
        return proc

    def playbook(self, play, *args, check=True):
        path = self.write("play.yml", play)
        return self.run_tool(["ansible-playbook", "-i", self.inventory, path] + list(args),
                             check=check)

    @staticmethod
    def recap(out):
        """host -> {ok, changed, failed, ...} from the play recap."""
        hosts = {}
        for m in re.finditer(r"^(\S+)\s+:\s+((?:\w+=\d+\s*)+)$", out, re.M):
            hosts[m.group(1)] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", m.group(2))}
        return hosts

    def get(self, dump, *names):
        """Values of named settings in a dumped configuration file, read by kordexctl."""
        path = self.write("get.env", "")
        with open(path, "wb") as f:
            f.write(dump)
        proc = self.run_tool([CTL, "--file", path, "--json", "get"] + list(names))
        return json.loads(proc.stdout)

    def host(self, n):
        """The inventory name of unit n (1..)."""
        place = (n - 1) // self.PER_PLACE + 1
        return "Block_%d_West_Room_%04d" % (place, n)


class Docs(CollectionCase):
    UNITS = 1

    def test_ansible_doc_renders_every_plugin(self):
        plugins = [("module", "kordex.classroom." + m) for m in ("settings", "facts", "backup", "firmware")]
        plugins.append(("inventory", "kordex.classroom.orvent_list"))
        for kind, name in plugins:
            with self.subTest(plugin=name):
                proc = self.run_tool(["ansible-doc", "-t", kind, name])
                self.assertIn(name.upper(), proc.stdout)
                self.assertNotIn("WARNING", proc.stderr)
                for section in ("EXAMPLES", "OPTIONS") if kind == "inventory" else ("EXAMPLES", "RETURN VALUES", "OPTIONS"):
                    self.assertIn(section, proc.stdout)
        # The module list names each of them.
        listing = self.run_tool(["ansible-doc", "-t", "module", "-l", "kordex.classroom"]).stdout
        for m in ("settings", "facts", "backup", "firmware"):
            self.assertIn("kordex.classroom." + m, listing)


class Inventory(CollectionCase):
    UNITS = 5
    PER_PLACE = 2

    def test_a_host_per_row_grouped_by_place_with_its_address(self):
        # Rows the list has beside the simulator's: a repeated place and room, and a short line.
        with open(self.fleet.list, "a") as f:
            f.write("Block 1/West, Room 0001 ,127.0.0.1:9\nonly,two\n")
        # The list is found beside the inventory source, wherever Ansible runs.
        proc = self.run_tool(["ansible-inventory", "-i", self.inventory, "--list"], cwd="/")
        inv = json.loads(proc.stdout)
        hostvars = inv["_meta"]["hostvars"]
        with open(self.fleet.list) as f:
            rows = [line.strip().split(",") for line in f.readlines()[1:6]]
        for n, row in enumerate(rows, start=1):
            self.assertEqual(hostvars[self.host(n)]["kordex_address"], row[2])
            self.assertEqual(hostvars[self.host(n)]["ansible_connection"], "local")
        self.assertEqual(hostvars["Block_1_West_Room_0001_2"]["kordex_address"], "127.0.0.1:9")
        self.assertEqual(len(hostvars), 6)
        self.assertEqual(sorted(inv["kordex"]["children"]), ["Block_1_West", "Block_2_West", "Block_3_West"])
        self.assertEqual(inv["Block_3_West"]["hosts"], [self.host(5)])


class Settings(CollectionCase):
    def test_check_mode_reports_and_writes_nothing(self):
        before = self.fleet.dump()
        proc = self.playbook(SETTINGS_PLAY.format(hosts="kordex"), "--check")
        after = self.fleet.dump()
        self.assertEqual(before, after)
        recap = self.recap(proc.stdout)
        self.assertEqual(len(recap), self.UNITS)
        for host, counts in recap.items():
            self.assertEqual(counts["changed"], 1, host)

    def test_a_run_writes_and_a_second_run_changes_nothing(self):
        first = self.playbook(SETTINGS_PLAY.format(hosts="Block_1_West"))
        for host, counts in self.recap(first.stdout).items():
            self.assertEqual((counts["changed"], counts["failed"]), (1, 0), host)
        dumps = self.fleet.dump()
        for n in range(1, self.UNITS + 1):
            values = self.get(dumps["KDX-%03d" % n], "startup.amp_delay", "startup.pad_beep")
            expected = {"startup.amp_delay": 5, "startup.pad_beep": "muted"} if n <= 3 else \
                       {"startup.amp_delay": 2, "startup.pad_beep": "beep"}
            self.assertEqual(values, expected, n)
        second = self.playbook(SETTINGS_PLAY.format(hosts="Block_1_West"))
        recap = self.recap(second.stdout)
        self.assertEqual(len(recap), 3)
        for host, counts in recap.items():
            self.assertEqual((counts["ok"], counts["changed"]), (1, 0), host)
        self.assertEqual(self.fleet.dump(), dumps)

    def test_diff_names_each_changed_setting(self):
        self.run_tool([CTL, "--host", self.addr(1), "-q", "set", "startup.pad_beep=muted"])
        proc = self.playbook(SETTINGS_PLAY.format(hosts=self.host(1)), "--diff", "--check")
        self.assertIn("-startup.amp_delay: 2 s\n+startup.amp_delay: 5 s", proc.stdout)
        # A setting that holds its value already is no part of the diff.
        self.assertNotIn("startup.pad_beep", proc.stdout)

    def test_a_refused_value_fails_its_host_only(self):
        self.write("host_vars/%s.yml" % self.host(2),
                   "room_settings:\n  startup.pad_beep: muted\n  startup.amp_delay: 99\n")
        before = self.fleet.dump()
        proc = self.playbook(SETTINGS_PLAY.format(hosts="kordex"), check=False)
        self.assertNotEqual(proc.returncode, 0)
        recap = self.recap(proc.stdout)
        for n in range(1, self.UNITS + 1):
            self.assertEqual(recap[self.host(n)]["failed"], 1 if n == 2 else 0, n)
        # kordexctl's own reason, and nothing of the host's other settings was written.
        self.assertIn("startup.amp_delay=99: out of range 0..31", proc.stdout)
        after = self.fleet.dump()
        self.assertEqual(after["KDX-002"], before["KDX-002"])
        self.assertNotEqual(after["KDX-001"], before["KDX-001"])

    def test_yaml_truth_values_are_refused_with_the_reason(self):
        play = SETTINGS_PLAY.format(hosts=self.host(1)).replace(
            "startup.pad_beep: muted", "startup.pad_beep: muted\n      startup.power_on: off")
        proc = self.playbook(play, check=False)
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("quote the value name", proc.stdout)

    def addr(self, n):
        with open(self.fleet.list) as f:
            return f.readlines()[n].strip().split(",")[2]


class FactsAndBackup(CollectionCase):
    UNITS = 3

    def test_facts_carry_identity_status_and_lamp_hours(self):
        self.fleet.command("unit 2 lamp-hours 1 4321")
        play = """
- hosts: kordex
  gather_facts: false
  tasks:
    - kordex.classroom.facts:
    - ansible.builtin.copy:
        content: "{{ kordex | to_json }}"
        dest: "facts/{{ inventory_hostname }}.json"
      delegate_to: localhost
"""
        os.mkdir(os.path.join(self.tmp, "facts"))
        self.playbook(play.replace("facts/", self.tmp + "/facts/"))
        for n in range(1, self.UNITS + 1):
            with open(os.path.join(self.tmp, "facts", self.host(n) + ".json")) as f:
                facts = json.load(f)
            self.assertEqual(facts["name"], "KDX-%03d" % n)
            self.assertEqual(facts["firmware"], "2.5.11.0")
            self.assertEqual(facts["state"], "standby")
            self.assertEqual(facts["lamp_hours"]["projector1"], 4321 if n == 2 else 1234)
            self.assertEqual(set(facts["levels"]), {"mode1", "mode2", "mode3", "mode4", "mode5", "mic1", "mic2"})

    def test_facts_fail_a_unit_that_does_not_answer(self):
        with open(self.fleet.list, "a") as f:
            f.write("Gone,Room 9,127.0.0.1:9\n")
        proc = self.playbook("- hosts: Gone\n  gather_facts: false\n  tasks:\n    - kordex.classroom.facts:\n",
                             check=False)
        self.assertEqual(self.recap(proc.stdout)["Gone_Room_9"]["failed"], 1)

    def test_backup_to_git_commits_once_and_to_a_file_only_when_it_differs(self):
        repo = os.path.join(self.tmp, "history")
        play = """
- hosts: kordex
  gather_facts: false
  tasks:
    - kordex.classroom.backup:
        git: %s
        unit: "{{ inventory_hostname }}"
    - kordex.classroom.backup:
        dest: "%s/{{ inventory_hostname }}.env"
""" % (repo, self.tmp)
        checked = self.playbook(play, "--check")
        for counts in self.recap(checked.stdout).values():
            self.assertEqual(counts["changed"], 2)
        self.assertFalse(os.path.exists(repo))
        for counts in self.recap(self.playbook(play).stdout).values():
            self.assertEqual(counts["changed"], 2)
        for counts in self.recap(self.playbook(play).stdout).values():
            self.assertEqual(counts["changed"], 0)
        # One changed setting: one more commit, one file rewritten, check mode saw it first.
        self.run_tool([CTL, "--host", self.addr(3), "-q", "set", "startup.amp_delay=9"])
        recap = self.recap(self.playbook(play, "--check").stdout)
        self.assertEqual([recap[self.host(n)]["changed"] for n in (1, 2, 3)], [0, 0, 2])
        recap = self.recap(self.playbook(play).stdout)
        self.assertEqual([recap[self.host(n)]["changed"] for n in (1, 2, 3)], [0, 0, 2])
        # A commit per unit that changed: each host backs up on its own, at the same time.
        log = self.run_tool(["git", "-C", repo, "log", "--format=%s"]).stdout.splitlines()
        self.assertEqual(len(log), self.UNITS + 1, log)
        self.assertEqual(log[0], "backup: %s changed" % self.host(3))

    addr = Settings.addr


class Firmware(CollectionCase):
    UNITS = 6
    PER_PLACE = 6

    def package(self, version):
        path = os.path.join(self.tmp, "files", "kordex-%s.zip" % version)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("ORVENT.KORDEX_v%s.bin" % version, bytes(range(256)) * 12 + b"end")
        return os.path.basename(path)

    def test_check_mode_says_it_would_and_the_same_version_is_not_uploaded(self):
        play = """
- hosts: kordex
  gather_facts: false
  tasks:
    - kordex.classroom.firmware:
        package: %s
"""
        newer = self.package("2.5.12.0")
        proc = self.playbook(play % newer, "--check", "--diff")
        self.assertIn("-firmware: 2.5.11.0\n+firmware: 2.5.12.0", proc.stdout)
        for counts in self.recap(proc.stdout).values():
            self.assertEqual(counts["changed"], 1)
        same = self.package("2.5.11.0")
        for counts in self.recap(self.playbook(play % same).stdout).values():
            self.assertEqual((counts["ok"], counts["changed"]), (1, 0))

    def test_serial_stops_the_rollout_after_the_batch_with_a_failing_unit(self):
        self.fleet.command("unit 3 fw-faults finish=1")
        play = """
- hosts: kordex
  gather_facts: false
  serial: 2
  max_fail_percentage: 0
  tasks:
    - kordex.classroom.firmware:
        package: %s
""" % self.package("2.5.12.0")
        proc = self.playbook(play, check=False)
        self.assertNotEqual(proc.returncode, 0)
        recap = self.recap(proc.stdout)
        self.assertEqual(recap[self.host(3)]["failed"], 1)
        self.assertIn("firmware update failed (status 1)", proc.stdout)
        for n in (1, 2, 4):
            self.assertEqual((recap[self.host(n)]["changed"], recap[self.host(n)]["failed"]), (1, 0), n)
        # The third batch never started.
        for n in (5, 6):
            self.assertNotIn(self.host(n), recap)

    def test_kordexctl_stages_stop_after_the_batch_with_a_failing_unit(self):
        self.fleet.command("unit 3 fw-faults finish=1")
        package = os.path.join(self.tmp, "files", self.package("2.5.12.0"))
        cases = [
            # first, batch, the batch of each unit, the batch after which it stopped
            (["--first", "1", "--batch", "2"], [1, 2, 2, 3, 3, 4], 2),
            (["--first", "2", "--batch", "50%"], [1, 1, 2, 2, 2, 3], 2),
            (["--first", "4"], [1, 1, 1, 1, 2, 2], 1),
        ]
        for args, batches, stopped in cases:
            with self.subTest(args=args):
                proc = self.run_tool([CTL, "--list", self.fleet.list, "--json", "--jobs", "4",
                                      "fleet", "firmware", package] + args, check=False)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                report = json.loads(proc.stdout)
                self.assertEqual([u["batch"] for u in report["units"]], batches)
                self.assertEqual(report["stopped_after_batch"], stopped)
                for n, unit in enumerate(report["units"], start=1):
                    started = batches[n - 1] <= stopped
                    self.assertEqual(unit["ok"], started and n != 3, (n, unit))
                    if not started:
                        self.assertIn("not started", unit["reason"])


def main():
    global SIM, CTL, ROOT
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    SIM, CTL, ROOT = (os.path.abspath(p) for p in sys.argv[1:4])
    if shutil.which("ansible-playbook") is None:
        sys.exit("ansible-playbook is missing: scripts/setup installs ansible-core")
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)


if __name__ == "__main__":
    main()
