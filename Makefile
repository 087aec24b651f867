# Front door: `make run` and `make test` set everything up themselves.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/unity_feedback.dia
PREFIX ?= /usr/local
# Repeated runs, reported as median, mean and spread.
BENCH_ARGS ?= --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
# Rounds of whole runs, each program once per round.
BENCH_ROUNDS ?= 300
# The large diagrams' benchmark: --without-octave times zorvante alone.
SCALE_ARGS ?=

# The robustness checks that `make test` adds: the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then short fuzzing runs of
# zorvante on diagrams and of the tools' reader on MAT-files.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 20
FUZZ_MAT_SECONDS ?= $(FUZZ_SECONDS)
FUZZ_MAT_TEST_SECONDS ?= 10
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1 \
                UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

.PHONY: all deps-run deps-test configure configure-test build build-test run show-example test clean \
        test-asan fuzz-build fuzz bench install

all: build

# What building and running need; what the tests need besides.
deps-run:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test

# A build tree made by `make run` has no tests, so that it needs none of the
# test packages; `make test` turns them on, and they stay on.
configure: deps-run
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) >/dev/null
configure-test: deps-test
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)
build-test: configure-test
	@cmake --build $(BUILD) -j $(JOBS)

# zorvante exits 1 for an accepted diagram, so 0 and 1 both count as success here.
# The MAT-file written is then shown with the diagram's names, the diagram drawn when Graphviz is there,
# and the step response plotted.
run: build
	@$(MAKE) --no-print-directory show-example

# What `make run` does once the programs are built; README shows what it prints.
show-example:
	@cd $(BUILD) && rm -f example.mat && { ./zorvante ../$(EXAMPLE) example.mat; test $$? -le 1; }
	@cd $(BUILD) && if [ -f example.mat ]; then \
	  echo; echo "$(BUILD)/example.mat holds:"; ./zorvante-show --diagram ../$(EXAMPLE) example.mat; fi
	@cd $(BUILD) && if command -v dot >/dev/null 2>&1; then \
	  ./zorvante-dot ../$(EXAMPLE) > example.dot && dot -Tpng example.dot -o example.png && \
	  echo && echo "Diagram drawn in $(BUILD)/example.png"; fi
	@cd $(BUILD) && if [ -f example.mat ]; then echo && \
	  ./zorvante-plot --step --diagram ../$(EXAMPLE) -o example-step.png example.mat >/dev/null && \
	  echo "Step response drawn in $(BUILD)/example-step.png"; fi

test: build-test
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan fuzz-build
	@rm -rf $(FUZZ_BUILD)/fuzz-corpus-test $(FUZZ_BUILD)/mat-fuzz-corpus-test
	@fuzz/run $(FUZZ_BUILD) $(FUZZ_TEST_SECONDS) $(FUZZ_BUILD)/fuzz-corpus-test
	@fuzz/run --mat $(FUZZ_BUILD) $(FUZZ_MAT_TEST_SECONDS) $(FUZZ_BUILD)/mat-fuzz-corpus-test

# Any sanitizer report aborts the program under test, which fails its test.
test-asan: deps-test
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVANTE_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz-build: deps-test
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DZORVANTE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target diagram_fuzzer mat_fuzzer

# `make fuzz FUZZ_SECONDS=600` fuzzes longer (FUZZ_MAT_SECONDS the reader);
# new inputs stay in the corpora.
fuzz: fuzz-build
	@fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)
	@fuzz/run --mat $(FUZZ_BUILD) $(FUZZ_MAT_SECONDS)

# The whole pipeline in process (Google Benchmark), then whole runs of zorvante
# side by side with static C reference programs, the target ratios against the
# writer of the same bytes, and peak memory (reported, no target);
# last, diagrams of 50 to 2,000 blocks against Octave's connect, which takes
# minutes at the largest (`make bench SCALE_ARGS=--without-octave` leaves it out).
bench: configure-test
	@cmake --build $(BUILD) -j $(JOBS) --target pipeline_bench process_bench scale_bench
	@$(BUILD)/pipeline_bench $(BENCH_ARGS)
	@echo
	@$(BUILD)/process_bench $(BENCH_ROUNDS)
	@echo
	@$(BUILD)/scale_bench $(SCALE_ARGS)

# `make install PREFIX=$$HOME/.local` installs the four programs, the manual page under each
# program's name, and the language reference as PREFIX/share/doc/zorvante/language.md.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
