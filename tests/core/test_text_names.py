#!/usr/bin/env python3
"""The texts' names: the generator (cmake/generate_texts.py) on planted tables, each fault it must refuse naming
its line, and the program's sources, where code names the texts it shows instead of passing their numbers."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
GENERATOR = os.path.join(ROOT, 'cmake', 'generate_texts.py')

GOOD = '# number\tname\tPortuguese\tEnglish\n1\tSair\tSair\tExit\n7\tVersao\tVersão\tVersion\n'
CASES = [
    # name, table, expected exit status, text the error or the header must hold
    ('a good table', GOOD, 0, 'Versao = 7,'),
    ('comments and blank lines', '# a\n\n' + GOOD + '\n', 0, 'Sair = 1,'),
    ('the old three columns', GOOD + '8\tOutro\tOther\n', 1, ':4: 3 columns'),
    ('a name given twice', GOOD + '8\tSair\tSaia\tLeave\n', 1, ':4: name Sair already on line 2'),
    ('a number given twice', GOOD + '7\tOutraVersao\tVersão\tVersion\n', 1, ':4: number 7 already on line 3'),
    ('a name that is no identifier', GOOD + '8\tTela cheia\tTela cheia\tFull screen\n', 1, '"Tela cheia" is not a name'),
    ('a name in lower case', GOOD + '8\ttelaCheia\tTela cheia\tFull screen\n', 1, '"telaCheia" is not a name'),
    ('a number past three digits', GOOD + '1000\tMuito\tMuito\tMuch\n', 1, '"1000" is not a text number'),
    ('a text empty in a language', GOOD + '8\tVazio\tVazio\t\n', 1, 'text 8 is empty in a language'),
]


def generate(table):
    with tempfile.TemporaryDirectory() as tmp:
        source, header = os.path.join(tmp, 'texts.tsv'), os.path.join(tmp, 'Texto.h')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(table)
        run = subprocess.run([sys.executable, GENERATOR, source, header], capture_output=True, text=True)
        text = ''
        if os.path.exists(header):
            with open(header, encoding='utf-8') as f:
                text = f.read()
        return run.returncode, run.stderr, text


class Generator(unittest.TestCase):
    def test_cases(self):
        for name, table, status, expected in CASES:
            with self.subTest(name):
                code, errors, header = generate(table)
                self.assertEqual(code, status, errors)
                self.assertIn(expected, header if status == 0 else errors)
                if status != 0:
                    self.assertEqual(header, '', 'a refused table leaves no header')

    def test_program_table(self):
        with open(os.path.join(ROOT, 'resources', 'texts.tsv'), encoding='utf-8') as f:
            code, errors, header = generate(f.read())
        self.assertEqual(code, 0, errors)
        self.assertIn('    Sair = 2,\n', header)


# A number straight in the call, or as an arm of a choice inside it: ObterTexto(12), ObterTexto(a ? 12 : b).
BARE = re.compile(r'\bObterTexto\(\s*[0-9]|\bObterTexto\([^;]*?[?:]\s*[0-9]+\s*[:)]')
INTEGER = r'(?:(?:unsigned|signed|short|long|int|qint\d+|quint\d+|std::optional<int>)\b[\s*&]*)+'
# The text ObterTexto is given (its first argument; a second is the language) when it is no name of the table: its
# last identifier (c.texto, *o.texto, textos[i++]).
ARGUMENT = re.compile(r'\bObterTexto\(\s*(?!Texto::)([^(),]*?)\s*[,)]')
LAST_NAME = re.compile(r'(\w+)\s*(?:\[[^\]]*\]\s*)?$')
BINDING = re.compile(r'\[([\w\s,]+)\]\s*:\s*(\w+)')
PAIR = re.compile(r'std::pair<\s*([^<>,]+?)\s*,\s*([^<>]+?)\s*>>?\s*(?:const\s*)?(\w+)')
FUNCTION = re.compile(r'(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:->\s*[\w:<>]+\s*)?\{')
LAMBDA = re.compile(r'(?:auto\s+(\w+)\s*=\s*)?\[[^\[\]]*\]\s*\(([^()]*)\)\s*(?:mutable\s*)?\{')

# Calls that put a text on the screen, and the string literals in their arguments (not those of a call nested
# in them, such as a field's name read from a row).
SHOWN = re.compile(r'\b(setWindowTitle|setText|setToolTip|setStatusTip|setWhatsThis|setPlaceholderText|setTitle|'
                   r'setTitulo|setTabText|setHeaderData|setHeaderLabels|setHorizontalHeaderLabels|setItemText|'
                   r'setLabelText|addAction|addMenu|addItem|addItems|insertItem|messageBox|information|warning|'
                   r'critical|question|SolicitarTexto|QMessageBox|QMenu|QAction|QLabel|QPushButton|QCheckBox|'
                   r'QRadioButton|QGroupBox|QToolButton)\s*\(')
LITERAL_CALLS = ('QStringLiteral', 'QLatin1String', 'QLatin1StringView', 'QString::fromUtf8', 'QString::fromLatin1',
                 'QString', 'tr', 'arg')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
WORD = re.compile(r'[a-zà-ÿ]{2,}')
# Portuguese written in the code, such as a choice of language made by hand.
PORTUGUESE = re.compile(r'[ãõçáéíóúâêôàÃÕÇÁÉÍÓÚÂÊÔ]')
# A comment or a string literal: comments are dropped before looking for Portuguese in literals.
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"', re.S)
# Fixed texts, the same in every language: the titles of popup menus, which a popup never shows, and the words of
# the last-resort error box, which must not depend on the text table.
FIXED = {'Context Menu', 'Menu', 'Error in: ', 'Project: ', 'Module: ', 'Number: ', 'Description: '}
# The control libraries below the program's text table (their own English texts) and the platform layer.
OUTSIDE_TABLE = ('pivot/', 'pivotgrid/', 'pivotcontrol/', 'platform/', 'charts/chartcontrol/')


# Calls that hand Qt a tooltip, which it reads as rich text whenever the text looks like markup, and the index of
# the text among their arguments (None for the last).
TIP_CALLS = re.compile(r'(?<![\w:])(setToolTip|setTabToolTip|setItemToolTip|setWhatsThis|QToolTip::showText|'
                       r'QWhatsThis::showText)\s*\(')
TIP_ARGUMENT = {'QToolTip::showText': 1, 'QWhatsThis::showText': 1}
# What a tooltip may be given: a text made plain by the one helper or a text of the table, each the whole
# argument; no text; or the tip a widget already holds.
WHOLE_CALL = re.compile(r'(?:(?:platform::)?ShownText::tip|modSistema::ObterTexto)\(')
PLAIN_TIP = re.compile(r'QString\(\)|QString\{\}|\{\}|[\w.>()-]+(?:\.|->)toolTip\(\)')
# Item roles a view shows as a tooltip, and the ways to hand Qt rich text or to let it guess.
TIP_ROLES = re.compile(r'\bQt::(?:ToolTipRole|WhatsThisRole)\b')
RICH = re.compile(r'\bQt::(?:RichText|AutoText|MarkdownText)\b|(?:\.|->)(?:setHtml|insertHtml|setMarkdown)\s*\(')


def arguments_of(text):
    """The top-level arguments of a call's argument text."""
    found, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i = LITERAL.match(text, i).end()
            continue
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0:
            found.append(text[start:i].strip())
            start = i + 1
        i += 1
    found.append(text[start:].strip())
    return found


