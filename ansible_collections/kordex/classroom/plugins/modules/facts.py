#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: facts
short_description: Identity, firmware, live status and lamp hours of a KORDEX controller
description:
  - Asks a KORDEX classroom controller what it can tell without reading its configuration
    (C(kordexctl status --json)) and sets the host fact C(kordex).
  - A controller that does not answer fails the task with the reason (no answer, refused,
    wrong device).
version_added: "2.5.11"
author:
  - KORDEX developers
extends_documentation_fragment:
  - kordex.classroom.kordexctl
options: {}
attributes:
  check_mode:
    support: full
    details: Only reads the controller.
  diff_mode:
    support: none
  facts:
    support: full
"""

EXAMPLES = r"""
- name: Lamp hours of every projector
  hosts: kordex
  gather_facts: false
  tasks:
    - kordex.classroom.facts:
    - ansible.builtin.debug:
        msg: "{{ kordex.name }} runs {{ kordex.firmware }}, lamp #1 {{ kordex.lamp_hours.projector1 }} h"
"""

RETURN = r"""
ansible_facts:
  description: Facts about the controller.
  returned: success
  type: dict
  contains:
    kordex:
      description: The controller's report.
      type: dict
      contains:
        name:
          description: The controller's name.
          type: str
          sample: Hall_204
        firmware:
          description: The firmware version, C(A.B.C.D).
          type: str
          sample: 2.5.11.0
        hdmi_model:
          description: The HDMI board's model.
          type: str
        state:
          description: C(on) or C(standby).
          type: str
        rtt_ms:
          description: The round trip of one exchange, in milliseconds.
          type: float
        preset:
          description: The start preset, 1 or 2.
          type: int
        mode:
          description: The source mode 1..5, or C(none).
          type: raw
        projectors:
          description: The power of projector 1 and 2, C(on) or C(off).
          type: dict
          sample: {projector1: "on", projector2: "off"}
        lamp_hours:
          description: Lamp hours of the projectors that answered the lamp query.
          type: dict
          sample: {projector1: 1234, projector2: 0}
        motors:
          description: C(stopped), C(up) or C(down) for motor 1 and 2.
          type: dict
        levels:
          description: Volume of each channel (mode1..mode5, mic1, mic2).
          type: dict
        muted:
          description: The channels that are muted.
          type: list
          elements: str
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kordex.classroom.plugins.module_utils.kordexctl import (
    Kordexctl,
    kordexctl_argument_spec,
)


def facts_of(report):
    """The report of kordexctl status, grouped as the fact shows it."""
    facts = dict(projectors={}, lamp_hours={}, motors={}, levels={}, muted=[])
    for key, value in report.items():
        if key in ("link", "reach", "reason"):
            continue
        if key.endswith("_lamp_hours"):
            facts["lamp_hours"][key[: -len("_lamp_hours")]] = value
        elif key.startswith("projector") and key != "projector":
            facts["projectors"][key] = value
        elif key.startswith("motor"):
            facts["motors"][key] = value
        elif key.startswith("level_"):
            facts["levels"][key[len("level_"):]] = value
        elif key == "muted":
            facts["muted"] = [c for c in value.split(",") if c]
        elif key != "projector":
            facts[key] = value
    return facts


def main():
    module = AnsibleModule(argument_spec=kordexctl_argument_spec(), supports_check_mode=True)
    ctl = Kordexctl(module)
    rc, report = ctl.run(["status"])
    module.exit_json(changed=False, ansible_facts=dict(kordex=facts_of(report)))


if __name__ == "__main__":
    main()
