# Thin wrapper over the CMake presets.
.PHONY: run test asan tsan lint bench fuzz clean

run:
	cmake --preset release >/dev/null
	cmake --build --preset release --target cursor-tests
	./build/release/runner/cursor-tests

test:
	cmake --preset release >/dev/null
	cmake --build --preset release
	ctest --preset release

asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

tsan:
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan
	ctest --preset tsan

lint:
	bash .ci/lint build/release

bench:
	bash bench/run.sh

# Seconds per fuzz target (four targets): make fuzz FUZZ_SECONDS=60
FUZZ_SECONDS ?= 600

fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
