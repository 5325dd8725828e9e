# -*- coding: utf-8 -*-
# Copyright Velitra Systems
# The one way the ln48r.fleet modules run ln48r on the site host: its
# version checked once, arguments as a list, the search password on standard
# input, and the one JSON object it prints read whatever its exit status.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

from ansible.module_utils.common.text.converters import to_bytes, to_native, to_text

# The generation of ln48r's JSON shapes these modules read
# (`ln48r --version --json` gives it as "json").
JSON_SHAPES = 1


def ln48r_argument_spec(**module_options):
    """The options every module takes (see the ln48r doc fragment), and the module's own."""
    spec = dict(
        password=dict(type='str', no_log=True),
        password_file=dict(type='path', no_log=False),  # a path, not a secret
        executable=dict(type='str', default='ln48r'),
    )
    spec.update(module_options)
    return spec


MUTUALLY_EXCLUSIVE = [('password', 'password_file')]


def changes_diff(changes, header=None):
    """Ansible's diff of ln48r's changes ([{field, old, new}]): a line per field."""
    diff = dict(before=''.join('%s: %s\n' % (c['field'], c['old']) for c in changes),
                after=''.join('%s: %s\n' % (c['field'], c['new']) for c in changes))
    if header:
        diff.update(before_header=header, after_header=header)
    return diff

# A password this short is likely to occur in what a module returns, where
# Ansible masks it.
SHORT_PASSWORD = 4


class Ln48rCli(object):
    """Runs ln48r for one module."""

    def __init__(self, module):
        self.module = module
        self._executable = None
        self._version = None
        password = module.params.get('password')
        if password is not None and 0 < len(password) < SHORT_PASSWORD:
            module.warn('The password given as "password" is masked by Ansible wherever it occurs in the results, '
                        'so MACs, addresses and ports may show "********" in its place; give password_file instead.')

    def executable(self):
        if self._executable is None:
            name = self.module.params['executable']
            if '/' in name:
                self._executable = name
            else:
                self._executable = self.module.get_bin_path(name, required=True)
        return self._executable

    def password(self):
        """The search password: the option, the first line of password_file, or the empty one."""
        params = self.module.params
        if params.get('password') is not None:
            return params['password']
        if params.get('password_file'):
            path = params['password_file']
            try:
                with open(path, 'rb') as f:
                    first = f.read(4096).split(b'\n', 1)[0]
            except (IOError, OSError) as e:
                self.module.fail_json(msg='password_file %s cannot be read: %s' % (path, to_native(e)))
            return to_text(first.rstrip(b'\r'), errors='surrogate_or_strict')
        return ''

    def version(self):
        """ln48r's version, checked once: its JSON shapes must be the ones read here."""
        if self._version is None:
            rc, out, err = self.module.run_command([self.executable(), '--version', '--json'])
            doc = self._parse(out)
            if rc != 0 or doc is None or 'json' not in doc:
                self.module.fail_json(msg='%s does not say its version as JSON (ln48r 2.1.0 or later is needed)'
                                      % self.executable(), rc=rc, stdout=out, stderr=err)
            if doc['json'] != JSON_SHAPES:
                self.module.fail_json(msg='%s %s prints JSON of generation %s; this collection reads generation %s'
                                      % (self.executable(), doc.get('version'), doc['json'], JSON_SHAPES))
            self._version = doc.get('version')
        return self._version

    def run(self, args, searches=True):
        """Runs `ln48r ARGS --json` (with --password-stdin when it searches).

        Returns (rc, doc, stderr); doc is the JSON object it printed. A run
        that printed none fails the module.
        """
        self.version()
        argv = [self.executable()] + list(args) + ['--json']
        data = None
        if searches:
            argv.append('--password-stdin')
            data = to_bytes(self.password() + '\n', errors='surrogate_or_strict')
        rc, out, err = self.module.run_command(argv, data=data, binary_data=True)
        doc = self._parse(out)
        if doc is None:
            self.module.fail_json(msg='ln48r %s printed no JSON object (exit status %d)' % (args[0], rc),
                                  rc=rc, stdout=out, stderr=err, cmd=argv)
        return rc, doc, err

    def fail(self, rc, doc, err, **extra):
        """Fails the module with ln48r's own words."""
        result = dict(extra)
        result.update(rc=rc, stderr=err, result=doc.get('result'))
        self.module.fail_json(msg=doc.get('error') or 'ln48r ended with exit status %d' % rc, **result)

    @staticmethod
    def _parse(out):
        try:
            doc = json.loads(out)
        except ValueError:
            return None
        return doc if isinstance(doc, dict) else None
