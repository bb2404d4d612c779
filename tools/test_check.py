#!/usr/bin/env python3
"""The layers check on a small tree of its own: a clean tree passes, and each kind of breach
is caught and named."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check  # noqa: E402

LAYERS = """# test tree
platform/core
platform/net     platform/core
game             platform/core
"""

CLEAN = {
    "src/platform/core/Log.h": "#pragma once\nnamespace wf::log {\nvoid info();\n}\n",
    "src/platform/core/detail/Ring.h": "#pragma once\nnamespace wf::detail {\nstruct Ring;\n}\n",
    "src/platform/core/Log.cpp": '#include "platform/core/Log.h"\n'
                                 '#include "platform/core/detail/Ring.h"\n'
                                 "#include <vector>\nnamespace wf::log {\nvoid info() {}\n}\n",
    "src/platform/net/Http.cpp": "#include <curl/curl.h>\n"
                                 '#include "platform/core/Log.h"\n'
                                 "struct CURLM;\nnamespace wf::net {\nint get() { return 0; }\n}\n",
    "src/game/Run.cpp": '#include "platform/core/Log.h"\n#include <string>\n'
                        'namespace wf {\nconst char* kName = "{ not code }";  // }\n}\n',
}


class LayersCheck(unittest.TestCase):
    def run_on(self, changes, layers=LAYERS):
        files = dict(CLEAN)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "tools"))
            with open(os.path.join(root, "tools", "layers.txt"), "w") as f:
                f.write(layers)
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            saved = check.ROOT, check.SRC
            check.ROOT, check.SRC = root, os.path.join(root, "src")
            try:
                return check.check_layers()
            finally:
                check.ROOT, check.SRC = saved

    def test_a_clean_tree_passes(self):
        self.assertEqual(self.run_on({}), [])

    def test_each_breach_is_named(self):
        cases = [
            ("a module it may not use",
             {"src/game/Net.cpp": '#include "platform/net/Http.cpp"\nnamespace wf {}\n'},
             "src/game/Net.cpp:1: game may not include platform/net/Http.cpp"),
            ("a third-party header above the platform",
             {"src/game/Json.cpp": "#include <nlohmann/json.hpp>\nnamespace wf {}\n"},
             "src/game/Json.cpp:1: game includes <nlohmann/json.hpp>"),
            ("another module's inner header",
             {"src/game/Inner.cpp": '#include "platform/core/detail/Ring.h"\nnamespace wf {}\n'},
             "an inner header of platform/core"),
            ("code at global scope",
             {"src/game/Global.h": "#pragma once\nclass Loose {};\n"},
             "src/game/Global.h:2: code outside namespace wf"),
            ("a forward declaration at global scope above the platform",
             {"src/game/Fwd.h": "#pragma once\nstruct SDL_Window;\nnamespace wf {}\n"},
             "src/game/Fwd.h:2: code outside namespace wf"),
            ("a folder in no module",
             {"src/stray/X.cpp": "namespace wf {}\n"},
             "src/stray/X.cpp: in no module"),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                faults = self.run_on(change)
                self.assertTrue(any(expected in f for f in faults), faults)

    def test_a_module_may_use_only_modules_above_it(self):
        faults = self.run_on({}, LAYERS.replace("platform/net     platform/core",
                                                "platform/net     game"))
        self.assertTrue(any("platform/net uses game, which is not above it" in f
                            for f in faults), faults)


if __name__ == "__main__":
    unittest.main()
