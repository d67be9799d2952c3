# Top-level entry points. Each target first installs what the machine lacks.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
ASAN_DIR := build/asan
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan

.PHONY: all deps demo test tsan build-release build-asan bench fuzz format clean

all: build-release

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYFEL_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)

demo: build-release
	$(RELEASE_DIR)/host/wayfel

test: build-asan
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

bench: build-release
	python3 scripts/bench_goals.py --all $(RELEASE_DIR)
	bash scripts/launch_instructions.sh $(RELEASE_DIR)
	bash scripts/demo_encoding_share.sh $(RELEASE_DIR)

# The suites that run our own threads (dispatch queues, URL loading, the
# location and store layers, the recorder and alarm test) under
# ThreadSanitizer. Suites that run JavaScriptCore are left out: it is not
# built for the sanitizer, and its collector's thread suspension can stall
# under the sanitizer's signal handling (tests/tsan.supp quiets what remains).
TSAN_TESTS := ^test_(platform_(dispatch|foundation|log|net|location|store)|core_(store|location|managers))$$

tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYFEL_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" \
		ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# libFuzzer targets need clang; the ordinary build replays their corpora as tests.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAYFEL_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)

format:
	find app core platform host tests bench fuzz map screens tools -name '*.h' -o -name '*.cpp' 2>/dev/null | xargs clang-format -i

clean:
	rm -rf build
