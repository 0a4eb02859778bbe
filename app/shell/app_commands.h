// The application commands the router runs, each answering JSON text or an
// error text. Their arguments have already been read by the router.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "answer.h"
#include "app_state.h"
#include "demo/demo.h"
#include "shop/create_shop.h"

namespace zpos::shell {

// The recent shop files that exist now, in the preferences' order; the file
// is not rewritten, so a file that comes back is listed again.
Answer recent_shops(AppState& state);

// Makes a new shop file at `path` and activates it. The file is created by
// this call alone; when the shop cannot be made in it, it is removed again,
// so a corrected retry at the same path works.
Answer shop_create(AppState& state, const std::string& path, const NewShop& form);

// Builds the demo shop in a new file at `path`, dated today, and activates
// it with nobody logged in. Refuses a path with anything at it ("a file
// already exists there"). Like a created shop, the file is made by this
// call alone, and when a step of the build fails it is removed again, so a
// retry at the same path works. `before_step` is called before each step of
// the build, for tests that make one fail.
Answer shop_demo(AppState& state, const std::string& path, const DemoStepHook& before_step = {});

// Opens an existing shop file and activates it. A file that is not a shop
// file of this version is refused before anything in it is changed.
Answer shop_open(AppState& state, const std::string& path);

// Leaves no shop open.
Answer shop_close(AppState& state);

// Remembers the outlet and counter chosen at the login screen.
Answer set_counter(AppState& state, std::int64_t outlet_id, const std::string& counter);

// Writes a file the page produced (an export), replacing any old one whole.
Answer write_file(const std::string& path, std::string_view text);

// Today's local date.
Answer today_date();

}  // namespace zpos::shell
