# The two commands of the README.
#   make test   install what is missing, build, run every test headless
#   make run    install what is missing, build, start the client on a local working folder
# and two more:
#   make bench  the benchmark programs, each to its end (fails when one of them does)
#   make fuzz   the fuzz harnesses of fuzz/ (clang, libFuzzer, ASan and UBSan), each for a while
JOBS ?= $(shell nproc)
WORKDIR ?= $(CURDIR)/run
FUZZ_BUILD ?= $(CURDIR)/build-fuzz
FUZZ_SECONDS ?= 30

.PHONY: deps build test test-whole run bench fuzz fuzz-build clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# ctest starts one process per test, which hides state that one test leaves to the next; so
# every test program also runs once as a whole. Either failing fails `make test`. The benchmark
# programs are compiled too (not run: `make bench` does), so that none falls behind the code it calls.
test: build
	cmake --build --preset default -j $(JOBS) --target benchmarks
	@status=0; \
	(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600) || status=1; \
	$(MAKE) --no-print-directory test-whole || status=1; \
	exit $$status

# Each build/bin/*_tests once, whole, JOBS at a time; the log of a failing one is shown.
test-whole:
	@mkdir -p build/whole; \
	ls build/bin/*_tests | xargs -P $(JOBS) -I{} sh -c \
	  'n=$$(basename {}); if (cd build && QT_QPA_PLATFORM=offscreen timeout 1800 ../{} --gtest_brief=1) \
	     > build/whole/$$n.log 2>&1; then echo "whole: $$n passed"; else echo "whole: $$n FAILED"; \
	     touch build/whole/$$n.failed; fi'; \
	failed=$$(ls build/whole/*.failed 2>/dev/null | xargs -r -n1 basename | sed 's/\.failed$$//'); \
	rm -f build/whole/*.failed; \
	grep -h "公开样例文件不在" build/whole/*.log 2>/dev/null | sort -u | sed 's/^/sample file absent: /'; \
	if [ -n "$$failed" ]; then \
	  for n in $$failed; do echo "== $$n (run whole)"; tail -n 60 build/whole/$$n.log; done; \
	  echo "Test programs failing when run whole:" $$failed; exit 1; \
	fi

run: build
	WEXO_WORKDIR=$(WORKDIR) ./build/bin/lanrow

bench: build
	cmake --build --preset default -j $(JOBS) --target benchmarks
	@failed=""; for b in build/bin/*_bench; do echo "== $$b"; $$b || failed="$$failed $$b"; done; \
	if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

# A clang build of its own (FUZZ_BUILD) with the harnesses; the default build does not need clang.
fuzz-build: deps
	@command -v clang++ >/dev/null && ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || \
	  { if [ "$$(id -u)" = 0 ]; then apt-get install -y clang libclang-rt-14-dev; \
	    else sudo apt-get install -y clang libclang-rt-14-dev; fi; }
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWEXO_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

# Runs every harness FUZZ_SECONDS seconds over a copy of its seed corpus (new inputs collect in
# FUZZ_BUILD/corpus/<name>); a crash leaves its reproducer in FUZZ_BUILD/findings/<name>/. Leak
# checks are off: Qt is not instrumented, and its caches read as leaks between inputs.
fuzz: fuzz-build
	@status=0; for f in $(FUZZ_BUILD)/bin/*_fuzz; do n=$$(basename $$f _fuzz); \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$n $(FUZZ_BUILD)/findings/$$n; \
	  cp -n fuzz/corpus/$$n/* $(FUZZ_BUILD)/corpus/$$n/ 2>/dev/null; \
	  echo "== $$n ($(FUZZ_SECONDS) s)"; \
	  if (cd $(FUZZ_BUILD)/findings/$$n && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 $$f -max_total_time=$(FUZZ_SECONDS) \
	        -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 -print_final_stats=1 $(FUZZ_BUILD)/corpus/$$n \
	        > ../$$n.log 2>&1); then tail -n 12 $(FUZZ_BUILD)/findings/$$n.log | grep -E 'stat::number_of_executed_units|Done'; \
	  else status=1; echo "$$n FAILED:"; grep -E 'ERROR|SUMMARY|runtime error|Test unit written|crash-|timeout-|oom-' $(FUZZ_BUILD)/findings/$$n.log | head -n 8; fi; \
	done; exit $$status

clean:
	rm -rf build
