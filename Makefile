# The two commands a newcomer needs: `make run` and `make test`.
# Both install missing system packages first (tools/bootstrap.sh).

JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RELEASE := build/release
ASAN := build/asan
FUZZ := build/fuzz
CLANG := build/clang
FUZZ_SECONDS ?= 10
FUZZ_TARGETS ?=
HEADLESS_ENV := SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

.PHONY: all bootstrap build run test asan clang fuzz bench clean

all: build

bootstrap:
	@bash tools/bootstrap.sh

$(RELEASE)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release

build: bootstrap $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS)

# Only the game: the tests and benchmarks are most of a fresh build and the game needs none.
run: bootstrap $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS) --target qavrelin2
	./$(RELEASE)/qavrelin2 $(ARGS)

test: build
	mkdir -p $(RELEASE)/test-out
	cd $(RELEASE) && $(HEADLESS_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300

asan: bootstrap
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQ2_SANITIZE=ON
	# Sanitized test programs take gigabytes each to link: if the parallel pass runs out of
	# memory, what is left links two at a time.
	cmake --build $(ASAN) -j $(JOBS) || cmake --build $(ASAN) -j 2
	mkdir -p $(ASAN)/test-out
	cd $(ASAN) && $(HEADLESS_ENV) ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) --timeout 600

# The whole tree, tests included, must build with clang as well (unoptimised: only the
# compiler's verdict counts here).
clang:
	@bash tools/bootstrap.sh fuzz
	cmake -S . -B $(CLANG) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(CLANG) -j $(JOBS) || cmake --build $(CLANG) -j 2

# libFuzzer over every loader of outside input, FUZZ_SECONDS each (FUZZ_TARGETS picks some).
fuzz:
	@bash tools/bootstrap.sh fuzz
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ2_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ) -j $(JOBS) --target fuzzers
	bash tests/fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build
	@for b in $(RELEASE)/bench_*; do [ -x "$$b" ] && echo "# $$b" && $(HEADLESS_ENV) "$$b"; done

clean:
	rm -rf build
