#!/usr/bin/env python3
"""Reads the heap sites ixo_sync_bookmark_bench writes with IXO_BENCH_HEAP and
prints the sites with the most live bytes at the landing's peak, after the
landing, the transient ones (live at that peak, gone after the landing) and
at the run's peak.
A site is its first own frames, past the allocator and the standard library.

    tools/heap_report.py HEAP BENCH.exe [--top N] [--frames N]
"""
import argparse
import collections
import re
import sys

from sample_report import symbolize

MB = 1048576.0


def is_library(name):
    """Whether a function is the allocator's or the standard library's."""
    head = name.replace('(anonymous namespace)', 'anon').split('(')[0]
    while True:  # template arguments out, innermost first
        stripped = re.sub(r'<[^<>]*>', '', head)
        if stripped == head:
            break
        head = stripped
    if head.endswith(('operator new', 'operator new[]')):
        return True
    last = head.split(' ')[-1]
    return last.startswith(('std::', '__gnu_cxx::', 'anon::Allocate', 'anon::NoteAllocation',
                            '__cxa', 'malloc'))


def short(name):
    """A function's name without its parameters, and a lambda's with its owner's."""
    name = name.replace('(anonymous namespace)', '{anon}').replace('operator()', 'operator{call}')
    out, depth = '', 0
    for c in name:
        if c == '(':
            depth += 1
        elif c == ')':
            depth -= 1
        elif depth == 0:
            out += c
    out = out.replace('{anon}', '(anonymous namespace)').replace('{call}', '()')
    return re.sub(r'\s*const$', '', out).strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('heap')
    parser.add_argument('exe')
    parser.add_argument('--top', type=int, default=40)
    parser.add_argument('--frames', type=int, default=4, help='own frames that name a site')
    parser.add_argument('--oneline', action='store_true', help='a site per line, frames by " < "')
    args = parser.parse_args()
    exe_name = args.exe.replace('\\', '/').split('/')[-1].lower()
    rows = []
    wanted = set()
    totals = {}
    for line in open(args.heap):
        if line.startswith('#'):
            words = line.split()
            totals = dict(zip(words[1::2], (int(w) for w in words[2::2])))
            continue
        parts = line.rstrip('\n').split('\t')
        frames = []
        for part in parts[6:]:
            if not part:
                continue
            if '!' not in part:
                frames.append((part, None))
                continue
            module, offset = part.split('!')
            frames.append((module.lower(), int(offset, 16)))
            if module.lower() == exe_name:
                wanted.add(int(offset, 16))
        rows.append(([int(p) for p in parts[:6]], frames))
    names = symbolize(args.exe, wanted)

    sites = collections.defaultdict(lambda: [0] * 6)
    for counts, frames in rows:
        own = []
        for module, offset in frames:
            if offset is None:
                own.append(module)
                continue
            name = names.get(offset, '?') if module == exe_name else module
            if module == exe_name and is_library(name):
                continue
            own.append(f'{short(name)[:120]}  [{module}!{offset:x}]')
        key = tuple(own[:args.frames]) or ('(no own frame)',)
        for i, c in enumerate(counts):
            sites[key][i] += c

    def show(title, value, column=0):
        print(title)
        ranked = sorted(sites.items(), key=lambda kv: -value(kv[1]))
        for key, counts in ranked[:args.top]:
            if value(counts) <= 0:
                break
            peak, peak_blocks, after, after_blocks = counts[column:column + 2] + counts[2:4]
            if args.oneline:
                frames = ' < '.join(f.split('  [')[0] + ' ' + f.split('!')[-1].rstrip(']')
                                    if '!' in f else f for f in key)
                print(f'  {peak / MB:6.1f} {after / MB:6.1f}  {frames}')
                continue
            print(f'  {peak / MB:8.1f} MB at peak ({peak_blocks} blocks)  {after / MB:8.1f} MB '
                  f'after ({after_blocks} blocks)')
            for frame in key:
                print(f'      {frame}')

    print(f'live at the landing\'s peak copy +{totals.get("peak", 0) / MB:.1f} MB, after the '
          f'landing +{totals.get("after", 0) / MB:.1f} MB, at the run\'s peak copy '
          f'+{totals.get("run", 0) / MB:.1f} MB (above the report\'s start)')
    show('by live bytes at the landing\'s peak (MB there, MB after the landing):', lambda c: c[0])
    show('by live bytes after the landing:', lambda c: c[2])
    show('transient (at the landing\'s peak, less after the landing):', lambda c: c[0] - c[2])
    if totals.get('run', 0) > totals.get('peak', 0):
        show('by live bytes at the run\'s peak (MB there, MB after the landing):',
             lambda c: c[4], column=4)
    return 0


if __name__ == '__main__':
    sys.exit(main())
