#!/usr/bin/env python3
"""Reads the include graph of a source tree and checks it against its layers.

usage: check_layers.py LAYERS SRC

LAYERS is the file the build writes (build/layers.txt): one line per target,
    <layer|windows> <target> dirs=<folder>,... uses=<target>,... [joins=<file>,...] [names=<word>,... registry=<file>,...]
naming the folders of SRC the target compiles and the targets of ours it links, the files of the target that join
its parts (the source readers' registry), and the words that only its parts and its registry files may write (the
databases' and their drivers' names). The parts of a target are kept apart (the source readers' providers): they are
the folders one level below the target's whose files its joining files include, so that the registry's includes
name the providers' folders. A file belongs to the target whose folder holds it most closely. Six faults are
reported, each with the includes or the line that make it:
  - an include against the layers: a file includes a header of a target its own target does not link, directly
    or through the targets it links;
  - an include across parts: a file of a part includes a file of another part of its target, a file of the
    target outside its parts includes one of a part without being one of the files that join them, or a file of
    another target includes one of a part;
  - a folder left out of the parts: a folder below a target with joining files that those files do not join (a
    provider the registry does not know would count as code its parts share);
  - a loop between folders: targets whose files include each other, whatever their links say;
  - an include loop between windows: in the targets marked "windows" (the windows and their controllers), a class
    (a header with its source) that reaches itself again through the includes of the classes it includes;
  - a name outside its parts: a file of a target with names, outside its parts and registry files, or a file of a
    target that links it, whose code (an identifier or a text, without the case counting; comments and includes do
    not count) holds one of its names.
Every quoted include must name a file of SRC, from SRC or from the including file's folder. Exit status 1 when
anything is reported, 0 otherwise.
"""

import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Files the build generates beside the sources, which are no part of the graph.
GENERATED = re.compile(r'(^|/)(moc_|ui_|qrc_)[^/]*$|\.moc$')


class Layer:
    def __init__(self, name, windows, dirs, uses, joins=(), names=(), registry=()):
        self.name = name
        self.windows = windows
        self.dirs = dirs
        self.uses = uses
        self.parts = []  # from the includes of the joining files (join_parts)
        self.joins = set(joins)
        self.names = [n.lower() for n in names]
        self.registry = set(registry)

    def part_of(self, path):
        """The part of this target that holds the file, or None."""
        for part in self.parts:
            if path.startswith(part + '/'):
                return part
        return None

    def folder_below(self, path):
        """The folder one level below this target's that holds the file, or None."""
        for d in self.dirs:
            rest = path[len(d) + 1:] if path.startswith(d + '/') else ''
            if '/' in rest:
                return d + '/' + rest.split('/')[0]
        return None

    def label(self):
        return self.dirs[0] if self.dirs else self.name


def read_layers(path):
    layers = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            fields = dict(w.split('=', 1) for w in words[2:] if '=' in w)
            if words[0] not in ('layer', 'windows') or len(words) < 2:
                raise SystemExit(f'{path}:{number}: not a layer line: {line.strip()}')
            split = lambda text: [x for x in text.split(',') if x]
            layers[words[1]] = Layer(words[1], words[0] == 'windows', split(fields.get('dirs', '')),
                                     split(fields.get('uses', '')), split(fields.get('joins', '')),
                                     split(fields.get('names', '')), split(fields.get('registry', '')))
    return layers


def closure(layers):
    """Every target each target may include from: itself and what it links, directly or not."""
    reach = {}
    for name in layers:
        seen, todo = {name}, [name]
        while todo:
            for used in layers[todo.pop()].uses:
                if used in layers and used not in seen:
                    seen.add(used)
                    todo.append(used)
        reach[name] = seen
    return reach


def layer_of(path, layers):
    """The target whose folder holds the file most closely, or None."""
    best, depth = None, -1
    for layer in layers.values():
        for d in layer.dirs:
            if (path == d or path.startswith(d + '/')) and len(d) > depth:
                best, depth = layer.name, len(d)
    return best


