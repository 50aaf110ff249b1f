# Zorven: set-up, build, play and test. See README.md.
BUILD   ?= build
DEBUG   ?= build-debug
# As many compile jobs as the machine has cores; JOBS=N on the command line overrides.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ    ?= build-fuzz
FUZZ_SECONDS ?= 60

WEB     ?= $(BUILD)/web

.PHONY: all deps show build web serve run check debug check-debug format-check fuzz bench contact-sheet \
        gallery install package clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake --preset release

# Only what the show needs: ZORVEN.EXE and what it holds (the launcher, the data, the parts).
show: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target zorven_container -j$(JOBS)

# Everything: the show, the tools, the tests, the benchmarks and the fuzz seeds.
build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# The show for a browser: the parts and the page's launcher as WebAssembly (emscripten, in
# $(BUILD)/web-cmake), packed with the Linux build's data entries into $(WEB)/ZORVEN.EXE.
$(BUILD)/web-cmake/CMakeCache.txt:
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(BUILD)/web-cmake -DCMAKE_BUILD_TYPE=Release \
	  -DZORVEN_LINUX_BUILD=$(abspath $(BUILD)) -DZORVEN_WEB_DIR=$(abspath $(WEB))

web: build $(BUILD)/web-cmake/CMakeCache.txt
	NODE_PATH=/usr/share/nodejs cmake --build $(BUILD)/web-cmake -j$(JOBS)

# The page on a local server (127.0.0.1, PORT 8070 unless given): open the address it prints.
PORT ?= 8070
serve: web
	node web/tools/serve.mjs $(WEB) $(PORT)

run: show
	cd $(BUILD) && ./ZORVEN.EXE $(ARGS)

check: build web
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

debug: deps
	cmake --preset debug
	cmake --build $(DEBUG) -j$(JOBS)

check-debug: debug
	cd $(DEBUG) && ctest --output-on-failure -j$(JOBS)

# The layout of every tracked C++ source against .clang-format (clang-format 14, Debian 12's).
format-check: deps
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror

# Every fuzz target for FUZZ_SECONDS, from the seed corpora the build made (see fuzz/run.sh).
fuzz: build
	fuzz/run.sh $(BUILD) $(FUZZ) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench/*/*_bench; do [ -x "$$b" ] && "$$b"; done

contact-sheet: build
	cmake --build $(BUILD) --target zorven_contact_sheet
	@echo "$(BUILD)/contact_sheet.png: every data entry of the container"

# The README's pictures (docs/gallery/), drawn by this build: commit them when a part changes.
gallery: build
	tools/gallery.sh $(BUILD)/ZORVEN.EXE docs/gallery

# Installs the show, its tools, manual pages, desktop entry, icons, metainfo and completion in
# Debian's layout for a game: PREFIX (default /usr/local) under DESTDIR.
PREFIX  ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, build/zorven_VERSION_ARCH.deb (CPack; the dependencies from the libraries
# the programs link).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(DEBUG)
