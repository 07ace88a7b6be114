# Two entry points: `make run` starts the application, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
# A browser test waits on its page about half its time, so the release tests run two to a core.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The sanitizer presets build only the programs their ctest label runs: the rest of the tree
# (benches, window, fakes' programs) would double a two-core run for no test.
UNIT_TEST_PROGRAMS = kestrune_json_tests kestrune_engine_tests kestrune_feed_tests \
	kestrune_databento_tests kestrune_thetadata_tests kestrune_parquet_tests kestrune_files_tests kestrune_store_tests \
	kestrune_app_tests kestrune_platform_tests
# The fuzz targets with the replay of their seeds, run with the unit tests.
FUZZ_REPLAY_PROGRAMS = json_parse_fuzz parquet_read_fuzz
TSAN_TEST_PROGRAMS = kestrune_app_tsan_tests kestrune_feed_tsan_tests kestrune_engine_tsan_tests \
	kestrune_store_tsan_tests kestrune_updater_tsan_tests kestrune_databento_tsan_tests \
	kestrune_thetadata_tsan_tests

# .ci/run sets it to ON so that a new compiler warning fails CI; a user's newer compiler may warn
# of more, which must not stop `make run`.
WERROR ?= OFF

.PHONY: run test deps

deps:
	@scripts/install-deps

run: deps
	cmake --preset release -DKESTRUNE_WERROR=$(WERROR)
	cmake --build --preset release -j $(JOBS)
	./build/release/platform/kestrune

test: deps
	cmake --preset release -DKESTRUNE_WERROR=$(WERROR)
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(TEST_JOBS)
	cmake --preset asan -DKESTRUNE_WERROR=$(WERROR)
	cmake --build --preset asan -j $(JOBS) --target $(UNIT_TEST_PROGRAMS) $(FUZZ_REPLAY_PROGRAMS)
	ctest --preset asan -j $(JOBS)
	cmake --preset tsan -DKESTRUNE_WERROR=$(WERROR)
	cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TEST_PROGRAMS)
	ctest --preset tsan -j $(JOBS)
