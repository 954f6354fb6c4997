#!/usr/bin/env python3
"""Prints, for each failed ctest entry of a run, the lines that say why.

CI shows only the end of a run's output, and a failed area's own output is
far above it; this puts the failed tests, their failure messages and any
hang or abort report at the very end. Usage: test_failures.py BUILD_DIR...
"""
import os
import re
import sys

KEEP_PER_ENTRY = 40
WIDTH = 240
REASON = re.compile(r'\[  FAILED  \]|: Failure$|HUNG|terminate called|what\(\):|'
                    r'Exception|Timeout|timed out|Segmentation|wine: Unhandled')


def sections(log):
    name, lines, result, body = None, [], None, False
    for line in log:
        line = line.rstrip('\n')
        m = re.match(r'\d+/\d+ Testing: (.+)$', line)
        if m:
            name, lines, result, body = m.group(1), [], None, False
            continue
        if name is None:
            continue
        if line == 'Output:':
            body = True
            continue
        if line == '<end of output>':
            body = False
            continue
        if line.startswith('Test Passed.') or line.startswith('Test Failed.') or \
                re.match(r'Test (Failed|Timeout|Exception|Not Run)', line):
            result = line
        m = re.match(r'"(.+)" end time:', line)
        if m and m.group(1) == name:
            yield name, lines, result
            name = None
            continue
        if body and not line.startswith('-' * 58):
            lines.append(line)


def reasons(lines):
    picked = []
    for i, line in enumerate(lines):
        if not REASON.search(line) or line.startswith(('[ RUN      ]', '[       OK ]')):
            continue
        picked.append(line)
        if line.endswith(': Failure'):
            picked.extend(lines[i + 1:i + 5])
        elif 'HUNG' in line:
            # What it waited for and the windows on screen, indented below.
            for follow in lines[i + 1:i + 8]:
                if not follow.startswith(' '):
                    break
                picked.append(follow)
    seen, out = set(), []
    for line in picked:
        if line in seen:
            continue
        seen.add(line)
        out.append(line[:WIDTH])
    return out


def main(dirs):
    for build in dirs:
        path = os.path.join(build, 'Testing', 'Temporary', 'LastTest.log')
        if not os.path.exists(path):
            continue
        with open(path, encoding='utf-8', errors='replace') as log:
            for name, lines, result in sections(log):
                if result is None or result.startswith('Test Passed.'):
                    continue
                print(f'[test] {os.path.basename(build)} {name}: {result}')
                found = reasons(lines)
                if not found:
                    found = [line[:WIDTH] for line in lines[-10:]]
                for line in found[:KEEP_PER_ENTRY]:
                    print(f'    {line}')
                if len(found) > KEEP_PER_ENTRY:
                    print(f'    ... {len(found) - KEEP_PER_ENTRY} more')


if __name__ == '__main__':
    main(sys.argv[1:])
