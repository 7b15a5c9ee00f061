# -*- coding: utf-8 -*-
# The action that runs every module of kordex.classroom on the control node: it takes the
# controller's address from the host variable kordex_address when the task gives no host, and
# finds a firmware package as Ansible finds a task's files (the role's or playbook's files/).

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_text
from ansible.plugins.action import ActionBase


class KordexAction(ActionBase):
    TRANSFERS_FILES = False
    # Options whose value is a file of the playbook, looked up in its files/ folders.
    FILE_OPTIONS = ()

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(KordexAction, self).run(tmp, task_vars)
        args = dict(self._task.args)
        if not args.get("host") and task_vars.get("kordex_address"):
            args["host"] = self._templar.template(task_vars["kordex_address"])
        for option in self.FILE_OPTIONS:
            if args.get(option):
                try:
                    args[option] = self._find_needle("files", to_text(args[option]))
                except AnsibleError as e:
                    result.update(failed=True, msg=to_text(e))
                    return result
        module = getattr(self._task, "resolved_action", None) or self._task.action
        result.update(
            self._execute_module(module_name=module, module_args=args, task_vars=task_vars)
        )
        return result
