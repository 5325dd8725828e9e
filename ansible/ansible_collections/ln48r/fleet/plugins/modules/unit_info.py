#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright Velitra Systems

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: unit_info
short_description: List the LN48R units a site host finds
version_added: 2.1.0
description:
  - Searches the site host's networks for LN48R units with C(ln48r inventory) and returns every unit
    found, with its address, firmware and the settings a cabinet is commissioned with.
  - Changes nothing.
options:
  quick:
    description:
      - Search quickly (under 2 s) rather than fully (about 9 s); a quick search may miss a unit whose
        answers are lost or late.
    type: bool
    default: false
extends_documentation_fragment:
  - ln48r.fleet.ln48r
attributes:
  check_mode:
    support: full
author:
  - Velitra Systems
'''

EXAMPLES = r'''
- name: List the units of every site
  ln48r.fleet.unit_info:
    password_file: /etc/ln48r/search-password
  register: found

- name: Show each unit's MAC and address
  ansible.builtin.debug:
    msg: "{{ found.units | map(attribute='mac') | zip(found.units | map(attribute='unitIp')) | list }}"
'''

RETURN = r'''
units:
  description:
    - Every unit found, as C(ln48r inventory --format json) gives it.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: The unit's MAC address, C(AA:BB:CC:DD:EE:FF).
      type: str
    unitIp:
      description: The unit's address.
      type: str
    hostIp:
      description: The address of the site host's interface through which it answered.
      type: str
    firmware:
      description: The unit's firmware version, like C(1.4).
      type: str
    kind:
      description: C(LN48R) or C(LN46).
      type: str
    duplicate:
      description: Whether the MAC answered from two places with different records.
      type: bool
    fields:
      description: The unit's settings by field name, in the shapes C(ln48r get --json) gives them.
      type: dict
  sample:
    - mac: "02:48:52:00:00:01"
      unitIp: "192.168.0.20"
      hostIp: "192.168.0.1"
      firmware: "1.4"
      kind: LN48R
      duplicate: false
      fields: {localPort: 10001, dhcp: false}
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ln48r.fleet.plugins.module_utils.ln48r_cli import (
    Ln48rCli, ln48r_argument_spec, MUTUALLY_EXCLUSIVE)


def main():
    module = AnsibleModule(
        argument_spec=ln48r_argument_spec(quick=dict(type='bool', default=False)),
        mutually_exclusive=MUTUALLY_EXCLUSIVE,
        supports_check_mode=True,
    )
    cli = Ln48rCli(module)
    args = ['inventory']
    if module.params['quick']:
        args.append('--quick')
    rc, doc, err = cli.run(args)
    if rc != 0:
        cli.fail(rc, doc, err, units=doc.get('units', []))
    module.exit_json(changed=False, units=doc.get('units', []))


if __name__ == '__main__':
    main()
