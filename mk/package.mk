# Installation, the Debian package and the pictures of the console.
#   make install [PREFIX=DIR]  build the Release build and install bin/pagorin (stripped)
#                              and its manual page under PREFIX (default /usr/local;
#                              DESTDIR is honoured)
#   make package               build the Debian package
#                              $(RELEASE_BUILD)/pagorin_<version>_<arch>.deb
#   make lintian               build the package and check it with lintian
#   make pictures              remake the SVG pictures in docs/pictures
PREFIX ?= /usr/local

.PHONY: install package lintian release pictures

# What is installed and packaged: optimised, hardened, without the tests. Everything is
# set up before the configure, since the hardening flags are read from dpkg-buildflags
# (dpkg-dev) when there is one.
RELEASE_SETUP = run
release:
	@$(SETUP) $(RELEASE_SETUP)
	@$(CONFIGURE) $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target pagorin

install: release
	cmake --install $(RELEASE_BUILD) --prefix $(PREFIX) --strip

# The package's dependencies are worked out by dpkg-shlibdeps from the libraries the
# binary links, so dpkg-dev and the file utility come with the set-up, which the
# release build then makes for package and lintian.
package lintian: RELEASE_SETUP = package
package: release
	cd $(RELEASE_BUILD) && cpack -G DEB

lintian: package
	lintian --fail-on error,warning $(RELEASE_BUILD)/pagorin_*.deb

pictures: viewer
	cmake --build $(BUILD) -j $(JOBS) --target screen_picture
	./$(BUILD)/screen_picture -C . --gallery docs/pictures
