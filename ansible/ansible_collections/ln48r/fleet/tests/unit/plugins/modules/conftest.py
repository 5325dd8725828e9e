# -*- coding: utf-8 -*-
# Copyright Velitra Systems
# Runs a module's main() with its arguments and a scripted ln48r: each call
# of run_command is recorded (argv, stdin) and answered from a queue.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common import warnings
from ansible.module_utils.common.text.converters import to_bytes

VERSION = (0, json.dumps({'version': '2.1.0', 'json': 1}), '')


class Ended(Exception):
    def __init__(self, failed, result):
        super(Ended, self).__init__(result.get('msg'))
        self.failed = failed
        self.result = result


class FakeLn48r(object):
    def __init__(self):
        self.answers = []
        self.calls = []  # (argv, stdin bytes or None)

    def answer(self, rc, doc, err=''):
        self.answers.append((rc, json.dumps(doc) if isinstance(doc, dict) else doc, err))

    def run_command(self, argv, data=None, binary_data=False, **kwargs):
        self.calls.append((list(argv), data))
        if argv[1:] == ['--version', '--json']:
            return VERSION
        assert self.answers, 'ln48r run once more than scripted: %s' % argv
        return self.answers.pop(0)

    def commands(self):
        """The runs other than the version check."""
        return [c for c in self.calls if c[0][1:] != ['--version', '--json']]


@pytest.fixture
def ln48r(monkeypatch):
    fake = FakeLn48r()
    monkeypatch.setattr(basic.AnsibleModule, 'run_command', lambda self, *a, **k: fake.run_command(*a, **k))
    monkeypatch.setattr(basic.AnsibleModule, 'get_bin_path', lambda self, name, required=False, opt_dirs=None:
                        '/usr/bin/' + name)
    return fake


@pytest.fixture
def run_module(monkeypatch):
    """run_module(module, args) -> (failed, result); warnings in result['warnings']."""
    def run(module, args, check=False, diff=False):
        args = dict(args)
        args['_ansible_check_mode'] = check
        args['_ansible_diff'] = diff
        args['_ansible_remote_tmp'] = '/tmp'
        args['_ansible_keep_remote_files'] = False
        monkeypatch.setattr(warnings, '_global_warnings', [])
        monkeypatch.setattr(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))

        def exit_json(self, **result):
            result.setdefault('warnings', list(warnings.get_warning_messages()))
            raise Ended(False, result)

        def fail_json(self, msg, **result):
            result['msg'] = msg
            result.setdefault('warnings', list(warnings.get_warning_messages()))
            raise Ended(True, result)
        monkeypatch.setattr(basic.AnsibleModule, 'exit_json', exit_json)
        monkeypatch.setattr(basic.AnsibleModule, 'fail_json', fail_json)
        with pytest.raises(Ended) as ended:
            module.main()
        return ended.value.failed, ended.value.result
    return run
