BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120

.PHONY: deps configure build test sanitize fuzz run bench format clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@bash scripts/check-node.sh $(BUILD_DIR) "$(CMAKE_FLAGS)"
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test, in a temporary folder of the run's own that must be empty at the end.
test: build
	@bash scripts/run-tests.sh $(BUILD_DIR) $(JOBS)

# The back end without the window, under ASan and UBSan, in its own build folder.
sanitize: deps
	@bash scripts/run-sanitize.sh $(SANITIZE_DIR) $(JOBS) $(CURDIR)/$(BUILD_DIR)/_cache/npm-fonts

# Every fuzz target for FUZZ_SECONDS (clang-19 and libFuzzer), then the money properties.
fuzz:
	@bash scripts/install-deps.sh fuzz
	@FONT_CACHE=$(CURDIR)/$(BUILD_DIR)/_cache/npm-fonts bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

run: build
	@$(BUILD_DIR)/bin/tallyvane

# The Debian package of the program, in the build folder (tallyvane_VERSION_amd64.deb).
.PHONY: package
package: build
	@cmake --build $(BUILD_DIR) --target package

bench: build
	@bash scripts/run-benchmarks.sh $(BUILD_DIR)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs -r clang-format -i
	@cd apps/desktop/ui && npm run --silent format -- --log-level warn

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
