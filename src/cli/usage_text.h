// The text of --help, made from the option table.
#pragma once

#include <string_view>

namespace attenuator::cli {

std::string_view usage_text();

}  // namespace attenuator::cli
