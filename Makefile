# Thin wrapper over the CMake presets.
.PHONY: run test asan bench clean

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

bench:
	bash bench/run.sh

clean:
	rm -rf build
