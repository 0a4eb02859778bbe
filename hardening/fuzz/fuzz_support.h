// What every fuzz target shares: its entry point, the checks that stop the
// process on a fault, the marking of texts for the SQL check, the folder it
// works in, and the restoring of a shop from a pristine copy.
//
// A target is written once, as
//     ZPOS_FUZZ_TARGET("router") { ... input ... }
// Under libFuzzer that is the executable's LLVMFuzzerTestOneInput; in the
// normal tree's replay driver (ZPOS_FUZZ_REPLAY) it is one entry of the
// driver's table, run over the committed corpus of the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/db.h"
#include "shop/shop.h"

namespace zpos::fuzz {

using Entry = void (*)(std::string_view input);

struct Target {
    std::string name;
    Entry entry;
};

// Adds a target to the replay driver's table; answers true.
bool register_target(std::string_view name, Entry entry);
// The targets in the order they were registered.
const std::vector<Target>& targets();

#if defined(ZPOS_FUZZ_REPLAY)
#define ZPOS_FUZZ_TARGET(name)                                                                                    \
    static void zpos_fuzz_one(std::string_view input);                                                            \
    [[maybe_unused]] static const bool zpos_fuzz_registered = ::zpos::fuzz::register_target(name, zpos_fuzz_one); \
    static void zpos_fuzz_one(std::string_view input)
#else
#define ZPOS_FUZZ_TARGET(name)                                                          \
    static void zpos_fuzz_one(std::string_view input);                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        zpos_fuzz_one(std::string_view(reinterpret_cast<const char*>(data), size));     \
        return 0;                                                                       \
    }                                                                                   \
    static void zpos_fuzz_one(std::string_view input)
#endif

// Stops the process with a message when `ok` is false: libFuzzer keeps the
// input as a crash; the replay driver names the input it was running.
void check(bool ok, std::string_view what, std::string_view detail = {});
// The input the replay driver is running, for the message of a check.
void set_input_name(std::string name);

// Whether the texts a target passes on carry the SQL marker. Only the
// replay driver turns it on, for a second pass over each corpus.
void set_marking(bool on);
// `text` with the marker after it while marking, else as it is.
std::string marked(std::string text);
// Every string value in `value` (keys stay as they are) marked.
void mark_strings(nlohmann::json& value);

// The input cut at each 0x1F byte into at most `count` pieces; the last
// piece keeps the rest, and missing pieces are empty.
std::vector<std::string> pieces(std::string_view input, std::size_t count);

// A fresh folder under the system's temporary directory, made the working
// directory while the process runs and removed when it ends.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes everything the last input left in the folder.
    void empty();

private:
    std::filesystem::path path_;
};

// A database in memory with the connection options of a shop file.
db::Connection memory_database();
// Makes `to` a copy of the whole database `from`, page for page.
void copy_database(db::Connection& from, db::Connection& to);

// The sample shop (hardening/sample_shop.h) made once, in memory, and a
// working copy that each input starts from: no PIN is hashed per input.
class SampleShop {
public:
    SampleShop();
    Shop& working() { return working_; }
    // The shop as made, never changed.
    Shop& pristine() { return pristine_; }

private:
    Shop pristine_;
    Shop working_;
};

// Stops when a call left a transaction open on the shop.
void check_no_transaction(Shop& shop, std::string_view after);

// The JSON text with its strings marked while marking; any other text, and
// every text when not marking, as it is.
std::string marked_json_text(std::string_view text);

}  // namespace zpos::fuzz
