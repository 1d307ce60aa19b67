#pragma once
// The in-process fuzz driver's side of a target. A target defines
//   int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// (the entry point libFuzzer uses too) and may define
//   int LLVMFuzzerInitialize(int* argc, char*** argv);
// It tells the driver what an input led to (the loader's message, say) through FuzzOutcome,
// which drops the digits and quoted texts: an input with an outcome not seen before joins the pool of
// inputs that later ones are made from, so the driver keeps what reaches new checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cc::fuzz {

void FuzzOutcome(std::string_view outcome);

// Seeds a target makes itself (a sound store file, say), added to the ones on the command line.
void AddSeed(std::string seed);

}  // namespace cc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
