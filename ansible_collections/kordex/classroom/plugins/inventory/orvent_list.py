# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
name: orvent_list
short_description: KORDEX controllers from the controller list ORVENT-LIST.csv
description:
  - Reads the controller list C(ORVENT-LIST.csv) that the KORDEX utility, kordexctl and the
    exporter share (a header line, then C(place,room,host[:port]) a line) and makes a host of
    every row, named C(place_room), in a group per place and in the group C(kordex).
  - Group and host names are sanitised as Ansible's own are (characters other than letters,
    digits and C(_) become C(_)); two rows with the same name get C(_2), C(_3), ...
  - Every host gets C(kordex_address) (C(host:port) of the row), C(kordex_place),
    C(kordex_room), C(ansible_connection=local) and the playbook's Python, since the
    modules of kordex.classroom run on the control node.
  - The inventory source is a YAML file whose name ends in C(.kordex.yml) or
    C(.kordex.yaml).
version_added: "2.5.11"
author:
  - KORDEX developers
extends_documentation_fragment:
  - constructed
options:
  plugin:
    description: The name of this plugin.
    required: true
    choices: ["kordex.classroom.orvent_list"]
  path:
    description:
      - The controller list; a relative path is taken from the folder of the inventory
        source (not from the current folder).
    type: str
    default: ORVENT-LIST.csv
  group:
    description: The group every controller is in.
    type: str
    default: kordex
"""

EXAMPLES = r"""
# inventory/school.kordex.yml
plugin: kordex.classroom.orvent_list
path: /etc/kordex/ORVENT-LIST.csv
# further groups from the rows, as the constructed plugin makes them
keyed_groups:
  - key: kordex_room[:4]
    prefix: floor
"""

import os
import re

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.text.converters import to_native, to_text
from ansible.plugins.inventory import BaseInventoryPlugin, Constructable


def parse_list(text):
    """The rows of a controller list as (place, room, address): the first line is the header;
    fields are trimmed; lines with fewer than three fields are skipped, further fields are
    ignored (as every other reader of the list does)."""
    rows = []
    for line in text.split("\n")[1:]:
        fields = [f.strip(" \t\r\n") for f in line.split(",")]
        if len(fields) >= 3:
            rows.append((fields[0], fields[1], fields[2]))
    return rows


def safe_name(text):
    """A name Ansible takes as a group or host name."""
    name = re.sub(r"[^A-Za-z0-9_]", "_", text).strip("_")
    return name or "controller"


class InventoryModule(BaseInventoryPlugin, Constructable):
    NAME = "kordex.classroom.orvent_list"

    def verify_file(self, path):
        return super(InventoryModule, self).verify_file(path) and path.endswith(
            (".kordex.yml", ".kordex.yaml")
        )

    def parse(self, inventory, loader, path, cache=True):
        super(InventoryModule, self).parse(inventory, loader, path, cache)
        self._read_config_data(path)
        list_path = os.path.expanduser(self.get_option("path"))
        if not os.path.isabs(list_path):
            list_path = os.path.join(os.path.dirname(path), list_path)
        try:
            with open(list_path, "rb") as f:
                text = to_text(f.read(), errors="surrogate_or_strict")
        except (IOError, OSError, UnicodeError) as e:
            raise AnsibleParserError(
                "cannot read the controller list %s: %s" % (list_path, to_native(e))
            )
        rows = parse_list(text)
        if not rows:
            raise AnsibleParserError("%s lists no controller" % list_path)

        top = self.inventory.add_group(self.get_option("group"))
        strict = self.get_option("strict")
        seen = set()
        for place, room, address in rows:
            base = safe_name("%s_%s" % (place, room) if room else place or address)
            host, n = base, 1
            while host in seen:
                n += 1
                host = "%s_%d" % (base, n)
            seen.add(host)
            # Every host is in the top group, through its place's group where it has one.
            group = top
            if place:
                group = self.inventory.add_group(safe_name(place))
                self.inventory.add_child(top, group)
            self.inventory.add_host(host, group=group)
            hostvars = dict(
                kordex_address=address,
                kordex_place=place,
                kordex_room=room,
                ansible_connection="local",
                ansible_python_interpreter="{{ ansible_playbook_python }}",
            )
            for key, value in hostvars.items():
                self.inventory.set_variable(host, key, value)
            self._set_composite_vars(self.get_option("compose"), hostvars, host, strict=strict)
            self._add_host_to_composed_groups(self.get_option("groups"), hostvars, host, strict=strict)
            self._add_host_to_keyed_groups(self.get_option("keyed_groups"), hostvars, host, strict=strict)
