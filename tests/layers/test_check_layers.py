#!/usr/bin/env python3
"""The include-graph check (scripts/check_layers.py) on small planted trees: a clean tree passes, and each
fault it must find makes it fail with a message that names the includes behind it."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_layers.py')

# Four layers: low (no windows), reader (no windows, in two parts that its registry joins by including their files,
# whose names only the parts and its registry write), mid and high (windows); high links mid, mid links low and
# reader, reader links low.
LAYERS = '''layer low dirs=low uses=
layer reader dirs=reader uses=low joins=reader/Registry.cpp names=alpha,beta.x registry=reader/Registry.cpp,reader/Plan.h
windows mid dirs=mid uses=low,reader
windows high dirs=high uses=mid
'''
CLEAN = {
    'low/Base.h': '#pragma once\n',
    'low/Base.cpp': '#include "low/Base.h"\n',
    # Classes of a lower layer may know each other.
    'low/Other.h': '#pragma once\n',
    'low/Other.cpp': '#include "low/Other.h"\n#include "low/Base.h"\n',
    'low/Peer.cpp': '#include "low/Other.h"\n',
    'mid/IHost.h': '#pragma once\n#include "low/Base.h"\n',
    'mid/Controller.h': '#pragma once\n#include "mid/IHost.h"\n',
    'mid/Controller.cpp': '#include "mid/Controller.h"\n',
    'high/frmJanela.h': '#pragma once\n#include "mid/IHost.h"\n',
    'high/frmJanela.cpp': '#include "high/frmJanela.h"\n#include "mid/Controller.h"\n#include "low/Base.h"\n',
    # Each part of the reader includes its own files and what the reader shares; the registry joins them, and the
    # layers above use what the reader shares.
    'reader/Shared.h': '#pragma once\n#include "low/Base.h"\n',
    'reader/one/One.h': '#pragma once\n#include "reader/Shared.h"\n',
    'reader/one/One.cpp': '#include "reader/one/One.h"\n',
    'reader/two/Two.h': '#pragma once\n#include "reader/Shared.h"\n',
    'reader/Registry.cpp': '#include "reader/Shared.h"\n#include "reader/one/One.h"\n#include "reader/two/Two.h"\n'
                           'const char* name = "Alpha";\n',
    'mid/Source.cpp': '#include "reader/Shared.h"\n',
    # The names: in a part, in the registry, in comments, and in a layer that does not link the reader.
    'reader/one/One.cpp': '#include "reader/one/One.h"\nconst char* provider = "ALPHA"; // alpha\n',
    'reader/Plan.h': '#pragma once\nenum class Kind { Alpha, Beta };\n',
    'low/Base.h': '#pragma once\n// Alpha and beta.x are no words of low: it links no reader.\nconst char* word = "alpha";\n',
    'mid/Controller.h': '#pragma once\n#include "mid/IHost.h"\n/* the alpha provider\n   and beta.x */\nint count = 1\'000;\n',
}

CASES = [
    # name, layers, files changed or added over CLEAN, expected exit status, texts the output must hold
    ('clean tree', LAYERS, {}, 0, ['no include against the layers']),
    ('upward include', LAYERS, {'low/Base.cpp': '#include "low/Base.h"\n#include "high/frmJanela.h"\n'}, 1,
     ['low/Base.cpp:2: includes high/frmJanela.h, against the layers: low (low) does not link high (high)']),
    ('include past a layer it does not link', LAYERS.replace('uses=mid', 'uses='), {}, 1,
     ['high/frmJanela.cpp:2: includes mid/Controller.h, against the layers']),
    ('loop between folders the links allow', LAYERS.replace('dirs=low uses=', 'dirs=low uses=high'),
     {'low/Base.cpp': '#include "low/Base.h"\n#include "high/frmJanela.h"\n'}, 1,
     ['loop between folders: high -> low (high/frmJanela.cpp:3 includes low/Base.h); '
      'low -> high (low/Base.cpp:2 includes high/frmJanela.h)']),
    ('include loop between windows', LAYERS, {'mid/Controller.cpp': '#include "mid/Controller.h"\n'
                                               '#include "high/frmJanela.h"\n'}, 1,
     ['against the layers',
      'include loop between windows: high/frmJanela -> mid/Controller -> high/frmJanela '
      '(high/frmJanela.cpp:2 includes mid/Controller.h; mid/Controller.cpp:2 includes high/frmJanela.h)']),
    ('include loop inside one window folder', LAYERS,
     {'high/DesignController.h': '#pragma once\n',
      'high/DesignController.cpp': '#include "high/DesignController.h"\n#include "high/frmJanela.h"\n',
      'high/frmJanela.cpp': '#include "high/frmJanela.h"\n#include "high/DesignController.h"\n'}, 1,
     ['include loop between windows: high/DesignController -> high/frmJanela -> high/DesignController']),
    ('include of no file', LAYERS, {'mid/Controller.cpp': '#include "mid/Controller.h"\n#include "mid/Gone.h"\n'},
     1, ['mid/Controller.cpp:2: includes "mid/Gone.h", which is no file of the tree']),
    ('folder without a target', LAYERS, {'extra/Solto.cpp': '#include "low/Base.h"\n'}, 1,
     ['extra/Solto.cpp: in no layer']),
    ('one part includes another', LAYERS, {'reader/one/One.cpp': '#include "reader/one/One.h"\n#include "reader/two/Two.h"\n'},
     1, ['reader/one/One.cpp:2: includes reader/two/Two.h, a file of reader/two: the parts of reader include no other '
         'part']),
    ('a shared file includes a part', LAYERS, {'reader/Shared.cpp': '#include "reader/Shared.h"\n#include "reader/one/One.h"\n'},
     1, ['reader/Shared.cpp:2: includes reader/one/One.h, a file of reader/one: only reader/Registry.cpp may join the '
         'parts of reader']),
    # A folder of the reader that its registry does not include would be code the parts share: a provider that the
    # registry does not know is refused, and so are the includes of another part from there.
    ('a folder the registry leaves out', LAYERS,
     {'reader/three/Three.h': '#pragma once\n#include "reader/one/One.h"\n'}, 1,
     ['reader/three: a folder of reader that reader/Registry.cpp does not join',
      'reader/three/Three.h:2: includes reader/one/One.h, a file of reader/one: only reader/Registry.cpp may join']),
    ('a registry that is not there', LAYERS.replace('joins=reader/Registry.cpp', 'joins=reader/Gone.cpp'), {}, 1,
     ['reader/Gone.cpp: joins the parts of reader, but is no file of the tree',
      'reader/one: a folder of reader that reader/Gone.cpp does not join']),
    ('another layer includes a part', LAYERS, {'mid/Source.cpp': '#include "reader/two/Two.h"\n'}, 1,
     ['mid/Source.cpp:1: includes reader/two/Two.h, a file of reader/two, which belongs to reader alone']),
    ('a layer above names a backend in a text', LAYERS,
     {'mid/Source.cpp': '#include "reader/Shared.h"\n// reading\nauto text = QStringLiteral("Provider=ALPHA;x=1");\n'}, 1,
     ['mid/Source.cpp:3: names "alpha", which only the parts and the registry of reader may name']),
    ('a layer above names a backend in an identifier', LAYERS,
     {'high/frmJanela.cpp': '#include "high/frmJanela.h"\n#include "mid/Controller.h"\n#include "low/Base.h"\n'
                            'bool isBeta_X = kind == Kind::Beta.x;\n'}, 1,
     ['high/frmJanela.cpp:4: names "beta.x", which only the parts and the registry of reader may name']),
    ('a shared file of the reader names a backend', LAYERS,
     {'reader/Shared.h': '#pragma once\n#include "low/Base.h"\nconst char* fallback = R"(alpha)";\n'}, 1,
     ['reader/Shared.h:3: names "alpha"']),
]


def run_checker(layers, files):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, 'src')
        for path, text in files.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        layers_file = os.path.join(root, 'layers.txt')
        with open(layers_file, 'w', encoding='utf-8') as f:
            f.write(layers)
        done = subprocess.run([sys.executable, CHECKER, layers_file, src], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_planted_trees(self):
        for name, layers, changes, status, texts in CASES:
            with self.subTest(name):
                code, output = run_checker(layers, {**CLEAN, **changes})
                print(f'--- {name}\n{output}', end='')
                self.assertEqual(code, status, output)
                for text in texts:
                    self.assertIn(text, output)


if __name__ == '__main__':
    unittest.main()
