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

fuzz:
	bash fuzz/run.sh 600

clean:
	rm -rf build
