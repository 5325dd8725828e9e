# -*- coding: utf-8 -*-
# Copyright Velitra Systems
# ln48r.fleet.settings: one apply of a plan; check mode is its dry run; the
# outcome of each unit decides changed and failed.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

import pytest

from ansible_collections.ln48r.fleet.plugins.modules import settings

MAC1, MAC2 = '02:48:52:00:00:01', '02:48:52:00:00:02'
UNITS = [{'mac': MAC1, 'fields': {'localPort': 4001, 'parity': 'even'}},
         {'mac': MAC2, 'host_ip': '10.1.1.1', 'fields': {'dhcp': False}}]
CHANGE = [{'field': 'localPort', 'old': '10001', 'new': '4001'}]


def unit(mac, status, changes=(), **extra):
    return dict(mac=mac, where='unit %s' % mac[-1], status=status, changes=list(changes), **extra)


def apply_answer(rc, units, **extra):
    return dict(result=0 if rc == 0 else -1, units=units, summary={'written': 1}, **extra)


def test_the_plan_is_written_and_applied_once(ln48r, run_module):
    plans = []

    def plan_seen(argv, data=None, **k):
        if argv[1] == 'apply':
            with open(argv[2]) as f:
                plans.append(json.load(f))
        return ln48r.__class__.run_command(ln48r, argv, data=data, **k)
    ln48r.run_command = plan_seen
    ln48r.answer(0, apply_answer(0, [unit(MAC1, 'written', CHANGE), unit(MAC2, 'unchanged')]))
    failed, result = run_module(settings, {'units': UNITS, 'password': 'secret12'})
    assert not failed and result['changed']
    assert plans == [{'units': [{'mac': MAC1, 'fields': {'localPort': 4001, 'parity': 'even'}},
                                {'mac': MAC2, 'fields': {'dhcp': False}, 'hostIp': '10.1.1.1'}]}]
    (argv, data), = ln48r.commands()
    assert argv[1] == 'apply' and argv[3:] == ['--yes', '--json', '--password-stdin']
    assert data == b'secret12\n'


def test_check_mode_is_the_dry_run_and_diff_shows_old_and_new(ln48r, run_module):
    ln48r.answer(0, apply_answer(0, [unit(MAC1, 'would change', CHANGE), unit(MAC2, 'unchanged')]))
    failed, result = run_module(settings, {'units': UNITS}, check=True, diff=True)
    assert not failed and result['changed']
    assert '--dry-run' in ln48r.commands()[0][0]
    assert result['diff'] == [{'before_header': MAC1, 'after_header': MAC1,
                               'before': 'localPort: 10001\n', 'after': 'localPort: 4001\n'}]


@pytest.mark.parametrize('rc, outcomes, not_found, failed, changed', [
    (0, ['unchanged', 'unchanged'], 'fail', False, False),  # applied again: nothing written
    (1, ['written', 'not found'], 'fail', True, True),
    (1, ['written', 'not found'], 'warn', False, True),
    (1, ['kept', 'unchanged'], 'warn', True, True),
    (1, ['failed', 'unchanged'], 'warn', True, False),
])
def test_each_units_outcome_decides_changed_and_failed(ln48r, run_module, rc, outcomes, not_found, failed, changed):
    ln48r.answer(rc, apply_answer(rc, [unit(MAC1, outcomes[0], error='why' if outcomes[0] != 'written' else None),
                                       unit(MAC2, outcomes[1])]))
    is_failed, result = run_module(settings, {'units': UNITS, 'not_found': not_found})
    assert (is_failed, result['changed']) == (failed, changed)
    assert [u['status'] for u in result['units']] == outcomes
    if 'not found' in outcomes and not failed:
        assert any(MAC2 in w for w in result['warnings'])


def test_a_refused_plan_fails_with_its_problems(ln48r, run_module):
    ln48r.answer(2, {'result': None, 'error': 'plan refused, nothing sent: 1 problem',
                     'problems': ['unit 1: localPort: "0" is out of range 1..65535']})
    failed, result = run_module(settings, {'units': UNITS})
    assert failed and result['msg'].startswith('plan refused')
    assert result['problems'] == ['unit 1: localPort: "0" is out of range 1..65535']
