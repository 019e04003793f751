# Installation, the Debian package and the pictures of the console.
#   make install [PREFIX=DIR]  build and install bin/pagorin and its manual page
#                              under PREFIX (default /usr/local; DESTDIR is honoured)
#   make package               build the Debian package $(BUILD)/pagorin_<version>_<arch>.deb
#   make pictures              remake the SVG pictures in docs/pictures
PREFIX ?= /usr/local

.PHONY: install package pictures

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The package's dependencies are worked out by dpkg-shlibdeps from the libraries the
# binary links, so it and the file utility must be there.
package: $(BUILD)/CMakeCache.txt
	@command -v dpkg-shlibdeps >/dev/null 2>&1 || { \
	  echo "make package needs dpkg-shlibdeps: apt-get install dpkg-dev" >&2; exit 1; }
	@command -v file >/dev/null 2>&1 || { \
	  echo "make package needs the file utility: apt-get install file" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS) --target pagorin
	cd $(BUILD) && cpack -G DEB

pictures: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target screen_picture
	./$(BUILD)/screen_picture -C . --gallery docs/pictures