def plain_tip(argument):
    call = WHOLE_CALL.match(argument)
    if call:
        return closing(argument, call.end()) == len(argument)
    return PLAIN_TIP.fullmatch(argument) is not None


def without_comments(text):
    """The text with its comments blanked, string literals and line numbers kept."""
    return COMMENT_OR_LITERAL.sub(lambda m: m.group(0) if m.group(0).startswith('"') else
                                  re.sub(r'[^\n]', ' ', m.group(0)), text)


def scan_tips(path, text):
    """The places that hand Qt a tooltip not made plain, or rich text."""
    found = []
    code = without_comments(text)
    for m in TIP_CALLS.finditer(code):
        arguments = arguments_of(code[m.end():closing(code, m.end()) - 1])
        index = TIP_ARGUMENT.get(m.group(1), len(arguments) - 1)
        argument = arguments[index] if index < len(arguments) else ''
        if not plain_tip(argument):
            found.append(f'{path}:{line_of(code, m.start())}: a tooltip not made plain: {m.group(1)}({argument})')
    for m in TIP_ROLES.finditer(code):
        statement = code[code.rfind(';', 0, m.start()) + 1:code.find(';', m.end())]
        if 'ShownText::tip(' not in statement:
            found.append(f'{path}:{line_of(code, m.start())}: a tooltip not made plain: {m.group(0)}')
    for m in RICH.finditer(code):
        found.append(f'{path}:{line_of(code, m.start())}: a text read as rich text: {m.group(0).strip()}')
    return found


def line_of(text, position):
    return text.count('\n', 0, position) + 1


def closing(text, start):
    """The index just past the parenthesis that closes the one before start, skipping string literals."""
    depth, i = 1, start
    while i < len(text) and depth:
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == '\\' else 1
        elif c == "'" and text[i + 1:i + 2] == '\\':
            i += 3
        elif c == "'" and text[i + 2:i + 3] == "'":
            i += 2
        elif c == '(':
            depth += 1
        elif c == ')':
            depth -= 1
        i += 1
    return i


def top_level_literals(arguments):
    """The string literals of a call's arguments, outside any call nested in them but for the literal makers."""
    found, i = [], 0
    while i < len(arguments):
        c = arguments[i]
        if c == '"':
            m = LITERAL.match(arguments, i)
            found.append(m.group(1))
            i = m.end()
        elif c == '(':
            before = re.search(r'([\w:]+)\s*$', arguments[:i])
            end = closing(arguments, i + 1)
            if before and before.group(1).split('::')[-1] in {n.split('::')[-1] for n in LITERAL_CALLS}:
                found += top_level_literals(arguments[i + 1:end - 1])
            i = end
        else:
            i += 1
    return found


