#!/usr/bin/python3
"""Checks what the plays of sites_test.sh returned and what the sims heard.

    check_sites.py WORK SITES STAGE    (STAGE: main, firmware or dead)

Each failed check is printed; the exit status is 1 when any failed. A
negative check ("nothing sent") reads a sim's log only after a barrier: a
marker sent from the site host on every processor and seen in the log.
"""
import json
import os
import socket
import subprocess
import sys
import time

work, sites, stage = sys.argv[1], int(sys.argv[2]), sys.argv[3]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('check_sites %s: FAILED: %s' % (stage, what), flush=True)


def macs(i):
    return ['02:48:52:0%d:00:01' % i, '02:48:52:0%d:00:02' % i]


def report(name):
    with open(os.path.join(work, name + '.json')) as f:
        doc = json.load(f)
    with open(os.path.join(work, name + '.status')) as f:
        status = int(f.read())
    return status, doc['tasks'], doc['stats']


def site_of(i):
    with open(os.path.join(work, 'site%d' % i, 'ready')) as f:
        ns, pool, simdir = f.read().split()
    return ns, pool, simdir


def received_since(i, stage_name):
    """The datagrams site i's sim logged since the marks taken before the play, after a barrier."""
    ns, pool, simdir = site_of(i)
    token = 'MARK-sites-%s-%d-%d' % (stage_name, i, os.getpid())
    sender = ('import os, socket\n'
              's = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n'
              's.bind(("%s.1", 0))\n'
              'cpus = sorted(os.sched_getaffinity(0))\n'
              'for cpu in cpus:\n'
              '    os.sched_setaffinity(0, {cpu})\n'
              '    s.sendto(b"%s-%%d" %% cpu, ("%s.2", 5053))\n'
              'print(" ".join(str(cpu) for cpu in cpus))\n' % (pool, token, pool))
    cpus = subprocess.run(['ip', 'netns', 'exec', ns, '/usr/bin/python3', '-c', sender], check=True,
                          capture_output=True, text=True).stdout.split()
    wanted = set(('%s-%s' % (token, cpu)).encode().hex() for cpu in cpus)
    log = os.path.join(simdir, 'received.jsonl')
    deadline = time.monotonic() + 60
    while True:
        with open(log) as f:
            lines = [line for line in f.readlines() if line.endswith('\n')]
        if wanted <= set(json.loads(line)['hex'] for line in lines):
            break
        if time.monotonic() > deadline:
            sys.exit('check_sites: the barrier at site %d was not logged within 60 s' % i)
        time.sleep(0.05)
    with open(os.path.join(work, stage_name + '.marks')) as f:
        mark = dict(line.split() for line in f)['site%d' % i]
    return [json.loads(line) for line in lines[int(mark):]]


def tagged(datagrams, tag):
    return [d for d in datagrams if bytes.fromhex(d['hex'][:8]) == tag]


def unit_of(datagram):
    """The MAC a request's record carries (bytes 4..9)."""
    return ':'.join(datagram['hex'][8 + 2 * k:10 + 2 * k] for k in range(6)).upper()


