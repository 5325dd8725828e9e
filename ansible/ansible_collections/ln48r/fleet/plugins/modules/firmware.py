#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright Velitra Systems

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: firmware
short_description: Send a firmware image to LN48R units at a site
version_added: 2.1.0
description:
  - Sends a firmware image on the site host to the named units, or to every unit found, with one
    C(ln48r firmware) (every transfer at once), then searches again and reports each unit's version.
  - With O(version), units already on it are left out and ok (not changed); units on a newer firmware,
    and units that are not LN48R units, are left out too unless O(force). A unit left out is no failure.
options:
  image:
    description: The firmware image file on the site host (it starts with C(S334)).
    type: path
    required: true
  units:
    description: The MACs of the units to update.
    type: list
    elements: str
  all:
    description: Every unit the search finds.
    type: bool
    default: false
  version:
    description:
      - The image's firmware version, the version the units must end with (like C(1.9)). Without it, the
        version in the image's file name is taken (C(ln48R_1.9.bin)) and units already on it are sent it
        again.
    type: str
  force:
    description: Also send to units on a newer firmware, already on O(version), or of another kind.
    type: bool
    default: false
extends_documentation_fragment:
  - ln48r.fleet.ln48r
attributes:
  check_mode:
    support: full
    details: Runs C(ln48r firmware --dry-run), which says which units would be sent the image and which
      left out and why, and sends nothing.
  diff_mode:
    support: none
notes:
  - A unit is C(done) when it read the whole image and closed the connection. A unit restarting on its
    new firmware may still report its old version when the module searches again; the module then warns,
    since it cannot know.
author:
  - Velitra Systems
'''

EXAMPLES = r'''
- name: Roll firmware 1.9 out, one site first, then half of the rest at a time
  hosts: sites
  serial: [1, "50%"]
  max_fail_percentage: 0
  tasks:
    - name: Update every unit of the site
      ln48r.fleet.firmware:
        image: /srv/ln48r/ln48R_1.9.bin
        version: "1.9"
        all: true
        password_file: /etc/ln48r/search-password
'''

RETURN = r'''
units:
  description: Each unit's outcome.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: The unit's MAC.
      type: str
    result:
      description: C(done), C(failed), C(stopped), C(left out), C(not found), or in check mode C(to send).
      type: str
    leftOutFor:
      description: Why a unit was left out (C(already current), C(newer firmware), C(not an LN48R)).
      type: str
    reason:
      description: What became of a unit that is not C(done), in words.
      type: str
    firmware:
      description: The unit's firmware before the transfer.
      type: str
    firmware_now:
      description: The unit's firmware as the search after the transfers found it (null when not found).
      type: str
    at_version:
      description: Whether the unit now reports O(version) (null without O(version)).
      type: bool
summary:
  description: The counts, and C(text), the line C(ln48r) ends with, like C(3 units, 2 done, ...).
  returned: when the units were searched
  type: dict
'''

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ln48r.fleet.plugins.module_utils.ln48r_cli import (
    Ln48rCli, ln48r_argument_spec, MUTUALLY_EXCLUSIVE)


def firmware_args(params, dry_run):
    args = ['firmware', '--yes']
    if params['all']:
        args.append('--all')
    for mac in params['units'] or []:
        args += ['--mac', mac]
    if params['version']:
        args += ['--image-version', params['version']]
        if not params['force']:
            args.append('--skip-current')
    if params['force']:
        args.append('--force')
    if dry_run:
        args.append('--dry-run')
    return args + [params['image']]


def main():
    module = AnsibleModule(
        argument_spec=ln48r_argument_spec(
            image=dict(type='path', required=True),
            units=dict(type='list', elements='str'),
            all=dict(type='bool', default=False),
            version=dict(type='str'),
            force=dict(type='bool', default=False),
        ),
        mutually_exclusive=MUTUALLY_EXCLUSIVE + [('units', 'all')],
        required_one_of=[('units', 'all')],
        supports_check_mode=True,
    )
    p = module.params
    if not p['all'] and not p['units']:
        module.fail_json(msg='name the units (units) or give all: true')
    cli = Ln48rCli(module)
    rc, doc, err = cli.run(firmware_args(p, module.check_mode))
    units = doc.get('units', [])
    result = dict(changed=any(u.get('result') in ('done', 'to send') for u in units), units=units,
                  summary=doc.get('summary'))
    if rc != 0:
        cli.fail(rc, doc, err, **result)
    if not module.check_mode and any(u.get('result') == 'done' for u in units):
        # The units as they are now: a dry run searches again, and ln48r says
        # which are on the version (left out as already current).
        args = firmware_args(dict(p, force=False), True)
        after_rc, after, after_err = cli.run(args)
        now = dict((u['mac'], u) for u in after.get('units', []))
        for unit in units:
            seen = now.get(unit['mac'], {})
            unit['firmware_now'] = seen.get('firmware')
            unit['at_version'] = (seen.get('leftOutFor') == 'already current') if p['version'] else None
            if unit.get('result') == 'done' and p['version'] and not unit['at_version']:
                module.warn('%s took the image but reports firmware %s, not %s (it may still be restarting)'
                            % (unit['mac'], unit['firmware_now'], p['version']))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
