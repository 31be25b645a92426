# make run   installs what is missing, builds, opens the clock
# make test  installs what is missing, builds, runs the whole suite
# make bench installs what is missing, builds, runs the benchmarks
# make sanitize  installs what is missing, runs the whole suite under AddressSanitizer
#                and UndefinedBehaviorSanitizer (build-asan/)
# make fuzz  installs what is missing, runs each fuzz target for FUZZ_SECONDS
#            (build-fuzz/, clang)
# make install    builds, installs for the current user under PREFIX (~/.local):
#                 programs in PREFIX/lib/quorvel, links in PREFIX/bin, menu entry,
#                 icon, manual pages
# make uninstall  removes what install put under PREFIX, keeps the observer's settings
#                 and polar-scope view options files unless PURGE=1
# make screenshots  builds, remakes the window's pictures in docs/ under Xvfb
# make test-aarch64  installs the cross compiler and qemu-user, cross-builds for 64-bit
#            ARM (build-aarch64/, against an arm64 root cached outside the clone), runs
#            the whole suite under qemu, and compares quorvel-tick's lines with the
#            native build's
# make clean  removes the build folders, keeping the settings file of make run

BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
PREFIX ?= $(HOME)/.local
PURGE ?= 0

.PHONY: all deps configure build run test bench sanitize fuzz install uninstall screenshots test-aarch64 clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	./scripts/run-app $(BUILD)

test: build
	./scripts/run-tests $(BUILD)

bench: build
	./scripts/run-bench $(BUILD)

sanitize: deps
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-sanitized-tests build-asan

fuzz: deps
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

install: build
	@./scripts/install-prefix "$(BUILD)" "$(PREFIX)"

uninstall:
	@./scripts/uninstall-prefix "$(PREFIX)" "$(PURGE)"

screenshots: build
	./scripts/make-screenshots "$(BUILD)" docs

test-aarch64:
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-aarch64-tests build-aarch64 $(BUILD)

clean:
	@./scripts/clean-builds "$(BUILD)" build-asan build-fuzz build-aarch64
