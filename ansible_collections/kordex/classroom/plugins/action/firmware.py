# -*- coding: utf-8 -*-
# Runs the firmware module on the control node with the host's controller address; the package
# is found in the playbook's or role's files/ folders, as a copy task's source is.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.kordex.classroom.plugins.plugin_utils.kordex_action import KordexAction


class ActionModule(KordexAction):
    FILE_OPTIONS = ("package",)
