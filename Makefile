# Front door: `make run` and `make test` set everything up themselves.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/unity_feedback.dia

.PHONY: all deps configure build run test clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# zorvante exits 1 for an accepted diagram, so 0 and 1 both count as success here.
run: build
	@cd $(BUILD) && { ./zorvante ../$(EXAMPLE) example.mat; test $$? -le 1; }

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
