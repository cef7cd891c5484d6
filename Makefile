# Every target first makes sure the Debian packages are present (a fast no-op when they are).
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 30
# Inputs up to 1 MB: the readers' own limits (a scene document's 1 MiB, a pattern's 256 KiB) are inside it.
FUZZ_MAX_LEN ?= 1048576
FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
# The test programs `make sanitize` builds and runs, e.g. "test_core test_gameplay" (empty: all of them,
# and the benchmarks are left out either way). The programs the tests start are always built.
SANITIZE_PROGRAMS ?=

.PHONY: setup configure build play test bench fuzz fuzz-long package clean sanitize

setup:
	@bash scripts/setup

configure: setup
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS); \
	fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/volley $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# A .deb of the game, its tools and data set, in $(BUILD)/ (see cmake/Install.cmake).
package: build
	@cd $(BUILD) && cpack -G DEB

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

fuzz: setup
	@# The function check is left out: clang 14 cannot compile it in coroutines ("Cannot represent a
	@# difference across sections"), and the frame tasks are coroutines.
	@CXX=clang++ CC=clang cmake -S . -B $(FUZZ_BUILD) -G Ninja -DSV_FUZZ=ON -DSV_TESTS=OFF -DSV_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize=function -fsanitize=fuzzer-no-link -fno-sanitize-recover=all" \
	  >/dev/null
	@targets=$$(cd fuzz && ls *.cpp 2>/dev/null | sed 's/\.cpp$$//; s/^/fuzz_/'); \
	  [ -n "$$targets" ] || { echo "no fuzz targets"; exit 0; }; \
	  cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $$targets && \
	  for t in $$targets; do \
	    name=$${t#fuzz_}; corpus=$(FUZZ_BUILD)/corpus/$$name; mkdir -p $$corpus; \
	    seeds=""; [ -d fuzz/corpus/$$name ] && seeds=fuzz/corpus/$$name; \
	    echo "== $$t for $(FUZZ_SECONDS) s"; \
	    ./$(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SECONDS) -max_len=$(FUZZ_MAX_LEN) -timeout=10 -rss_limit_mb=2048 \
	      $$corpus $$seeds || exit 1; \
	  done

# Every target for ten minutes (about 1.5 hours in all); not part of CI.
fuzz-long:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=600

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own build folder;
# the first fault ends the test that hit it. The tests start the sanitized programs too (volley,
# volley-server), so their faults count. Leaks inside the system's graphics and sound libraries are
# suppressed in tools/ci/lsan.supp, the game's own never.
sanitize: setup
	@if [ ! -f $(SANITIZE_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DSV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
	    -DCMAKE_C_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
	    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" $(CMAKE_ARGS) >/dev/null; \
	fi
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) \
	  $(if $(SANITIZE_PROGRAMS),--target volley volley-data volley-server $(SANITIZE_PROGRAMS))
	@cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/ci/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  $(if $(SANITIZE_PROGRAMS),-L '^($(subst $(eval) ,|,$(strip $(SANITIZE_PROGRAMS))))$$')

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD)
