"""Prints the ids of the end-to-end tests (module.Class.method), separated by ';'.

A module that cannot be imported is listed as unittest's stand-in for it, so that its
ctest entry fails with the import error instead of its tests going missing.
"""

import sys
import unittest


def ids(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from ids(item)
        else:
            yield item.id()


def main():
    folder = sys.argv[1]
    sys.path.insert(0, folder)
    suite = unittest.defaultTestLoader.discover(folder, pattern="*_test.py", top_level_dir=folder)
    print(";".join(ids(suite)))


if __name__ == "__main__":
    main()
