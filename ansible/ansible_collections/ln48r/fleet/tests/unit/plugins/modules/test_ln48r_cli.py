# -*- coding: utf-8 -*-
# Copyright Velitra Systems
# The runner every module goes through (shown through unit_info and
# journal_info): the version checked once, the password on stdin only, the
# JSON read whatever the exit status.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

import pytest

from ansible_collections.ln48r.fleet.plugins.modules import journal_info, unit_info

UNIT = {'mac': '02:48:52:00:00:01', 'unitIp': '10.1.1.20', 'hostIp': '10.1.1.1', 'firmware': '1.4',
        'kind': 'LN48R', 'duplicate': False, 'fields': {'localPort': 10001}}


@pytest.mark.parametrize('options, stdin', [
    ({'password': 'secret12'}, b'secret12\n'),
    ({}, b'\n'),  # no password: the empty one, said on stdin, never taken from elsewhere
])
def test_the_password_goes_on_stdin_never_on_the_command_line(ln48r, run_module, options, stdin):
    ln48r.answer(0, {'result': 0, 'units': [UNIT]})
    failed, result = run_module(unit_info, options)
    assert not failed and not result['changed']
    assert result['units'] == [UNIT]
    (argv, data), = ln48r.commands()
    assert argv == ['/usr/bin/ln48r', 'inventory', '--json', '--password-stdin']
    assert data == stdin
    assert ln48r.calls[0][0] == ['/usr/bin/ln48r', '--version', '--json']


def test_password_file_gives_its_first_line_and_is_not_masked(ln48r, run_module, tmp_path):
    path = tmp_path / 'pw'
    path.write_bytes(b'00\r\nsecond line\n')
    ln48r.answer(0, {'result': 0, 'units': [UNIT]})
    failed, result = run_module(unit_info, {'password_file': str(path), 'quick': True})
    assert not failed
    (argv, data), = ln48r.commands()
    assert argv[1:3] == ['inventory', '--quick'] and data == b'00\n'
    assert result['warnings'] == []


def test_a_short_password_option_warns_of_the_masking(ln48r, run_module):
    ln48r.answer(0, {'result': 0, 'units': []})
    failed, result = run_module(unit_info, {'password': '00'})
    assert not failed
    assert any('password_file' in w for w in result['warnings'])


def test_the_json_is_read_whatever_the_exit_status_and_unknown_keys_are_ignored(ln48r, run_module):
    ln48r.answer(1, {'result': -1, 'error': 'no units found (the empty password)', 'units': [], 'later': 1})
    failed, result = run_module(unit_info, {})
    assert failed
    assert result['msg'] == 'no units found (the empty password)'
    assert result['rc'] == 1 and result['result'] == -1


def test_output_that_is_not_one_json_object_fails_with_what_ln48r_said(ln48r, run_module):
    ln48r.answer(2, 'Segmentation fault', 'ln48r: something broke')
    failed, result = run_module(unit_info, {})
    assert failed
    assert 'printed no JSON object' in result['msg'] and result['stderr'] == 'ln48r: something broke'


@pytest.mark.parametrize('answer, said', [
    ((0, json.dumps({'version': '3.0.0', 'json': 2}), ''), 'generation 2'),
    ((2, '', 'ln48r: unknown option --json'), 'does not say its version'),
])
def test_an_ln48r_of_other_json_shapes_is_refused_before_anything_runs(ln48r, run_module, answer, said):
    ln48r.run_command = lambda argv, **k: (ln48r.calls.append((argv, None)), answer)[1]
    failed, result = run_module(unit_info, {'executable': '/opt/ln48r/bin/ln48r'})
    assert failed and said in result['msg']
    assert [c[0] for c in ln48r.calls] == [['/opt/ln48r/bin/ln48r', '--version', '--json']]


def test_journal_info_passes_its_filters_and_no_password(ln48r, run_module):
    change = {'id': 'x-1', 'mac': '02:48:52:00:00:01', 'outcome': 'done', 'fields': []}
    ln48r.answer(0, {'result': 0, 'journal': '/root/.local/state/ln48r', 'changes': [change], 'events': []})
    failed, result = run_module(journal_info, {'mac': '02:48:52:00:00:01', 'since': '2h', 'limit': 5,
                                               'password': 'secret12'})
    assert not failed and not result['changed']
    assert result['changes'] == [change]
    (argv, data), = ln48r.commands()
    assert argv[1:] == ['history', '--mac', '02:48:52:00:00:01', '--since', '2h', '--limit', '5', '--json']
    assert data is None