def check_main():
    status, tasks, stats = report('main')
    check(status == 0, 'main.yml ended with exit status %d' % status)
    for i in range(1, sites + 1):
        host = 'site%d' % i
        before = tasks.get('Units before', {}).get(host, {})
        # site 1's password "00" came by password_file: no MAC is masked
        check(sorted(u['mac'] for u in before.get('units', [])) == macs(i),
              '%s: unit_info found %s' % (host, [u.get('mac') for u in before.get('units', [])]))
        planned = tasks.get('Plan in check mode', {}).get(host, {})
        check(planned.get('changed') is True, '%s: check mode did not say changed' % host)
        check([u['status'] for u in planned.get('units', [])] == ['would change'] * 2,
              '%s: check mode gave %s' % (host, planned.get('units')))
        diff = dict((d.get('before_header'), d) for d in planned.get('diff', []))
        first = diff.get(macs(i)[0], {})
        check('localPort: 400%d\n' % i in first.get('after', '') and 'localPort: ' in first.get('before', '')
              and 'baudCode: 255 (115200)\n' in first.get('after', ''), '%s: the diff was %s' % (host, planned.get('diff')))
        applied = tasks.get('Plan applied', {}).get(host, {})
        check(applied.get('changed') is True and [u['status'] for u in applied.get('units', [])] == ['written'] * 2,
              '%s: applying gave %s' % (host, applied))
        again = tasks.get('Plan applied again', {}).get(host, {})
        check(again.get('changed') is False and [u['status'] for u in again.get('units', [])] == ['unchanged'] * 2,
              '%s: applying again gave %s' % (host, again))
        after = dict((u['mac'], u['fields']) for u in tasks.get('Units after', {}).get(host, {}).get('units', []))
        check(after.get(macs(i)[0], {}).get('localPort') == 4000 + i and
              after.get(macs(i)[0], {}).get('baudCode', {}).get('name') == '115200' and
              after.get(macs(i)[1], {}).get('localPort') == 4100 + i and
              after.get(macs(i)[1], {}).get('parity', {}).get('name') == 'even',
              '%s: the units now hold %s' % (host, after))
        changes = tasks.get('Journal', {}).get(host, {}).get('changes', [])
        check(sorted(c['mac'] for c in changes) == macs(i) and
              all(c['action'] == 'write' and c['outcome'] == 'done' for c in changes),
              '%s: its journal holds %s' % (host, [(c.get('mac'), c.get('action'), c.get('outcome')) for c in changes]))
        # One write per unit in all: check mode and the second run sent none.
        sets = [unit_of(d) for d in tagged(received_since(i, 'main'), b'SETS')]
        check(sorted(sets) == macs(i), '%s: the sim heard writes for %s' % (host, sets))
        check(stats.get(host, {}).get('changed') == 2 and stats.get(host, {}).get('failures') == 0,
              '%s: recap %s' % (host, stats.get(host, {})))


def check_firmware():
    status, tasks, stats = report('firmware')
    check(status == 2, 'firmware.yml ended with exit status %d (2: a host failed)' % status)
    results = tasks.get('Every unit of the site', {})
    check(sorted(results) == ['site1', 'site2'], 'the rollout ran on %s' % sorted(results))
    units = results.get('site1', {}).get('units', [])
    check(not results.get('site1', {}).get('failed') and [u['result'] for u in units] == ['done', 'done'],
          'site1: %s' % results.get('site1'))
    site2 = results.get('site2', {})
    check(site2.get('failed') is True and
          sorted((u['mac'], u['result']) for u in site2.get('units', [])) ==
          [(macs(2)[0], 'done'), (macs(2)[1], 'failed')], 'site2: %s' % site2)
    firm = tagged(received_since(1, 'firmware'), b'FIRM')
    check(sorted(set(unit_of(d) for d in firm)) == macs(1), 'site1: FIRM for %s' % [unit_of(d) for d in firm])
    check(tagged(received_since(3, 'firmware'), b'FIRM') == [], 'site3 was sent firmware past the failed batch')
    check('site3' not in stats, 'site3 is in the recap: %s' % stats.get('site3'))


def check_dead():
    status, tasks, stats = report('dead')
    check(status == 4, 'dead.yml ended with exit status %d (4: a host unreachable)' % status)
    for i in range(1, sites + 1):
        host = 'site%d' % i
        if i == 3:
            check(stats.get(host, {}).get('unreachable') == 1, 'site3 recap %s' % stats.get(host, {}))
            continue
        check(stats.get(host, {}).get('unreachable') == 0 and stats.get(host, {}).get('failures') == 0, '%s recap %s' % (host, stats.get(host, {})))
        changes = tasks.get('Journal after', {}).get(host, {}).get('changes', [])
        check(len(changes) > 0 and all(c['mac'] in macs(i) for c in changes),
              '%s: journal after %s' % (host, [c.get('mac') for c in changes]))


{'main': check_main, 'firmware': check_firmware, 'dead': check_dead}[stage]()
if failures:
    sys.exit('check_sites %s: %d check(s) failed' % (stage, len(failures)))
print('check_sites %s: passed' % stage, flush=True)