def integer_declared(text, name):
    return re.search(INTEGER + r'\s*' + re.escape(name) + r'\b\s*(?:\[|[;=,){])', text) is not None


def bound_integer(text, name):
    """Whether name is bound by a structured binding from a table of pairs whose element there is an integer."""
    for binding in BINDING.finditer(text):
        names = [n.strip() for n in binding.group(1).split(',')]
        if name not in names:
            continue
        for pair in PAIR.finditer(text):
            kinds = [pair.group(1), pair.group(2)]
            if pair.group(3) == binding.group(2) and names.index(name) < 2 \
                    and re.fullmatch(INTEGER, kinds[names.index(name)] + ' '):
                return True
    return False


def scan(path, text):
    """The places in one source file where a text goes by number or a shown word is written in the code."""
    found = []

    def report(position, kind, what):
        found.append(f'{path}:{line_of(text, position)}: {kind}: {what}')

    for m in BARE.finditer(text):
        report(m.start(), 'a text number in the call', m.group(0))
    # Helpers taking a text number: an integer parameter that reaches ObterTexto; and the calls that give them one.
    helpers, parameters = set(), set()
    braces = text.replace('{', '(').replace('}', ')')
    for pattern in (FUNCTION, LAMBDA):
        for m in pattern.finditer(text):
            body = text[m.end():closing(braces, m.end())]
            for parameter in m.group(2).split(','):
                declared = re.fullmatch(r'\s*(?:const\s+)?' + INTEGER + r'\s*(\w+)\s*(?:=\s*\w+\s*)?', parameter)
                if declared and re.search(r'\bObterTexto\(\s*\*?\s*' + declared.group(1) + r'\s*\)', body):
                    report(m.start(), 'a helper that takes a text number', m.group(0).strip())
                    parameters.add(declared.group(1))
                    if m.group(1):
                        helpers.add(m.group(1))
    # Caption tables and variables holding text numbers: what ObterTexto is given is declared as an integer.
    for m in ARGUMENT.finditer(text):
        argument = m.group(1).strip()
        last = LAST_NAME.search(argument)
        if not last or last.group(1) in parameters or re.fullmatch(INTEGER + r'\s*\w+', argument):
            continue
        if integer_declared(text, last.group(1)) or bound_integer(text, last.group(1)):
            report(m.start(), 'a text held as a number', m.group(0))
    for helper in helpers:
        for m in re.finditer(r'(?<![\w:.>])' + helper + r'\s*\(([^;{}]*?\b[0-9]{1,3}\b[^;{}]*?)\)\s*;', text):
            report(m.start(), 'a text number given to a helper', m.group(0))
    if not path.replace(os.sep, '/').startswith(tuple('src/' + folder for folder in OUTSIDE_TABLE)):
        for m in SHOWN.finditer(text):
            for literal in top_level_literals(text[m.end():closing(text, m.end()) - 1]):
                if WORD.search(literal) and literal not in FIXED:
                    report(m.start(), 'a shown text written in the code', f'{m.group(1)}("{literal}")')
        for m in COMMENT_OR_LITERAL.finditer(text):
            if m.group(0).startswith('"') and PORTUGUESE.search(m.group(0)):
                report(m.start(), 'a Portuguese text written in the code', m.group(0))
    return found + scan_tips(path, text)


def scan_tree(folder):
    found = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(root, name)
                with open(path, encoding='utf-8') as f:
                    found += scan(os.path.relpath(path, ROOT), f.read())
    return found


PLANTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'text_names_planted')
# Each planted file, and every kind of finding it must give.
PLANTED_CASES = [
    ('number_in_call.cpp.planted', {'a text number in the call': 2}),
    ('helper_takes_number.cpp.planted', {'a helper that takes a text number': 1, 'a text number given to a helper': 1}),
    ('caption_table.cpp.planted', {'a text held as a number': 3}),
    ('literal_text.cpp.planted', {'a shown text written in the code': 6, 'a Portuguese text written in the code': 1,
                                  'a tooltip not made plain': 1}),
    ('tooltip_markup.cpp.planted', {'a tooltip not made plain': 6, 'a text read as rich text': 3}),
    ('clean.cpp.planted', {}),
]


class Sources(unittest.TestCase):
    def test_planted_faults_are_found(self):
        for name, expected in PLANTED_CASES:
            with self.subTest(name):
                with open(os.path.join(PLANTED, name), encoding='utf-8') as f:
                    found = scan('src/shell/' + name, f.read())
                kinds = {}
                for finding in found:
                    kind = finding.split(': ')[1]
                    kinds[kind] = kinds.get(kind, 0) + 1
                self.assertEqual(kinds, expected, '\n'.join(found))

    def test_texts_are_named_in_the_program(self):
        self.assertEqual(scan_tree(os.path.join(ROOT, 'src')), [],
                         'texts passed by number or written in the code instead of named (Texto::...), or tooltips '
                         'not made plain (platform::ShownText::tip)')


if __name__ == '__main__':
    unittest.main()
