# The README's two commands: `make run` and `make test`. Both install what is missing,
# configure, build, then run the program or the tests.
BUILD_DIR := build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps configure build run test bench clean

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

bench: build
	@for b in kestrovan_bench program_bench listview_bench device_bench processes_bench page_switch_bench; do $(BUILD_DIR)/bench/$$b || exit 1; done

clean:
	@rm -rf $(BUILD_DIR)