def code_lines(text):
    """The lines of a C++ source without its comments and its include lines: what its code writes, texts included."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            # A comment keeps its line breaks, so that lines keep their numbers.
            out.append('\n' * text.count('\n', i, n if end < 0 else end))
            i = n if end < 0 else end + 2
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i)
            delimiter = text[i + 2:open_paren]
            end = text.find(')' + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append(text[i:end])
            i = end
        elif text[i] == '"' or (text[i] == "'" and not (i > 0 and text[i - 1].isalnum())):
            quote, j = text[i], i + 1
            while j < n and text[j] != quote and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return ['' if INCLUDE.match(line) else line for line in ''.join(out).split('\n')]


def read_tree(src):
    """{file: [(line number, included file or None, text)]} for every .h and .cpp below src, and
    {file: [code line]}."""
    files, code = {}, {}
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, '/')
            with open(full, encoding='utf-8', errors='replace') as f:
                text = f.read()
            code[rel] = code_lines(text)
            includes = []
            for number, line in enumerate(text.split('\n'), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = None
                for base in ('', os.path.dirname(rel)):
                    candidate = os.path.normpath(os.path.join(base, m.group(1))).replace(os.sep, '/')
                    if os.path.isfile(os.path.join(src, candidate)):
                        target = candidate
                        break
                includes.append((number, target, m.group(1)))
            files[rel] = includes
    return files, code


def unit(path):
    """A class: its header and its source together."""
    return os.path.splitext(path)[0]


def strongly_connected(graph):
    """The components of more than one node of a directed graph {node: {node}} (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def cycle_in(component, graph):
    """One shortest loop from the first node of a strongly connected component back to it."""
    members = set(component)
    start = component[0]
    parent = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(graph.get(node, ())):
            if child == start:
                path = [node]
                while parent[path[-1]] is not None:
                    path.append(parent[path[-1]])
                return list(reversed(path)) + [start]
            if child in members and child not in parent:
                parent[child] = node
                queue.append(child)
    raise AssertionError('a strongly connected component without a loop')


def join_parts(layers, files):
    """Gives each target with joining files its parts, the folders below its own whose files those include, and
    reports its joining files that are no files of the tree and its folders that they do not join."""
    problems = []
    for name in sorted(layers):
        layer = layers[name]
        if not layer.joins:
            continue
        parts = set()
        for join in sorted(layer.joins):
            if join not in files:
                problems.append(f'{join}: joins the parts of {layer.label()}, but is no file of the tree')
            for _, target, _ in files.get(join, []):
                folder = layer.folder_below(target) if target else None
                if folder:
                    parts.add(folder)
        layer.parts = sorted(parts)
        left_out = sorted({layer.folder_below(path) for path in files if layer.folder_below(path)
                           and layer_of(path, layers) == name} - parts)
        for folder in left_out:
            problems.append(f'{folder}: a folder of {layer.label()} that {", ".join(sorted(layer.joins))} does not '
                            f'join: a part is a folder its joining files include, and what the parts share lies in '
                            f'{layer.label()} itself')
    return problems


def across_parts(path, own, target, other, layers):
    """Why an include of a file of another part is refused, or None."""
    part = layers[other].part_of(target)
    if part is None:
        return None
    name = layers[other].label()
    if own != other:
        return f'a file of {part}, which belongs to {name} alone: use what {name} shares'
    mine = layers[own].part_of(path)
    if mine is None and path not in layers[own].joins:
        return f'a file of {part}: only {", ".join(sorted(layers[own].joins)) or "no file"} may join the parts of {name}'
    if mine is not None and mine != part:
        return f'a file of {part}: the parts of {name} include no other part, only what {name} shares'
    return None


def names_outside(path, own, lines, layers, reach):
    """The lines of a file that write a name that only the parts and registry files of a target may write."""
    problems = []
    for owner in sorted(layers):
        layer = layers[owner]
        if not layer.names or owner not in reach[own]:
            continue
        if owner == own and (layer.part_of(path) is not None or path in layer.registry):
            continue
        for number, line in enumerate(lines, 1):
            lower = line.lower()
            found = next((name for name in layer.names if name in lower), None)
            if found:
                problems.append(f'{path}:{number}: names "{found}", which only the parts and the registry of '
                                f'{layer.label()} may name')
    return problems


def check(layers, files, code=None):
    problems = join_parts(layers, files)
    reach = closure(layers)
    where = {path: layer_of(path, layers) for path in files}
    for path in sorted(files):
        if where[path] is None:
            problems.append(f'{path}: in no layer: give its folder a target of its own')

    folder_graph = defaultdict(set)
    folder_edges = defaultdict(list)  # (from, to) -> includes that make the edge
    unit_graph = defaultdict(set)
    unit_edges = defaultdict(list)
    for path in sorted(files):
        own = where[path]
        for number, target, text in files[path]:
            if target is None:
                if not GENERATED.search(text):
                    problems.append(f'{path}:{number}: includes "{text}", which is no file of the tree')
                continue
            other = where.get(target)
            if own is None or other is None:
                continue
            problem = across_parts(path, own, target, other, layers)
            if problem:
                problems.append(f'{path}:{number}: includes {target}, {problem}')
            if other != own:
                folder_graph[own].add(other)
                folder_edges[(own, other)].append(f'{path}:{number} includes {target}')
                if other not in reach[own]:
                    problems.append(
                        f'{path}:{number}: includes {target}, against the layers: '
                        f'{layers[own].label()} ({own}) does not link {layers[other].label()} ({other})')
            if layers[own].windows and layers[other].windows and unit(path) != unit(target):
                unit_graph[unit(path)].add(unit(target))
                unit_edges[(unit(path), unit(target))].append(f'{path}:{number} includes {target}')

    for path in sorted(code or {}):
        if where.get(path) is not None:
            problems.extend(names_outside(path, where[path], code[path], layers, reach))

    for component in strongly_connected(folder_graph):
        loop = cycle_in(component, folder_graph)
        steps = [f'{layers[a].label()} -> {layers[b].label()} ({folder_edges[(a, b)][0]})'
                 for a, b in zip(loop, loop[1:])]
        problems.append('loop between folders: ' + '; '.join(steps))
    for component in strongly_connected(unit_graph):
        loop = cycle_in(component, unit_graph)
        steps = [unit_edges[(a, b)][0] for a, b in zip(loop, loop[1:])]
        problems.append('include loop between windows: ' + ' -> '.join(loop) + ' (' + '; '.join(steps) + ')')
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split('\n\n')[1], file=sys.stderr)
        return 2
    layers = read_layers(argv[1])
    files, code = read_tree(argv[2])
    problems = check(layers, files, code)
    for problem in problems:
        print(problem)
    includes = sum(len(v) for v in files.values())
    if problems:
        print(f'check_layers: {len(problems)} problem(s) in {len(files)} files')
        return 1
    print(f'check_layers: {len(files)} files, {includes} includes, {len(layers)} layers: '
          'no include against the layers or across parts, no folder left out of the parts, no loop between folders, '
          'no include loop between windows, no name outside its parts')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
