#!/usr/bin/python
# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: firmware
short_description: Update the firmware of a KORDEX controller from a firmware package
description:
  - Uploads the firmware image of a firmware package (a ZIP archive whose first entry is a
    KORDEX firmware image, named with its version) with
    C(kordexctl firmware --if-different), only when the controller runs another version
    than the package's. The task is C(changed) when an image was uploaded and the
    controller took it.
  - In check mode only the controller's identity is asked and the task says whether it
    would upload.
  - For a rolling update, run it with C(serial) and C(max_fail_percentage) on the play; a
    controller that refuses the image or stops answering fails its host.
  - Without Ansible, C(kordexctl fleet firmware --first N --batch N|P%) rolls out in stages.
version_added: "2.5.11"
author:
  - KORDEX developers
extends_documentation_fragment:
  - kordex.classroom.kordexctl
options:
  package:
    description:
      - The firmware package. A relative path is looked up in the C(files/) folders of the
        role and the playbook, as a copy task's source is.
    type: path
    required: true
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
    details: Shows the running and the package's version.
"""

EXAMPLES = r"""
- name: Firmware 2.5.12 for building A, ten percent at a time
  hosts: building_a
  gather_facts: false
  serial: "10%"
  max_fail_percentage: 0
  tasks:
    - kordex.classroom.firmware:
        package: kordex-2.5.12.zip
"""

RETURN = r"""
running:
  description: The version the controller ran before the task.
  returned: success
  type: str
  sample: 2.5.11.0
package:
  description: The package's version.
  returned: success
  type: str
  sample: 2.5.12.0
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.kordex.classroom.plugins.module_utils.kordexctl import (
    Kordexctl,
    kordexctl_argument_spec,
)


def main():
    argument_spec = kordexctl_argument_spec()
    argument_spec.update(package=dict(type="path", required=True))
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    ctl = Kordexctl(module)
    mode = "--check" if module.check_mode else "--if-different"
    rc, report = ctl.run(["firmware", module.params["package"], mode])
    result = dict(
        changed=bool(report["changed"]), running=report["running"], package=report["package"]
    )
    if module._diff and report["running"] != report["package"]:
        result["diff"] = dict(
            before="firmware: %s\n" % report["running"], after="firmware: %s\n" % report["package"]
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
