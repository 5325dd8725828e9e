# -*- coding: utf-8 -*-
# Copyright Velitra Systems
# ln48r.fleet.firmware and ln48r.fleet.undo: the arguments ln48r is given,
# check mode as its dry run, and what its answer makes of the task.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import pytest

from ansible_collections.ln48r.fleet.plugins.modules import firmware, undo

MAC1, MAC2 = '02:48:52:00:00:01', '02:48:52:00:00:02'


def fw_unit(mac, result, firmware_now='1.4', **extra):
    return dict(mac=mac, unitIp='10.1.1.20', result=result, firmware=firmware_now, **extra)


@pytest.mark.parametrize('options, expected', [
    ({'units': [MAC1, MAC2], 'version': '1.9'},
     ['firmware', '--yes', '--mac', MAC1, '--mac', MAC2, '--image-version', '1.9', '--skip-current']),
    ({'all': True, 'version': '1.9', 'force': True}, ['firmware', '--yes', '--all', '--image-version', '1.9', '--force']),
    ({'all': True}, ['firmware', '--yes', '--all']),
])
def test_firmware_arguments(ln48r, run_module, options, expected):
    ln48r.answer(0, {'result': 0, 'units': [fw_unit(MAC1, 'left out', leftOutFor='already current')]})
    failed, result = run_module(firmware, dict(options, image='/srv/ln48R_1.9.bin'))
    assert not failed and not result['changed']
    (argv, data), = ln48r.commands()
    assert argv[1:] == expected + ['/srv/ln48R_1.9.bin', '--json', '--password-stdin']


def test_firmware_check_mode_is_the_dry_run(ln48r, run_module):
    ln48r.answer(0, {'result': 0, 'dryRun': True, 'units': [fw_unit(MAC1, 'to send')], 'summary': {'toSend': 1}})
    failed, result = run_module(firmware, {'image': '/srv/x.bin', 'units': [MAC1], 'version': '1.9'}, check=True)
    assert not failed and result['changed']
    (argv, data), = ln48r.commands()
    assert '--dry-run' in argv


def test_firmware_searches_again_and_reports_each_units_version(ln48r, run_module):
    ln48r.answer(0, {'result': 0, 'units': [fw_unit(MAC1, 'done', '1.3'), fw_unit(MAC2, 'done', '1.3')]})
    ln48r.answer(0, {'result': 0, 'dryRun': True,
                     'units': [fw_unit(MAC1, 'left out', '1.9', leftOutFor='already current'),
                               fw_unit(MAC2, 'to send', '1.3')]})
    failed, result = run_module(firmware, {'image': '/srv/x.bin', 'units': [MAC1, MAC2], 'version': '1.9'})
    assert not failed and result['changed']
    first, second = ln48r.commands()
    assert '--dry-run' not in first[0] and '--dry-run' in second[0] and '--skip-current' in second[0]
    assert [(u['firmware_now'], u['at_version']) for u in result['units']] == [('1.9', True), ('1.3', False)]
    assert any(MAC2 in w and 'restarting' in w for w in result['warnings'])


def test_a_failed_transfer_fails_the_task_with_every_unit(ln48r, run_module):
    ln48r.answer(1, {'result': 6, 'error': '1 of 2 units did not take the firmware',
                     'units': [fw_unit(MAC1, 'done'), fw_unit(MAC2, 'failed', reason='reset')],
                     'summary': {'text': '2 units: 1 done, 0 left out, 1 failed'}})
    failed, result = run_module(firmware, {'image': '/srv/x.bin', 'all': True})
    assert failed and result['changed']
    assert result['msg'] == '1 of 2 units did not take the firmware'
    assert [u['result'] for u in result['units']] == ['done', 'failed']
    assert len(ln48r.commands()) == 1


@pytest.mark.parametrize('check, force, flags', [(False, False, []), (True, False, ['--dry-run']),
                                                 (False, True, ['--force'])])
def test_undo_arguments_and_diff(ln48r, run_module, check, force, flags):
    changes = [{'field': 'localPort', 'old': '9000', 'new': '8080'}]
    ln48r.answer(0, {'result': 0, 'undoes': 'x-1', 'changes': changes})
    failed, result = run_module(undo, {'mac': MAC1, 'force': force}, check=check, diff=True)
    assert not failed and result['changed'] and result['undoes'] == 'x-1'
    assert result['diff']['before'] == 'localPort: 9000\n' and result['diff']['after'] == 'localPort: 8080\n'
    (argv, data), = ln48r.commands()
    assert argv[1:] == ['undo', MAC1, '--yes'] + flags + ['--json', '--password-stdin']


def test_undo_of_a_unit_changed_since_fails_and_names_the_difference(ln48r, run_module):
    ln48r.answer(1, {'result': None, 'error': 'the unit was changed since; --force writes anyway',
                     'undoes': 'x-1', 'changedSince': [{'field': 'localPort', 'then': '9000', 'now': '9001'}]})
    failed, result = run_module(undo, {'mac': MAC1})
    assert failed and 'changed since' in result['msg']
    assert result['changedSince'][0]['field'] == 'localPort'
