#!/usr/bin/env bash
# The collection's module unit tests and the sanity checks that run offline,
# with Debian's ansible-test and pytest (python3-pytest, -xdist, -mock,
# -forked):
#   units_test.sh COLLECTION_DIR
# Left out, since ansible-test installs their checkers with pip into a
# virtual environment (no network here): ansible-doc, import, pep8, pylint,
# validate-modules, runtime-metadata, yamllint, pslint, shellcheck.
# Rendering the documentation is checked with ansible-doc itself instead.
# Ends with "units_test: passed".
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/errors"
collection=$(cd "$1" && pwd)
cd "$collection"
python=/usr/bin/python3
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
run() { ansible-test "$@" --python "$version" --python-interpreter "$python" --color no; }
run units
offline=(action-plugin-docs changelog compile empty-init future-import-boilerplate ignores line-endings
         metaclass-boilerplate no-assert no-basestring no-dict-iteritems no-dict-iterkeys no-dict-itervalues
         no-get-exception no-illegal-filenames no-main-display no-smart-quotes no-unicode-literals
         replace-urlopen shebang symlinks use-argspec-type-path use-compat-six)
run sanity "${offline[@]/#/--test=}"
for module in plugins/modules/*.py; do
  name=$(basename "$module" .py)
  ANSIBLE_COLLECTIONS_PATH=$(cd ../../.. && pwd) ansible-doc "ln48r.fleet.$name" >/dev/null
done
rm -rf tests/output
echo "units_test: passed"
