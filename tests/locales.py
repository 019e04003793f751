"""Locales for the tests: the ones the system lacks built with localedef, and the
character set each one names as the C library reports it.

    locale = TestLocale("de_DE.ISO-8859-1")
    problem = locale.prepare()      # None, or one line that says what to install
    locale.apply(environment)       # LC_ALL (and LOCPATH) of a program's environment
    locale.codec                    # "iso8859-1": Python's codec for its character set
    locale.clean_up()

Besides real names it takes "unset" (no LANG and no LC_ variable at all) and "missing"
(a name that no system has, which the C library takes as C).
"""

import codecs
import os
import re
import shutil
import subprocess
import tempfile

MISSING_NAME = "xx_YY.UTF-8"


def locale_key(name):
    """A locale's name as `locale -a` and glibc compare them: de_DE.iso88591."""
    base, _, charset = name.partition(".")
    return base + ("." + re.sub(r"[^a-z0-9]", "", charset.lower()) if charset else "")


def installed_locale(name):
    done = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return locale_key(name) in {locale_key(n) for n in done.stdout.decode("latin-1").split()}


class TestLocale:
    def __init__(self, name):
        self.name = name
        self.folder = None  # LOCPATH of a locale built here
        # Python's codec for the character set, found by prepare(); a UTF-8 name is taken
        # at its word until then.
        self.codec = "utf-8" if locale_key(name).endswith(".utf8") else None

    @property
    def utf8(self):
        return self.codec == "utf-8"

    def builtin(self):
        return self.name in ("C", "POSIX", "unset", "missing") or installed_locale(self.name)

    def prepare(self):
        """Builds the locale where it is missing and finds its character set; one line
        that says what to install, or None."""
        if not self.builtin():
            base, _, charset = self.name.partition(".")
            self.folder = tempfile.mkdtemp(prefix="pagorin-test-locale-")
            made = subprocess.run(["localedef", "-i", base, "-f", charset or "UTF-8",
                                   os.path.join(self.folder, self.name)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if made.returncode not in (0, 1):  # 1: built, with warnings
                return "localedef could not build %s: apt-get install locales" % self.name
        environment = {k: v for k, v in os.environ.items()
                       if k != "LANG" and not k.startswith("LC_")}
        self.apply(environment)
        done = subprocess.run(["locale", "charmap"], env=environment, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
        charmap = done.stdout.decode("ascii", "replace").strip()
        try:
            self.codec = codecs.lookup(charmap).name
        except LookupError:
            return "no Python codec for the character set %r of %s" % (charmap, self.name)
        return None

    def apply(self, env):
        """Sets the locale in a program's environment, where no other LC_ variable is
        left (terminal_environment's)."""
        env.pop("LANG", None)
        for name in [k for k in env if k.startswith("LC_")]:
            del env[name]
        if self.name == "missing":
            env["LC_ALL"] = MISSING_NAME
        elif self.name != "unset":
            env["LC_ALL"] = self.name
            if self.name == "C.UTF-8":
                env["LANG"] = self.name
        if self.folder:
            env["LOCPATH"] = self.folder

    def clean_up(self):
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None
