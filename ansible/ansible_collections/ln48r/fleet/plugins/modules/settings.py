#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright Velitra Systems

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: settings
short_description: Write settings of LN48R units at a site
version_added: 2.1.0
description:
  - Writes the named fields of the named units with one C(ln48r apply) on the site host - one search, then
    each unit whose fields differ is written and its answer checked; fields not named are left alone.
  - A unit that holds every value already is not written (C(unchanged)), so a second run changes nothing
    and sends no write.
  - C(ln48r) compares and decides; the module reports each unit's outcome.
options:
  units:
    description: The units and the fields to give them.
    type: list
    elements: dict
    required: true
    suboptions:
      mac:
        description: The unit's MAC, in any common form (C(00:11:22:33:44:55), C(001122334455), ...).
        type: str
        required: true
      host_ip:
        description:
          - The address of the site host's interface through which the unit answers, for the record.
          - C(ln48r apply) does not pick among places - a MAC that answers from two places with different
            records is reported C(failed), never written.
        type: str
      fields:
        description:
          - Field name to value, by the names and value forms C(ln48r set) takes (C(localPort), C(ip),
            C(baudCode=115200), C(parity=even), flags C(true)/C(false)). C(ln48r fields) lists them.
        type: dict
        required: true
  not_found:
    description: What a unit the search does not find does to the task.
    type: str
    choices: [fail, warn]
    default: fail
extends_documentation_fragment:
  - ln48r.fleet.ln48r
attributes:
  check_mode:
    support: full
    details: Runs C(ln48r apply --dry-run), which searches and sends no write.
  diff_mode:
    support: full
    details: Per unit, each field's old and new value as C(ln48r) reports them.
notes:
  - A unit reported C(kept) (its answer holds values other than those sent), C(failed) or C(not found)
    fails the task; every unit's outcome is in RV(units).
author:
  - Velitra Systems
'''

EXAMPLES = r'''
- name: Commission the cabinet's units
  ln48r.fleet.settings:
    password_file: /etc/ln48r/search-password
    units:
      - mac: "02:48:52:00:00:01"
        fields: {localIp: 10.1.7.21, localPort: 4001, baudCode: "115200"}
      - mac: "02:48:52:00:00:02"
        fields: {localIp: 10.1.7.22, localPort: 4002, parity: even}

- name: Nightly drift check (run with --check --diff)
  ln48r.fleet.settings:
    units: "{{ ln48r_units }}"
    not_found: warn
'''

RETURN = r'''
units:
  description: Each unit's outcome, in the order given.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: The unit's MAC.
      type: str
    status:
      description: C(written), C(unchanged), C(kept), C(not found), C(failed), or in check mode C(would change).
      type: str
    changes:
      description: The fields that change (or would), each C(field), C(old) and C(new).
      type: list
      elements: dict
    kept:
      description: For C(kept), the fields the unit kept (sent and now).
      type: list
      elements: dict
    error:
      description: Why a unit was not written.
      type: str
  sample:
    - mac: "02:48:52:00:00:01"
      status: written
      changes: [{field: localPort, old: "10001", new: "4001"}]
summary:
  description: The counts of C(ln48r apply) (written, kept, unchanged, notFound, failed; wouldChange in check mode).
  returned: when the plan was taken
  type: dict
'''

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ln48r.fleet.plugins.module_utils.ln48r_cli import (
    Ln48rCli, changes_diff, ln48r_argument_spec, MUTUALLY_EXCLUSIVE)

# The outcomes that fail the task (a unit not found: unless not_found=warn).
FAILING = ('kept', 'failed')
WRITTEN = ('written', 'kept', 'would change')


def plan_of(units):
    plan = []
    for unit in units:
        entry = dict(mac=unit['mac'], fields=unit['fields'])
        if unit.get('host_ip'):
            entry['hostIp'] = unit['host_ip']
        plan.append(entry)
    return dict(units=plan)


def main():
    module = AnsibleModule(
        argument_spec=ln48r_argument_spec(
            units=dict(type='list', elements='dict', required=True, options=dict(
                mac=dict(type='str', required=True),
                host_ip=dict(type='str'),
                fields=dict(type='dict', required=True),
            )),
            not_found=dict(type='str', choices=['fail', 'warn'], default='fail'),
        ),
        mutually_exclusive=MUTUALLY_EXCLUSIVE,
        supports_check_mode=True,
    )
    if not module.params['units']:
        module.exit_json(changed=False, units=[])
    cli = Ln48rCli(module)
    fd, plan_path = tempfile.mkstemp(prefix='ln48r-plan-', suffix='.json', dir=module.tmpdir)
    with os.fdopen(fd, 'w') as f:
        json.dump(plan_of(module.params['units']), f)
    args = ['apply', plan_path, '--yes']
    if module.check_mode:
        args.append('--dry-run')
    rc, doc, err = cli.run(args)
    units = doc.get('units')
    if units is None:
        cli.fail(rc, doc, err, problems=doc.get('problems', []))
    changed = any(u.get('status') in WRITTEN for u in units)
    result = dict(changed=changed, units=units, summary=doc.get('summary'))
    if module._diff:
        result['diff'] = [changes_diff(u['changes'], u['mac']) for u in units if u.get('changes')]
    not_found = [u['mac'] for u in units if u.get('status') == 'not found']
    failing = [u for u in units if u.get('status') in FAILING]
    if module.params['not_found'] == 'fail':
        failing += [u for u in units if u.get('status') == 'not found']
    elif not_found:
        module.warn('not found by the search: %s' % ', '.join(not_found))
    if failing or rc not in (0, 1):
        result['msg'] = doc.get('error') or '; '.join(
            '%s: %s%s' % (u['mac'], u['status'], ' (%s)' % u['error'] if u.get('error') else '') for u in failing)
        result.update(rc=rc, stderr=err)
        module.fail_json(**result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
