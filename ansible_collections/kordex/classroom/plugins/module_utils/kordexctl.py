# -*- coding: utf-8 -*-
# The one way the modules of kordex.classroom run kordexctl: the shared options, the command
# line, the JSON report and kordexctl's own reason when it fails.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json


def kordexctl_argument_spec():
    """The options of the kordexctl doc fragment, for a module's argument_spec."""
    return dict(
        host=dict(type="str"),
        kordexctl_path=dict(type="path"),
        timeout=dict(type="int", default=30),
    )


class Kordexctl(object):
    """kordexctl for one module run and one controller."""

    def __init__(self, module):
        self.module = module
        self.host = module.params["host"]
        if not self.host:
            module.fail_json(
                msg="no controller address: give host, or the host variable kordex_address"
            )
        self.path = module.params["kordexctl_path"] or module.get_bin_path(
            "kordexctl", required=True
        )

    def command(self, args, host=True):
        """The command line: the program, the link, --json and the quiet, plain report."""
        line = [self.path]
        if host:
            line += ["--host", self.host]
        line += ["--json", "--quiet", "--timeout", str(self.module.params["timeout"])]
        return line + list(args)

    def run(self, args, ok_codes=(0,), host=True):
        """Runs kordexctl; returns (rc, report). Fails the task with kordexctl's reason when
        the exit status is not one of ok_codes."""
        line = self.command(args, host)
        rc, out, err = self.module.run_command(line)
        if rc not in ok_codes:
            self.module.fail_json(
                msg=self.reason(err) or "kordexctl ended with status %d" % rc,
                rc=rc,
                cmd=line,
                stdout=out,
                stderr=err,
            )
        return rc, self.report(out, line, err)

    def report(self, out, line, err):
        """The JSON object kordexctl printed; None for a command that prints none."""
        text = out.strip()
        if not text:
            return None
        try:
            return json.loads(text)
        except ValueError as e:
            self.module.fail_json(
                msg="kordexctl printed no JSON report: %s" % e, cmd=line, stdout=out, stderr=err
            )

    @staticmethod
    def reason(err):
        """kordexctl's one-line reason: the last line of its standard error."""
        lines = [line for line in (err or "").splitlines() if line.strip()]
        if not lines:
            return ""
        last = lines[-1]
        return last[len("kordexctl: "):] if last.startswith("kordexctl: ") else last
