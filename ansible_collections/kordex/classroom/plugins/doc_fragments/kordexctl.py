# -*- coding: utf-8 -*-
# Options every module of the collection shares: where the controller is and which kordexctl
# speaks to it.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  host:
    description:
      - The controller's network address, C(HOST) or C(HOST:PORT) (default port 65535).
      - When it is not given, the host variable C(kordex_address) is used, which the
        inventory plugin C(kordex.classroom.orvent_list) sets for every row of
        C(ORVENT-LIST.csv).
    type: str
  kordexctl_path:
    description:
      - The kordexctl program to run. When not given, C(kordexctl) is looked up on the
        C(PATH) of the control node.
    type: path
  timeout:
    description:
      - Seconds kordexctl may take to connect and read the configuration (its C(--timeout)).
    type: int
    default: 30
notes:
  - "The controller speaks UDP, not SSH. The modules run on the control node
    (C(connection: local), which the inventory plugin sets) and each task runs one kordexctl
    command with C(--json) against the controller of the host."
  - "Use C(gather_facts: false); M(kordex.classroom.facts) reads what a controller can tell."
requirements:
  - kordexctl (package C(kordex)) on the control node.
"""
