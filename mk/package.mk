# Installation, the Debian package and the pictures of the console.
#   make install [PREFIX=DIR]  build the Release build and install bin/pagorin (stripped)
#                              and its manual page under PREFIX (default /usr/local;
#                              DESTDIR is honoured)
#   make package               build the Debian source package and, from it, the binary
#                              packages, with dpkg-buildpackage (debian/), in
#                              $(PACKAGE_BUILD): pagorin_<version>.dsc and .tar.xz,
#                              pagorin_<version>_<arch>.deb and pagorin-dbgsym
#   make lintian               build the packages and check them all with lintian
#   make pictures              remake the SVG pictures in docs/pictures
PREFIX ?= /usr/local
PACKAGE_BUILD ?= build-package

.PHONY: install package lintian release pictures

# What is installed: optimised, hardened, without the tests. Everything is set up before
# the configure, since the hardening flags are read from dpkg-buildflags (dpkg-dev) when
# there is one.
release:
	@$(SETUP) run
	@$(CONFIGURE) $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target pagorin

install: release
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX) --strip

# The set-up of package installs the package's Build-Depends (apt-get build-dep ./) as
# well as dpkg-dev, debhelper and lintian.
package:
	@$(SETUP) package
	sh mk/package.sh $(PACKAGE_BUILD) $(JOBS)

lintian: package
	lintian --fail-on error,warning $(PACKAGE_BUILD)/pagorin_*.changes

pictures: viewer
	cmake --build $(BUILD) -j $(JOBS) --target screen_picture
	./$(BUILD)/screen_picture -C . --gallery docs/pictures
