# The two commands of the README.
#   make test   install what is missing, build, run every test headless
#   make run    install what is missing, build, start the client on a local working folder
JOBS ?= $(shell nproc)
WORKDIR ?= $(CURDIR)/run

.PHONY: deps build test run bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

test: build
	cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

run: build
	WEXO_WORKDIR=$(WORKDIR) ./build/bin/lanrow

bench: build
	cmake --build --preset default -j $(JOBS) --target benchmarks
	@for b in build/bin/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build
