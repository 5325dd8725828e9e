#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright Velitra Systems

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: journal_info
short_description: Read a site's journal of changes made to its LN48R units
version_added: 2.1.0
description:
  - Reads the change journal the site host's C(ln48r) keeps (C(ln48r history)) - every settings write,
    factory reset, firmware transfer and undo, with its outcome and the fields it changed.
  - Each site keeps its own journal, in the state folder of the user Ansible logs in as.
  - Changes nothing and sends nothing to any unit.
options:
  mac:
    description: Only the changes of this unit.
    type: str
  since:
    description:
      - Only the changes begun at or after this time, an age back from now (C(30m), C(2h), C(3d), C(1w))
        or an ISO date or time of the site host (C(2026-12-17), C(2026-12-17T08:30); with a final C(Z) in UTC).
    type: str
  limit:
    description: Only the latest this many changes (after O(mac) and O(since)).
    type: int
  show_passwords:
    description: Show the passwords the journaled records hold.
    type: bool
    default: false
extends_documentation_fragment:
  - ln48r.fleet.ln48r
attributes:
  check_mode:
    support: full
notes:
  - O(password) and O(password_file) are not used, since reading the journal searches for no unit.
author:
  - Velitra Systems
'''

EXAMPLES = r'''
- name: The changes of the last day on every site
  ln48r.fleet.journal_info:
    since: 1d
  register: journal

- name: The last change of one unit
  ln48r.fleet.journal_info:
    mac: "02:48:52:00:00:02"
    limit: 1
'''

RETURN = r'''
changes:
  description: The changes, oldest first, each its intent paired with its outcome.
  returned: always
  type: list
  elements: dict
  contains:
    id:
      description: The change's id (an undo names the change it takes back by it).
      type: str
    at:
      description: When it began, in UTC.
      type: str
    tool:
      description: C(ln48r) or the desktop tool.
      type: str
    action:
      description: C(write), C(reset), C(firmware) or C(undo).
      type: str
    mac:
      description: The unit's MAC.
      type: str
    outcome:
      description: C(done), C(kept), C(failed), C(stopped), C(unknown), or null when the run was cut short.
      type: str
    fields:
      description: The fields a settings write changed, each C(field), C(old) and C(new).
      type: list
      elements: dict
  sample:
    - id: 20261218T060635007Z-962c4e1fb9487ea3
      at: "2026-12-18T06:06:35.007Z"
      tool: ln48r
      action: write
      mac: "02:48:52:00:00:02"
      outcome: done
      fields: [{field: localPort, old: "10001", new: "10002"}]
journal:
  description: The journal's folder on the site host.
  returned: always
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ln48r.fleet.plugins.module_utils.ln48r_cli import (
    Ln48rCli, ln48r_argument_spec, MUTUALLY_EXCLUSIVE)


def main():
    module = AnsibleModule(
        argument_spec=ln48r_argument_spec(
            mac=dict(type='str'),
            since=dict(type='str'),
            limit=dict(type='int'),
            show_passwords=dict(type='bool', default=False),
        ),
        mutually_exclusive=MUTUALLY_EXCLUSIVE,
        supports_check_mode=True,
    )
    p = module.params
    args = ['history']
    if p['mac']:
        args += ['--mac', p['mac']]
    if p['since']:
        args += ['--since', p['since']]
    if p['limit'] is not None:
        args += ['--limit', str(p['limit'])]
    if p['show_passwords']:
        args.append('--show-passwords')
    cli = Ln48rCli(module)
    rc, doc, err = cli.run(args, searches=False)
    if rc != 0:
        cli.fail(rc, doc, err)
    module.exit_json(changed=False, changes=doc.get('changes', []), journal=doc.get('journal'))


if __name__ == '__main__':
    main()
