#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings
short_description: Set named settings of a KORDEX controller
description:
  - Sets settings of a KORDEX classroom controller by their names (as
    C(kordexctl names) lists them), with C(kordexctl set --json).
  - Every value is checked before anything is written; a value the controller cannot take
    (unknown name, out of range, unknown value name) fails the task with kordexctl's reason
    and nothing is written on that controller.
  - Only the settings whose value differs are written, read back and compared; the task is
    C(changed) only then, so a second run reports no change.
  - In check mode the controller is read and what would change is reported; nothing is
    written. In diff mode each changed setting is shown with its old value before and its
    new value after, one C(name) a line.
version_added: "2.5.11"
author:
  - KORDEX developers
extends_documentation_fragment:
  - kordex.classroom.kordexctl
options:
  settings:
    description:
      - Setting names and their values. List settings take a value name (C(muted)),
        numbers take their unit or none (C(5 s), C(5)), text is taken as it is, addresses
        dotted, raw bytes in hexadecimal.
      - YAML reads an unquoted C(on), C(off), C(yes) or C(no) as true or false; quote such
        value names.
    type: dict
    required: true
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
"""

EXAMPLES = r"""
- name: Start-up of every room in building A
  hosts: building_a
  gather_facts: false
  tasks:
    - name: Quiet panels and a slower amplifier start
      kordex.classroom.settings:
        settings:
          startup.amp_delay: 5 s
          startup.pad_beep: muted

- name: A room's own settings from its host variables
  kordex.classroom.settings:
    host: "{{ kordex_address }}"
    settings: "{{ room_settings }}"
"""

RETURN = r"""
settings:
  description: Each setting given, with its value before and after the task.
  returned: success
  type: list
  elements: dict
  contains:
    name:
      description: The setting's name.
      type: str
    old:
      description: The controller's value before the task, as C(kordexctl get) prints it.
      type: str
    new:
      description: The value after the task (in check mode, the value it would have).
      type: str
    changed:
      description: Whether the value differs.
      type: bool
  sample:
    - name: startup.amp_delay
      old: 2 s
      new: 5 s
      changed: true
changes:
  description: "One line C(name: old -> new) per setting that changed (or would change)."
  returned: success
  type: list
  elements: str
  sample:
    - "startup.amp_delay: 2 s -> 5 s"
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kordex.classroom.plugins.module_utils.kordexctl import (
    Kordexctl,
    kordexctl_argument_spec,
)


def assignments(module, settings):
    """NAME=VALUE words for kordexctl set, in a stable order."""
    words = []
    for name in sorted(settings):
        value = settings[name]
        if isinstance(value, bool):
            module.fail_json(
                msg="%s: YAML read the value as %s; quote the value name" % (name, value)
            )
        if value is None or isinstance(value, (dict, list)):
            module.fail_json(msg="%s: a setting takes one value" % name)
        words.append("%s=%s" % (name, value))
    return words


def main():
    argument_spec = kordexctl_argument_spec()
    argument_spec.update(settings=dict(type="dict", required=True))
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    if not module.params["settings"]:
        module.exit_json(changed=False, settings=[], changes=[])
    ctl = Kordexctl(module)
    args = ["set"] + (["--check"] if module.check_mode else [])
    args += assignments(module, module.params["settings"])
    rc, report = ctl.run(args)
    items = report["settings"]
    changed_items = [item for item in items if item["changed"]]
    result = dict(
        changed=bool(report["changed"]),
        settings=items,
        changes=["%s: %s -> %s" % (i["name"], i["old"], i["new"]) for i in changed_items],
    )
    if module._diff:
        result["diff"] = dict(
            before_header=ctl.host,
            after_header=ctl.host,
            before="".join("%s: %s\n" % (i["name"], i["old"]) for i in changed_items),
            after="".join("%s: %s\n" % (i["name"], i["new"]) for i in changed_items),
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
