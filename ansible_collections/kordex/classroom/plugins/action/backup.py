# -*- coding: utf-8 -*-
# Runs the backup module on the control node with the host's controller address.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.kordex.classroom.plugins.plugin_utils.kordex_action import (
    KordexAction as ActionModule,
)
