# The README's two commands: `make run` and `make test`. Both install what is missing,
# configure, build, then run the program or the tests.
BUILD_DIR := build
# One job a core, as far as the free memory holds them (scripts/build-jobs says why).
JOBS ?= $(shell scripts/build-jobs)
ARGS ?=

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test bench install package screenshots clean storm soak fuzz \
	fresh-check windows wine-pictures

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset default; fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/kestrovan $(ARGS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@[ -f $(BUILD_DIR)/windows/kestrovan_walk.exe ] && command -v wine >/dev/null || \
	  echo "make test: the comparison under Wine was skipped: it needs mingw-w64 and Wine (scripts/install-deps)"

bench: build
	@for b in kestrovan_bench window_bench program_bench listview_bench device_bench processes_bench page_switch_bench menu_dialog_bench; do $(BUILD_DIR)/bench/$$b || exit 1; done

# The program for desktop Windows, build/windows/kestrovan.exe, made with Debian's mingw-w64.
windows: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrovan_windows

# The pictures of the walk under Wine beside our platform's, into docs/win32/.
wine-pictures: build
	@bash tests/win32/wine_walk.sh $(BUILD_DIR)/windows $(BUILD_DIR)/tests/win32/kv_walk_ours \
	  $(BUILD_DIR)/tests/program/kv_sleeper $(BUILD_DIR)/tests/win32/kv_compare_walks docs/win32

# Installs under PREFIX, staged under DESTDIR when it is set (as packagers do).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, build/kestrovan_VERSION_ARCH.deb; and where the Windows program is built,
# build/kestrovan_VERSION_windows_x86_64.zip.
package: build
	@cd $(BUILD_DIR) && cpack
	@if [ -f $(BUILD_DIR)/windows/kestrovan.exe ]; then cmake --build $(BUILD_DIR) --target kestrovan_windows_zip; fi

# The README's pictures of the handheld profile, made by the program into docs/.
screenshots: build
	@tools/screenshots.sh $(BUILD_DIR)/kestrovan docs

clean:
	@rm -rf $(BUILD_DIR)

# The long runs: the input storm in the sanitizer build, the soak, and every fuzz target for
# FUZZ_SECONDS each.
STORM_EVENTS ?= 100000
SOAK_REFRESHES ?= 100000
SOAK_CYCLES ?= 1000
FUZZ_SECONDS ?= 60

storm: deps
	@if [ ! -f build-debug/build.ninja ]; then cmake --preset debug; fi
	@cmake --build build-debug -j $(JOBS) --target kestrovan_longrun
	@UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  build-debug/kestrovan_longrun storm --events $(STORM_EVENTS) --jobs $(JOBS)

soak: build
	@$(BUILD_DIR)/kestrovan_longrun soak --refreshes $(SOAK_REFRESHES) --cycles $(SOAK_CYCLES)

fuzz: deps
	@if [ ! -f build-fuzz/build.ninja ]; then cmake --preset fuzz; fi
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@scripts/run-fuzz build-fuzz/fuzz $(FUZZ_SECONDS)

# The README's two commands in a bare Debian 12 root made with debootstrap, as root and as a
# user with sudo (needs root; takes minutes; not part of make test).
fresh-check:
	@scripts/fresh-check
