# -*- coding: utf-8 -*-
# The test's record of a play run: every task's result per host and the
# recap, as one JSON object in the file LN48R_PLAY_RECORD names.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

from ansible.plugins.callback import CallbackBase

DOCUMENTATION = '''
name: record
type: aggregate
short_description: the sites test's record of a play run
description: Writes every task's result per host and the recap to the file LN48R_PLAY_RECORD names.
'''


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'aggregate'
    CALLBACK_NAME = 'record'
    CALLBACK_NEEDS_ENABLED = True

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.tasks = {}

    def _record(self, result, **extra):
        entry = dict(result._result)
        entry.update(extra)
        self.tasks.setdefault(result._task.get_name(), {})[result._host.get_name()] = entry

    def v2_runner_on_ok(self, result):
        self._record(result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record(result, failed=True)

    def v2_runner_on_unreachable(self, result):
        self._record(result, unreachable=True)

    def v2_playbook_on_stats(self, stats):
        recap = dict((host, stats.summarize(host)) for host in sorted(stats.processed))
        with open(os.environ['LN48R_PLAY_RECORD'], 'w') as f:
            json.dump(dict(tasks=self.tasks, stats=recap), f, default=str)
