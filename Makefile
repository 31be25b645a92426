# make run   installs what is missing, builds, opens the clock
# make test  installs what is missing, builds, runs the whole suite
# make bench installs what is missing, builds, runs the benchmarks
# make sanitize  installs what is missing, runs the whole suite once under
#                AddressSanitizer and UndefinedBehaviorSanitizer, in the fuzz build
#                (build-fuzz/, clang)
# make fuzz  installs what is missing, runs each fuzz target for FUZZ_SECONDS of one
#            core, all at once (build-fuzz/, clang)
# make install    builds, installs for the current user under PREFIX (~/.local):
#                 programs in PREFIX/lib/quorvel, links in PREFIX/bin, menu entry,
#                 icon, manual pages
# make uninstall  removes what install put under PREFIX, keeps the observer's settings
#                 and polar-scope view options files unless PURGE=1
# make screenshots  builds, remakes the window's pictures in docs/ under Xvfb
# make test-aarch64  installs the cross compiler and qemu-user, cross-builds for 64-bit
#            ARM (build-aarch64/, against an arm64 root cached outside the clone), runs
#            the suite under qemu (the window's own test programs natively only), and compares quorvel-tick's lines with the
#            native build's
# make test-armhf  the same for 32-bit ARM (build-armhf/, armhf root, qemu-arm)
# Every build compiles through ccache (scripts/compiler-cache says where its cache is).
# make clean  removes the build folders, keeping the settings file of make run

BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
PREFIX ?= $(HOME)/.local
PURGE ?= 0

.PHONY: all deps configure build run test bench sanitize fuzz install uninstall screenshots test-aarch64 test-armhf clean

all: build

deps:
	@./scripts/install-deps

configure: deps
	@. ./scripts/compiler-cache && cmake -S . -B $(BUILD) -G Ninja $$QUORVEL_LAUNCHER $(CMAKE_FLAGS) >/dev/null

build: configure
	@. ./scripts/compiler-cache && cmake --build $(BUILD)

run: build
	./scripts/run-app $(BUILD)

test: build
	./scripts/run-tests $(BUILD)

bench: build
	./scripts/run-bench $(BUILD)

sanitize: deps
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-sanitized-tests build-fuzz

fuzz: deps
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

install: build
	@./scripts/install-prefix "$(BUILD)" "$(PREFIX)"

uninstall:
	@./scripts/uninstall-prefix "$(PREFIX)" "$(PURGE)"

screenshots: build
	./scripts/make-screenshots "$(BUILD)" docs

test-aarch64:
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-cross-tests arm64 build-aarch64 $(BUILD)

test-armhf:
	CMAKE_FLAGS="$(CMAKE_FLAGS)" ./scripts/run-cross-tests armhf build-armhf $(BUILD)

# build-asan: the sanitized build of earlier versions, now the fuzz build's job.
clean:
	@./scripts/clean-builds "$(BUILD)" build-asan build-fuzz build-aarch64 build-armhf
