# The README's two commands are `make run` and `make test`; both set the
# machine up first, so a fresh clone needs nothing else.
SHELL := /bin/bash
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
WEB := apps/desktop/web

.PHONY: setup configure build build-run build-program build-test test test-unit test-thread test-sanitize sanitize-run \
  test-server test-web test-e2e test-plain check-format check-scripts format-scripts fuzz fuzz-build fuzz-run bench run web format \
  command-schema

setup:
	@bash scripts/setup

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

web:
	@if [ -f $(WEB)/package.json ]; then cd $(WEB) && npm run --silent build; fi

# After a change to a command, a host service or a record they use: prints the
# schema of every call the pages may make into the pages' kept copy and writes
# their types from it (both are checked in; make test fails while either is
# stale).
command-schema: configure
	@cmake --build $(BUILD) -j $(JOBS) --target corvalen-command-schema
	@$(BUILD)/apps/desktop/corvalen-command-schema > $(WEB)/src/platform/host/commandTable.gen.json
	@cd $(WEB) && node scripts/command-table.mjs

build: setup web
	@$(MAKE) --no-print-directory build-run

build-run: configure
	@cmake --build $(BUILD) -j $(JOBS)

# What `make run` needs: the program alone (the pages are built into it), not
# the unit tests and benchmarks `make build` adds.
build-program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target corvalen-desktop

# What `make test` needs of the plain tree (target plain_test_programs): the
# program and the helpers the end-to-end suite starts, the thread sanitizer's
# test, and the benchmarks (built so they keep compiling, not run). Every other unit test runs in the sanitizer tree, under the
# sanitizers; `make build` and `make test-unit` still build and run them here.
build-test: configure
	@cmake --build $(BUILD) -j $(JOBS) --target plain_test_programs

# The steps of `make test`, one after another; each prints its time as it
# ends, and the run ends with a table of all of them (scripts/run-stages): wall
# clock, the processor time a step and everything it started used (on a loaded
# machine the figure to compare), and the load average when it began and ended.
# The first step that fails ends the run, after the table.
# `a+b+c` runs b, then c, beside a at a lower priority: the end-to-end tests
# mostly wait on the program, and on two cores the sanitizer tree's build and
# tests and the fuzz tree's build fill the processor they leave idle. The
# fuzzers themselves run alone, as each runs for a fixed time.
# `setup` and `web` come first, so the steps below run without those
# prerequisites (the -run targets) instead of redoing them.
TEST_STAGES := setup web build-test check-format check-scripts test-thread test-plain \
  test-e2e+sanitize-run+fuzz-build test-server test-web fuzz-run

test:
	@MAKE='$(MAKE)' bash scripts/run-stages $(TEST_STAGES)

test-unit:
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit test the sanitizer tree cannot hold: ThreadSanitizer and
# AddressSanitizer do not share a program.
test-thread:
	@cd $(BUILD) && ctest --output-on-failure -L thread-sanitizer

# The tests only the plain tree can tell: bounds on resident memory, which the
# address sanitizer hides, and the check of the host layers' includes.
test-plain:
	@cd $(BUILD) && ctest --output-on-failure -L plain-tree

# The unit tests once more with AddressSanitizer and UndefinedBehaviorSanitizer,
# in their own tree: a memory error or undefined behaviour fails the test.
# Only the test programs are built there (target unit_tests), at -Og.
test-sanitize: setup web
	@$(MAKE) --no-print-directory sanitize-run

sanitize-run:
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCORVALEN_SANITIZE=ON -DCORVALEN_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target unit_tests
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The end-to-end tests, the test community server and the benchmarks' scripts
# as Prettier writes them, and linted (eslint.config.mjs at the top) with no
# warning allowed; both tools are the pages' own (`make web` installs them).
SCRIPT_FILES := 'tests/**/*.mjs' 'bench/**/*.mjs' eslint.config.mjs
check-scripts:
	@$(WEB)/node_modules/.bin/prettier --check --log-level warn $(SCRIPT_FILES)
	@$(WEB)/node_modules/.bin/eslint --max-warnings 0 tests bench eslint.config.mjs

format-scripts:
	@$(WEB)/node_modules/.bin/prettier --write --log-level warn $(SCRIPT_FILES)

# Every C++ file as clang-format writes it (`make format` rewrites them).
check-format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run --Werror

# The test community server's own contract tests (node:test). Force-exit: the
# WebRTC stack of the media server's tests leaves DTLS retransmit timers behind.
test-server:
	@cd tests/community-server && node --test --test-force-exit --test-concurrency=$(JOBS) contract/

# Vitest runs one worker fewer than there are cores unless told: on two cores, one.
# Then every page file as Prettier writes it (`npm run format` in the pages
# rewrites them), and ESLint over the pages with no warning allowed.
test-web:
	@if [ -f $(WEB)/package.json ]; then cd $(WEB) && VITEST_MAX_WORKERS=$(JOBS) npm run --silent test \
	  && npm run --silent check-format && npm run --silent lint; fi

# A runner that cannot run fails the stage rather than skipping the suite.
test-e2e:
	@test -x tests/e2e/run || { echo "test-e2e: tests/e2e/run is missing or not executable" >&2; exit 1; }
	@tests/e2e/run $(BUILD)

# libFuzzer targets are built by clang in their own tree.
fuzz: setup
	@$(MAKE) --no-print-directory fuzz-run

fuzz-build:
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCORVALEN_FUZZ=ON \
	  -DCORVALEN_WERROR=OFF -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=OFF -DCORVALEN_APPS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

fuzz-run: fuzz-build
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) bash scripts/run-fuzzers $(FUZZ_BUILD)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@bash scripts/run-benchmarks $(BUILD)

run: setup web
	@$(MAKE) --no-print-directory build-program
	@bash scripts/run-desktop $(BUILD)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i
