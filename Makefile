# The README's commands: `make run` and `make test`; `make build` builds only.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

# `make test` and `make bench` also install what the tests add (the flag
# reaches `deps` through the prerequisites).
deps:
	@scripts/install-deps $(DEPS_FLAGS)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tellam $(ARGS)

test: DEPS_FLAGS = --tests
test: build
	@scripts/run-tests -j $(JOBS) $(BUILD_DIR)

bench: DEPS_FLAGS = --tests
bench: build
	@echo "== build cost"; scripts/build-cost --rebuild --jobs $(JOBS) $(BUILD_DIR)
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target tellam_benches
	@for b in $(BUILD_DIR)/*_bench; do echo "== $$b"; $$b; done
	@echo "== bench/bridge.py"; bench/bridge.py --program $(BUILD_DIR)/tellam
	@echo "== bench/phone.py"; bench/phone.py --program $(BUILD_DIR)/tellam
	@echo "== bench/startup.py"; bench/startup.py --program $(BUILD_DIR)/tellam
	@echo "== page load"; TELLAM_BIN=$(abspath $(BUILD_DIR))/tellam node $(BUILD_DIR)/frontend/e2e/pageload.mjs

clean:
	rm -rf $(BUILD_DIR)
