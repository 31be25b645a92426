# make run   installs what is missing, builds, opens the clock
# make test  installs what is missing, builds, runs the whole suite
# make bench installs what is missing, builds, runs the benchmarks
# make sanitize  installs what is missing, runs the whole suite under AddressSanitizer
#                and UndefinedBehaviorSanitizer (build-asan/)
# make fuzz  installs what is missing, runs each fuzz target for FUZZ_SECONDS
#            (build-fuzz/, clang)

BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test bench sanitize fuzz clean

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

clean:
	rm -rf $(BUILD) build-asan build-fuzz
