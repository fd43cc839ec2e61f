# The two everyday commands: `make run` and `make test`.  Both install what is
# missing, build, and then run the program or every test.
BUILD   ?= build
OFFICE  ?= office
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	@if [ ! -d "$(OFFICE)" ]; then \
	  echo "Preparando una oficina nueva en ./$(OFFICE)"; \
	  mkdir -p "$(OFFICE)" && cp -p $(BUILD)/delivered/* "$(OFFICE)/"; \
	fi
	cd "$(OFFICE)" && exec ../$(BUILD)/libratex

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)
