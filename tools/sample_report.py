#!/usr/bin/env python3
"""Reads the samples ixo_sync_bookmark_bench writes with IXO_BENCH_SAMPLES and
prints, per step or for all, the functions by samples of their own (self) and
by samples with them anywhere on the stack (total).

    tools/sample_report.py SAMPLES BENCH.exe [--step NAME] [--top N] [--callers FUNC]
"""
import argparse
import bisect
import collections
import subprocess
import sys


def symbolize(exe, offsets):
    """Function names of module offsets of the exe, from its symbol table."""
    out = subprocess.run(['x86_64-w64-mingw32-objdump', '-p', exe], capture_output=True,
                         text=True).stdout
    base = 0x140000000
    for line in out.splitlines():
        if line.startswith('ImageBase'):
            base = int(line.split()[1], 16)
    symbols = []
    nm = subprocess.run(['x86_64-w64-mingw32-nm', '-C', '--defined-only', exe],
                        capture_output=True, text=True).stdout
    for line in nm.splitlines():
        parts = line.split(' ', 2)
        if len(parts) == 3 and parts[1] in 'tT':
            symbols.append((int(parts[0], 16) - base, parts[2]))
    symbols.sort()
    starts = [s for s, _ in symbols]
    names = {}
    for off in offsets:
        i = bisect.bisect_right(starts, off) - 1
        names[off] = symbols[i][1] if i >= 0 else '?'
    return names


def show(title, counts, total, top):
    print(title)
    for n, c in counts.most_common(top):
        print(f'  {100.0 * c / max(total, 1):5.1f}%  {n[:200]}')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('samples')
    parser.add_argument('exe')
    parser.add_argument('--step', help='samples of a step: PART:STEP or a prefix of it (0: first '
                        'landing, 1: idle rounds, 2: 1%% changed here, 3: 1%% changed there)')
    parser.add_argument('--top', type=int, default=40)
    parser.add_argument('--callers')
    parser.add_argument('--inside', help='samples with FUNC (a name prefix) on the stack, by '
                        'what FUNC called')
    args = parser.parse_args()
    exe_name = args.exe.replace('\\', '/').split('/')[-1].lower()
    stacks = []
    wanted = set()
    for line in open(args.samples):
        parts = line.rstrip('\n').split('\t')
        if args.step and not parts[0].startswith(args.step):
            continue
        frames = []
        for part in parts[1:]:
            module, offset = part.split('!')
            frames.append((module.lower(), int(offset, 16)))
            if module.lower() == exe_name:
                wanted.add(int(offset, 16))
        stacks.append((parts[0], frames))
    names = symbolize(args.exe, wanted)

    def name(frame):
        module, offset = frame
        return names.get(offset, '?') if module == exe_name else module

    self_count = collections.Counter()
    total_count = collections.Counter()
    callers = collections.Counter()
    steps = collections.Counter()
    for step, frames in stacks:
        steps[step] += 1
        named = [name(f) for f in frames]
        if named:
            self_count[named[0]] += 1
        for n in set(named):
            total_count[n] += 1
        if args.callers:
            for i, n in enumerate(named):
                if n == args.callers and i + 1 < len(named):
                    callers[named[i + 1]] += 1
                    break
    if args.inside:
        callees = collections.Counter()
        leaf_own = collections.Counter()
        inside = 0
        for step, frames in stacks:
            named = [name(f) for f in frames]
            hits = [i for i, n in enumerate(named) if n.startswith(args.inside)]
            if not hits:
                continue
            inside += 1
            # The outermost occurrence; the frame just below it is its callee.
            i = hits[-1]
            callees[named[i - 1] if i > 0 else '(itself)'] += 1
            own = next((n for n in named if n.endswith('.dll') is False and
                        not n.startswith(('(anonymous namespace)::Allocate',
                                          '(anonymous namespace)::Release', 'operator new',
                                          'operator delete'))), '?')
            leaf_own[own] += 1
        print(f'{inside} samples inside {args.inside} ({100.0 * inside / max(len(stacks), 1):.1f}%)')
        show('by callee:', callees, inside, args.top)
        show('by innermost own function:', leaf_own, inside, args.top)
        return 0
    count = len(stacks) or 1
    print(f'{len(stacks)} samples')
    for step, n in steps.most_common():
        print(f'  step {step}: {n}')
    show('self:', self_count, count, args.top)
    show('total:', total_count, count, args.top)
    if args.callers:
        show(f'callers of {args.callers}:', callers, count, args.top)


if __name__ == '__main__':
    sys.exit(main())
