# Zorven: set-up, build, play and test. See README.md.
BUILD   ?= build
DEBUG   ?= build-debug
# As many compile jobs as the machine has cores; JOBS=N on the command line overrides.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ    ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps show build run check debug check-debug format-check fuzz bench contact-sheet clean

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

run: show
	cd $(BUILD) && ./ZORVEN.EXE $(ARGS)

check: build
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

clean:
	rm -rf $(BUILD) $(DEBUG)
