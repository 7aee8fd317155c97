# The two commands of the README, plus the benchmarks.
#   make run    install what is missing, build the program (and only what it links), start it
#               on this desktop
#   make test   install what is missing, build with sanitizers, run every test on a private desktop
#   make test-stress  the same under load: twice as many tests at once as there are cores,
#                     each run again until it fails, three times in all
#   make bench  install what is missing, build optimised, run the benchmarks on a private desktop
#   make screenshots  build the gallery and write a PNG of every screen state, light and dark,
#                     into build/screenshots (on a private desktop, motion off); the main window,
#                     record step and player also at scale 2 (*@2x.png) and at a 1.25× desktop
#                     font (*@font1.25.png)

.PHONY: run test test-stress bench screenshots deps build build-asan clean

# Tests share one private desktop; as many at once as there are cores (twice that under stress).
JOBS ?= $(shell nproc)
STRESS_JOBS ?= $(shell echo $$((2 * $$(nproc))))

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan

# The program alone: the tests, benchmarks and their fixtures are for `make test` and `make bench`.
run: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target bastovin
	./build/bin/bastovin

test: build-asan
	scripts/test-desktop ctest --preset asan --parallel $(JOBS)

# Each test's limit catches a hang, not a slow run: under twice the load it gets four times as long.
test-stress: build-asan
	scripts/test-desktop ctest --preset asan --parallel $(STRESS_JOBS) --repeat until-fail:3 --timeout 1200

bench: build
	scripts/test-desktop ctest --preset bench

screenshots: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target screenshots
	scripts/test-desktop ./build/bin/screenshots --out build/screenshots
	scripts/test-desktop ./build/bin/screenshots --out build/screenshots --scale 2 --only main-window-windows,main-window-recordings,record-step-ready,record-step-recording,player-idle
	scripts/test-desktop ./build/bin/screenshots --out build/screenshots --font-scale 1.25 --only main-window-windows,main-window-recordings,main-window-settings,record-step-ready,player-idle,quick-bar-idle

clean:
	rm -rf build build-asan
