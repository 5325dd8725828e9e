# -*- coding: utf-8 -*-
# Copyright Velitra Systems
# The options every ln48r.fleet module takes.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  password:
    description:
      - The search password of the units (up to 8 characters), given to C(ln48r) on its standard
        input (C(--password-stdin)), never on its command line or in its environment.
      - Ansible masks every occurrence of a C(no_log) value in what a module returns, so a short
        password (such as C(00)) mangles MACs, addresses and ports in the results. Prefer
        O(password_file) for such passwords.
      - Neither this nor O(password_file) means the empty password.
    type: str
  password_file:
    description:
      - A file on the site host whose first line (without its line end) is the search password.
      - Not masked in the results, since Ansible never sees the password.
    type: path
  executable:
    description:
      - The C(ln48r) program on the site host; a bare name is looked up on E(PATH).
    type: str
    default: ln48r
notes:
  - Runs C(ln48r) on the site host, which must reach the units' network segment; no C(become) is
    needed.
  - Each site keeps its own change journal (C(ln48r history)), in the state folder of the user
    Ansible logs in as.
requirements:
  - ln48r 2.1.0 or later on the site host
'''
