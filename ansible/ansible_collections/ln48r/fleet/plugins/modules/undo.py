#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright Velitra Systems

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: undo
short_description: Take back the last journaled change of an LN48R unit
version_added: 2.1.0
description:
  - Runs C(ln48r undo) on the site host. It finds the unit's last settings write (or undo, or factory
    reset) in the site's journal, checks that the unit still holds what that change left, and writes
    the earlier settings back. The undo is journaled too.
  - A unit changed since the change is refused (the task fails and names what differs) unless O(force).
options:
  mac:
    description: The unit's MAC.
    type: str
    required: true
  force:
    description: Write the earlier settings back even when the unit was changed since.
    type: bool
    default: false
extends_documentation_fragment:
  - ln48r.fleet.ln48r
attributes:
  check_mode:
    support: full
    details: Runs C(ln48r undo --dry-run), which searches and sends no write.
  diff_mode:
    support: full
    details: The fields that are (or would be) written back, now and after.
author:
  - Velitra Systems
'''

EXAMPLES = r'''
- name: Take back the last change of a unit
  ln48r.fleet.undo:
    mac: "02:48:52:00:00:02"
    password_file: /etc/ln48r/search-password
'''

RETURN = r'''
changes:
  description: The fields written back (or that would be), each C(field), C(old) (now) and C(new) (after).
  returned: always
  type: list
  elements: dict
undoes:
  description: The id of the change taken back.
  returned: when the journal holds a change of the unit
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ln48r.fleet.plugins.module_utils.ln48r_cli import (
    Ln48rCli, changes_diff, ln48r_argument_spec, MUTUALLY_EXCLUSIVE)


def main():
    module = AnsibleModule(
        argument_spec=ln48r_argument_spec(
            mac=dict(type='str', required=True),
            force=dict(type='bool', default=False),
        ),
        mutually_exclusive=MUTUALLY_EXCLUSIVE,
        supports_check_mode=True,
    )
    args = ['undo', module.params['mac'], '--yes']
    if module.params['force']:
        args.append('--force')
    if module.check_mode:
        args.append('--dry-run')
    cli = Ln48rCli(module)
    rc, doc, err = cli.run(args)
    changes = doc.get('changes', [])
    result = dict(changed=bool(changes), changes=changes, undoes=doc.get('undoes'))
    if module._diff:
        result['diff'] = changes_diff(changes, module.params['mac'])
    if rc != 0:
        cli.fail(rc, doc, err, changedSince=doc.get('changedSince'), **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
