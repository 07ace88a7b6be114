# Two entry points: `make run` starts the application, `make test` builds and runs every test.
JOBS ?= $(shell nproc)

.PHONY: run test deps

deps:
	@scripts/install-deps

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./build/release/platform/kestrune

test: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target kestrune_app_tsan_tests kestrune_feed_tsan_tests \
	  kestrune_engine_tsan_tests \
	  kestrune_store_tsan_tests kestrune_updater_tsan_tests kestrune_databento_tsan_tests \
	  kestrune_thetadata_tsan_tests
	ctest --preset tsan -j $(JOBS)
