#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: backup
short_description: Back up a KORDEX controller's configuration to a file or a git history
description:
  - Reads the controller's whole configuration twice (as an export does) and keeps it in a
    configuration file (C(dest)) or in the git repository of the backup history (C(git)),
    with C(kordexctl export) or C(kordexctl backup --git).
  - The task is C(changed) when the file was rewritten (its text differed) or a commit was
    made; a second run over an unchanged controller changes nothing.
  - In check mode the controller is compared with the file or the unit's last backup
    (C(kordexctl diff)) and nothing is written.
version_added: "2.5.11"
author:
  - KORDEX developers
extends_documentation_fragment:
  - kordex.classroom.kordexctl
options:
  dest:
    description:
      - The configuration file to write.
    type: path
  git:
    description:
      - The backup repository (created when missing or empty). The unit is kept as
        C(UNIT.cfg) and C(UNIT.txt); one commit when anything changed.
    type: path
  unit:
    description:
      - The unit's name in the repository; by default the controller's own name. A plain
        file name.
    type: str
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
"""

EXAMPLES = r"""
- name: Nightly backup of every room into the history
  kordex.classroom.backup:
    git: /srv/kordex-history
    unit: "{{ inventory_hostname }}"

- name: A file per room
  kordex.classroom.backup:
    dest: "backups/{{ inventory_hostname }}.env"
"""

RETURN = r"""
dest:
  description: The file written.
  returned: when dest was given
  type: str
commit:
  description: The commit made, or null when nothing changed.
  returned: when git was given and not in check mode
  type: str
text:
  description: kordexctl's summary of what changed.
  returned: when git was given and not in check mode
  type: str
"""

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kordex.classroom.plugins.module_utils.kordexctl import (
    Kordexctl,
    kordexctl_argument_spec,
)


def main():
    argument_spec = kordexctl_argument_spec()
    argument_spec.update(dest=dict(type="path"), git=dict(type="path"), unit=dict(type="str"))
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[("dest", "git")],
        required_one_of=[("dest", "git")],
        required_by=dict(unit="git"),
        supports_check_mode=True,
    )
    ctl = Kordexctl(module)
    dest, git, unit = module.params["dest"], module.params["git"], module.params["unit"]
    if module.check_mode:
        # diff ends with 0 when equal, 1 when they differ; a backup not yet taken would be new,
        # but the controller must still answer.
        if not unit and git:
            rc, ident = ctl.run(["info"])
            unit = ident["name"]
        held = dest if dest else os.path.join(git, unit + ".cfg")
        if not os.path.exists(held):
            ctl.run(["status"])
            module.exit_json(changed=True, **(dict(dest=dest) if dest else {}))
        if dest:
            rc, report = ctl.run(["diff", dest, "live"], ok_codes=(0, 1))
        else:
            rc, report = ctl.run(["diff", unit + "@HEAD", "live", "--git", git], ok_codes=(0, 1))
        module.exit_json(changed=rc != 0, **(dict(dest=dest) if dest else {}))
    if dest:
        rc, report = ctl.run(["export", dest])
        module.exit_json(changed=bool(report["changed"]), dest=dest)
    args = ["backup", "--git", git] + (["--unit", unit] if unit else [])
    rc, report = ctl.run(args)
    module.exit_json(
        changed=report["result"] == "changed", commit=report.get("commit"), text=report.get("text")
    )


if __name__ == "__main__":
    main()
