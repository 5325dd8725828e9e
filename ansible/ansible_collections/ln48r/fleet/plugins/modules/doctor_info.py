#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright Velitra Systems

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: doctor_info
short_description: Say why a site host finds no LN48R units, or fewer than expected
version_added: 2.1.0
description:
  - Runs C(ln48r doctor) on the site host; it lists the host's network interfaces, makes a full search
    counting what each interface heard, and gives its findings in plain words with what to do.
  - Changes nothing.
extends_documentation_fragment:
  - ln48r.fleet.ln48r
attributes:
  check_mode:
    support: full
author:
  - Velitra Systems
'''

EXAMPLES = r'''
- name: Ask each site why units are missing
  ln48r.fleet.doctor_info:
    password_file: /etc/ln48r/search-password
  register: doctor

- name: Show the findings
  ansible.builtin.debug:
    msg: "{{ doctor.findings | map(attribute='text') | list }}"
'''

RETURN = r'''
interfaces:
  description: Every interface of the site host, whether it was searched and what it heard.
  returned: always
  type: list
  elements: dict
findings:
  description: What doctor found, each with a stable C(code), a C(text) and C(advice).
  returned: always
  type: list
  elements: dict
  sample:
    - code: empty-password-only
      text: "1 unit answers only the empty password, not the one given: ..."
      advice: "These units have no search password: ..."
firewall:
  description: The firewall's answer (Windows site hosts); C(not-applicable) elsewhere.
  returned: always
  type: dict
password:
  description: Where the password came from (never the password itself).
  returned: always
  type: str
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ln48r.fleet.plugins.module_utils.ln48r_cli import (
    Ln48rCli, ln48r_argument_spec, MUTUALLY_EXCLUSIVE)


def main():
    module = AnsibleModule(
        argument_spec=ln48r_argument_spec(),
        mutually_exclusive=MUTUALLY_EXCLUSIVE,
        supports_check_mode=True,
    )
    cli = Ln48rCli(module)
    rc, doc, err = cli.run(['doctor'])
    if rc != 0:
        cli.fail(rc, doc, err)
    module.exit_json(changed=False, interfaces=doc.get('interfaces', []), findings=doc.get('findings', []),
                     firewall=doc.get('firewall', {}), password=doc.get('password'))


if __name__ == '__main__':
    main()
