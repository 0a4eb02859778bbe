// The demo shop: a sample supermarket in Bengaluru, built in a new shop file
// in one call so that a new user can try every screen without typing data.
// Every document in it is made by the same operation the till calls, acting
// as the shop's owner, so the sample data passes every rule, writes every
// audit row and moves stock, balances and numbers as real use would.
//
// meta: the row `demo` = "1" marks a shop file as a demo shop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "shop/shop.h"

namespace zpos {

// The PINs of the demo's owner ("Owner") and cashier ("Tavi"). The start
// screen prints them, so they never change.
inline constexpr std::string_view kDemoOwnerPin = "5860";
inline constexpr std::string_view kDemoCashierPin = "7392";

// The build's steps, numbered from 1; the last clears the login.
inline constexpr int kDemoSteps = 22;

// The GSTIN of a sample party: the state code, the PAN-shaped id, "1Z" and
// the check character of those fourteen (a character outside 0-9 and A-Z
// counts 0), so every sample GSTIN passes gstin_valid.
std::string sample_gstin(std::string_view state_code, std::string_view pan);

// Called before each step with its number; an error it answers ends the
// build as that step's own failure would. Tests fail a build part way by it.
using DemoStepHook = std::function<Result<void>(int step)>;

// Builds the demo shop at `path` with every document dated `today` and
// answers it open with nobody logged in. The path must hold nothing, or the
// empty file its caller has just made exclusively; anything else there is
// refused with "a shop file already exists at that location". The first
// failing step's error is the answer, unchanged; the steps before it stay
// committed, and the file is the caller's to remove.
Result<Shop> create_demo_shop(const std::string& path, std::string_view today, const DemoStepHook& before_step = {});

}  // namespace zpos
